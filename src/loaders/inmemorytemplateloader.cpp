// SPDX-License-Identifier: MIT
#include <torvo/inmemorytemplateloader.h>

#include <torvo/engine.h>
#include <torvo/exception.h>

#include <QtCore/qhash.h>

namespace Torvo {

class InMemoryTemplateLoaderPrivate
{
public:
    QHash<QString, QString> namedTemplates;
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
        throw Exception(SyntaxError,
                        QStringLiteral("Couldn't load template %1. Template does not exist.")
                                .arg(name));
    }
    // Without an engine there is nothing to make the template with: a miss.
    if (!engine)
        return {};
    return engine->newTemplate(it.value(), name);
}

std::pair<QString, QString> InMemoryTemplateLoader::getMediaUri(const QString &fileName) const
{
    Q_UNUSED(fileName);
    return {};
}

bool InMemoryTemplateLoader::canLoadTemplate(const QString &name) const
{
    return d_func()->namedTemplates.contains(name);
}

void InMemoryTemplateLoader::setTemplate(const QString &name, const QString &content)
{
    d_func()->namedTemplates.insert(name, content);
}

} // namespace Torvo
