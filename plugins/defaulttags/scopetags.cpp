// SPDX-License-Identifier: MIT
// Tags that render their body in changed surroundings or change its output:
// with, autoescape, filter, spaceless.

#include "tagarguments.h"
#include "tags_p.h"

#include <torvo/abstractnodefactory.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/safestring.h>
#include <torvo/util.h>

#include <QtCore/qregularexpression.h>
#include <QtCore/qvarlengtharray.h>

namespace Torvo::DefaultTags {

namespace {

using Assignment = std::pair<QString, Argument>;

/*
 * {% with name=value ... %}...{% endwith %}
 * {% with value as name [and value as name ...] %}...{% endwith %}
 * Renders the body in a new scope holding the values under their names. All
 * values are resolved before the scope opens, so «with a=1 b=a» gives b the
 * outer a.
 */
class WithNode : public Node
{
    Q_OBJECT
public:
    explicit WithNode(const QList<Assignment> &assignments)
        : m_assignments(assignments)
    {
    }

    void setBody(const NodeList &body) { m_body = body; }

    void render(OutputStream *stream, Context *c) const override
    {
        // Every value is resolved before the first is set.
        QVarLengthArray<QVariant, 4> values;
        values.reserve(m_assignments.size());
        for (const Assignment &assignment : m_assignments)
            values.append(assignment.second.resolve(c));
        ScopeGuard scope(c);
        for (qsizetype i = 0; i < m_assignments.size(); ++i)
            c->insert(m_assignments.at(i).first, values.at(i));
        m_body.render(stream, c);
    }

private:
    QList<Assignment> m_assignments;
    NodeList m_body;
};

// The assignments at the front of words (PluginSupport::takeAssignments),
// their values compiled.
QList<Assignment> takeAssignments(QStringList &words, Parser *p)
{
    QList<Assignment> assignments;
    for (const auto &[name, value] : PluginSupport::takeAssignments(words))
        assignments.append({name, Argument(value, p)});
    return assignments;
}

class WithFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        QStringList words = smartSplit(tagContent);
        const QString tag = words.takeFirst();
        const QList<Assignment> assignments = takeAssignments(words, p);
        if (assignments.isEmpty())
            throwSyntaxError(
                    QStringLiteral("'%1' expected at least one variable assignment").arg(tag));
        if (!words.isEmpty())
            throwSyntaxError(
                    QStringLiteral("'%1' received an invalid token: '%2'").arg(tag, words.first()));

        auto node = std::make_unique<WithNode>(assignments);
        node->setBody(parseBody(p, node.get(), QStringLiteral("endwith")));
        return node.release();
    }
};

/*
 * {% autoescape on|off %}...{% endautoescape %}
 * Renders the body with auto-escaping switched on or off, and restores the
 * previous setting afterwards, also when the body fails.
 */
class AutoescapeNode : public Node
{
    Q_OBJECT
public:
    explicit AutoescapeNode(bool on)
        : m_on(on)
    {
    }

    void setBody(const NodeList &body) { m_body = body; }

    void render(OutputStream *stream, Context *c) const override
    {
        struct Restore
        {
            Context *context;
            bool previous;
            ~Restore() { context->setAutoEscape(previous); }
        } restore{c, c->autoEscape()};
        c->setAutoEscape(m_on);
        m_body.render(stream, c);
    }

private:
    bool m_on;
    NodeList m_body;
};

class AutoescapeFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList words = tagContent.split(space, Qt::SkipEmptyParts);
        if (words.size() != 2)
            throwSyntaxError(QStringLiteral("'autoescape' tag requires exactly one argument."));
        const QString &setting = words.at(1);
        if (setting != QLatin1String("on") && setting != QLatin1String("off"))
            throwSyntaxError(QStringLiteral("'autoescape' argument should be 'on' or 'off'"));

        auto node = std::make_unique<AutoescapeNode>(setting == QLatin1String("on"));
        node->setBody(parseBody(p, node.get(), QStringLiteral("endautoescape")));
        return node.release();
    }
};

/*
 * {% filter f|g:arg %}...{% endfilter %}
 * Passes the rendered body, as a safe string named var, through the
 * filters, and writes the result as it comes (the body's output is escaped
 * already). escape and safe are refused: autoescape does their work.
 */
class FilterNode : public Node
{
    Q_OBJECT
public:
    explicit FilterNode(const FilterExpression &filters)
        : m_filters(filters)
    {
    }

    void setBody(const NodeList &body) { m_body = body; }

    void render(OutputStream *stream, Context *c) const override
    {
        const QString output = renderToString(m_body, stream, c);
        ScopeGuard scope(c);
        c->insert(QStringLiteral("var"), QVariant::fromValue(markSafe(SafeString(output))));
        m_filters.resolve(stream, c);
    }

private:
    FilterExpression m_filters;
    NodeList m_body;
};

class FilterFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QString filters = tagContent.section(QRegularExpression(QStringLiteral("\\s+")), 1);
        if (filters.isEmpty())
            throwSyntaxError(QStringLiteral("'filter' tag requires at least one filter"));
        const FilterExpression expression(QStringLiteral("var|") + filters, p);
        for (const QString &name : expression.filters()) {
            if (name == QLatin1String("escape") || name == QLatin1String("safe"))
                throwSyntaxError(QStringLiteral("\"filter %1\" is not permitted.  Use the "
                                                "\"autoescape\" tag instead.")
                                         .arg(name));
        }

        auto node = std::make_unique<FilterNode>(expression);
        node->setBody(parseBody(p, node.get(), QStringLiteral("endfilter")));
        return node.release();
    }
};

/*
 * {% spaceless %}...{% endspaceless %}
 * The body's output without white space between markup tags («>  <»
 * becomes «><») and without leading and trailing white space. Text between
 * tags keeps its spaces.
 */
class SpacelessNode : public Node
{
    Q_OBJECT
public:
    void setBody(const NodeList &body) { m_body = body; }

    void render(OutputStream *stream, Context *c) const override
    {
        static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"),
                                                    QRegularExpression::UseUnicodePropertiesOption);
        QString output = renderToString(m_body, stream, c).trimmed();
        output.replace(betweenTags, QStringLiteral("><"));
        *stream << output;
    }

private:
    NodeList m_body;
};

class SpacelessFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        auto node = std::make_unique<SpacelessNode>();
        node->setBody(parseBody(p, node.get(), QStringLiteral("endspaceless")));
        return node.release();
    }
};

} // namespace

void addScopeTags(FactoryHash &factories)
{
    factories.insert(QStringLiteral("with"), new WithFactory);
    factories.insert(QStringLiteral("autoescape"), new AutoescapeFactory);
    factories.insert(QStringLiteral("filter"), new FilterFactory);
    factories.insert(QStringLiteral("spaceless"), new SpacelessFactory);
}

} // namespace Torvo::DefaultTags

#include "scopetags.moc"
