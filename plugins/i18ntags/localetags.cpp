// SPDX-License-Identifier: MIT
// The tags and filters of locales and localized values: language,
// get_current_language, get_current_language_bidi, the localize tag, and
// the localize and unlocalize filters.

#include "i18ntags_p.h"

#include <tagsyntax.h>

#include <torvo/abstractlocalizer.h>
#include <torvo/abstractnodefactory.h>
#include <torvo/context.h>
#include <torvo/filter.h>
#include <torvo/node.h>
#include <torvo/parser.h>
#include <torvo/util.h>

#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>

namespace Torvo::I18nTags {

namespace {

using PluginSupport::parseBody;
using PluginSupport::throwSyntaxError;

/*
 * {% language LOCALE %}...{% endlanguage %}
 * Renders the body with the locale current, as its name (such as de_DE)
 * resolves. A localizer that other renders may share is never changed: the
 * body gets a clone of the context's localizer with the locale pushed, and
 * the context gets its own localizer back afterwards, also when the body
 * fails. Only a localizer that cannot be cloned is pushed and popped itself.
 */
class LanguageNode : public Node
{
    Q_OBJECT
public:
    explicit LanguageNode(const FilterExpression &locale)
        : m_locale(locale)
    { }

    void setBody(const NodeList &body) { m_body = body; }

    void render(OutputStream *stream, Context *c) const override
    {
        const QString locale = getSafeString(m_locale.resolve(c)).nested();
        const QSharedPointer<AbstractLocalizer> own = c->localizer();
        if (const QSharedPointer<AbstractLocalizer> clone = own->clone()) {
            clone->pushLocale(locale);
            c->setLocalizer(clone);
            const auto restore = qScopeGuard([c, &own] { c->setLocalizer(own); });
            m_body.render(stream, c);
            return;
        }
        own->pushLocale(locale);
        const auto pop = qScopeGuard([&own] { own->popLocale(); });
        m_body.render(stream, c);
    }

private:
    FilterExpression m_locale;
    NodeList m_body;
};

class LanguageFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = smartSplit(tagContent);
        if (words.size() != 2)
            throwSyntaxError(
                    QStringLiteral("'%1' takes one argument (language)").arg(words.constFirst()));
        auto node = std::make_unique<LanguageNode>(FilterExpression(words.at(1), p));
        node->setBody(parseBody(p, node.get(), QStringLiteral("endlanguage")));
        return node.release();
    }
};

/*
 * {% get_current_language as NAME %}: the name of the localizer's current
 * locale (such as de_DE; empty for the null localizer).
 * {% get_current_language_bidi as NAME %}: whether that locale writes
 * from right to left.
 */
class CurrentLanguageNode : public Node
{
    Q_OBJECT
public:
    CurrentLanguageNode(const QString &name, bool bidi)
        : m_name(name)
        , m_bidi(bidi)
    { }

    void render(OutputStream *, Context *c) const override
    {
        const QString locale = c->localizer()->currentLocale();
        if (m_bidi)
            c->insert(m_name, QLocale(locale).textDirection() == Qt::RightToLeft);
        else
            c->insert(m_name, locale);
    }

private:
    QString m_name;
    bool m_bidi;
};

class CurrentLanguageFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    explicit CurrentLanguageFactory(bool bidi)
        : m_bidi(bidi)
    { }

    Node *getNode(const QString &tagContent, Parser *) const override
    {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList words = tagContent.split(space, Qt::SkipEmptyParts);
        if (words.size() != 3 || words.at(1) != QLatin1String("as"))
            throwSyntaxError(QStringLiteral("'%1' requires 'as variable' (got '%2')")
                                     .arg(words.constFirst(), tagContent));
        return new CurrentLanguageNode(words.at(2), m_bidi);
    }

private:
    bool m_bidi;
};

/*
 * {% localize [on|off] %}...{% endlocalize %}
 * Renders the body with the values of {{ }} localized (on, the default) or
 * not (off), and restores the previous setting afterwards, also when the
 * body fails.
 */
class LocalizeNode : public Node
{
    Q_OBJECT
public:
    explicit LocalizeNode(bool on)
        : m_on(on)
    { }

    void setBody(const NodeList &body) { m_body = body; }

    void render(OutputStream *stream, Context *c) const override
    {
        const bool previous = c->autoLocalize();
        c->setAutoLocalize(m_on);
        const auto restore = qScopeGuard([c, previous] { c->setAutoLocalize(previous); });
        m_body.render(stream, c);
    }

private:
    bool m_on;
    NodeList m_body;
};

class LocalizeFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = smartSplit(tagContent);
        const bool valid = words.size() == 1
                || (words.size() == 2
                    && (words.at(1) == QLatin1String("on") || words.at(1) == QLatin1String("off")));
        if (!valid)
            throwSyntaxError(QStringLiteral("'%1' argument should be 'on' or 'off'")
                                     .arg(words.constFirst()));
        auto node = std::make_unique<LocalizeNode>(words.size() == 1
                                                   || words.at(1) == QLatin1String("on"));
        node->setBody(parseBody(p, node.get(), QStringLiteral("endlocalize")));
        return node.release();
    }
};

/// {{ value|localize }}: numbers, dates and times in the localizer's form.
class LocalizeFilter : public Filter
{
public:
    QVariant apply(const QVariant &input, const QVariant &, bool) const override
    {
        return context()->localizer()->localizeValue(input);
    }
    ArgumentUse argumentUse() const override { return ArgumentUse::Never; }
};

/// {{ value|unlocalize }}: numbers, dates and times as text in their plain
/// form, which {% localize on %} leaves alone.
class UnlocalizeFilter : public Filter
{
public:
    QVariant apply(const QVariant &input, const QVariant &, bool) const override
    {
        if (!AbstractLocalizer::isLocalizable(input))
            return input;
        return QString(getSafeString(input).nested());
    }
    ArgumentUse argumentUse() const override { return ArgumentUse::Never; }
};

} // namespace

void addLocaleTags(FactoryHash &factories)
{
    factories.insert(QStringLiteral("language"), new LanguageFactory);
    factories.insert(QStringLiteral("get_current_language"), new CurrentLanguageFactory(false));
    factories.insert(QStringLiteral("get_current_language_bidi"), new CurrentLanguageFactory(true));
    factories.insert(QStringLiteral("localize"), new LocalizeFactory);
}

void addLocaleFilters(FilterHash &filters)
{
    filters.insert(QStringLiteral("localize"), new LocalizeFilter);
    filters.insert(QStringLiteral("unlocalize"), new UnlocalizeFilter);
}

} // namespace Torvo::I18nTags

#include "localetags.moc"
