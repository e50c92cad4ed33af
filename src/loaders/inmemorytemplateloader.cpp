// SPDX-License-Identifier: MIT
#include <torvo/inmemorytemplateloader.h>

#include <torvo/engine.h>
#include <torvo/exception.h>

#include <QtCore/qhash.h>

#include <atomic>

namespace Torvo {

namespace {

// "memory:N:", N counting the loaders made in this process.
QString newOriginPrefix()
{
    // Atomic, so loaders made on several threads at once still get distinct numbers; the first
    // loader made gets the prefix memory:1:.
    static std::atomic<quint64> loaders{0};
    return QStringLiteral("memory:%1:").arg(++loaders);
}

} // namespace

class InMemoryTemplateLoaderPrivate
{
public:
    QHash<QString, QString> namedTemplates;
    // Taken once for each loader, so templates of the same name in two loaders have different
    // origins.
    const QString originPrefix = newOriginPrefix();
};

InMemoryTemplateLoader::InMemoryTemplateLoader()
    : d_ptr(std::make_unique<InMemoryTemplateLoaderPrivate>())
{
}

InMemoryTemplateLoader::~InMemoryTemplateLoader() = default;

Template InMemoryTemplateLoader::loadByName(const QString &name, const Engine *engine) const
{
    Q_D(const InMemoryTemplateLoader);
    const auto it = d->namedTemplates.constFind(name);
    if (it == d->namedTemplates.cend()) {
        // An unknown name throws instead of giving a null template; canLoadTemplate() is the check
        // that does not throw.
        throw Exception(SyntaxError,
                        QStringLiteral("Couldn't load template %1. Template does not exist.")
                                .arg(name));
    }
    // Without an engine there is nothing to make the template with: a miss.
    if (!engine)
        return {};
    Template t = engine->newTemplate(it.value(), name);
    // For name base.html in the third loader made, the origin is memory:3:base.html.
    t->setOrigin(d->originPrefix + name);
    return t;
}

std::pair<QString, QString> InMemoryTemplateLoader::getMediaUri(const QString &fileName) const
{
    Q_UNUSED(fileName);
    // Nothing is kept as media here, so both strings are always empty.
    return {};
}

bool InMemoryTemplateLoader::canLoadTemplate(const QString &name) const
{
    return d_func()->namedTemplates.contains(name);
}

void InMemoryTemplateLoader::setTemplate(const QString &name, const QString &content)
{
    // Setting a name again replaces its earlier content.
    d_func()->namedTemplates.insert(name, content);
}

} // namespace Torvo
