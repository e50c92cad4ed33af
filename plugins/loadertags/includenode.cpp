// SPDX-License-Identifier: MIT
#include "includenode.h"

#include "relativename.h"
#include "renderstate.h"

#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/parser.h>
#include <torvo/rendercontext.h>

#include <QtCore/qscopeguard.h>

using namespace Torvo;

namespace {

// «key=value» with a key of letters, digits and underscores.
bool isAssignment(const QString &bit)
{
    const qsizetype equals = bit.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals == bit.size() - 1)
        return false;
    for (qsizetype i = 0; i < equals; ++i) {
        const QChar ch = bit.at(i);
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('_'))
            return false;
    }
    return true;
}

/*
 * Renders nodes with a context of their own that holds only variables, and
 * otherwise the settings of c. Media that they report are handed on to c.
 * A fresh context has a fresh render context, which gets a level of its own
 * for the render; node data of the outer render stays out of reach, as the
 * outer variables do.
 */
void renderIsolated(const NodeList &nodes, const QVariantHash &variables, RenderState *state,
                    OutputStream *stream, Context *c)
{
    Context isolated(variables);
    isolated.setAutoEscape(c->autoEscape());
    isolated.setMutating(c->isMutating());
    isolated.setUrlType(c->urlType());
    isolated.setRelativeMediaPath(c->relativeMediaPath());
    isolated.setLocalizer(c->localizer());

    RenderContext *renderContext = isolated.renderContext();
    renderContext->push();
    const auto popLevel = qScopeGuard([renderContext] { renderContext->pop(); });
    {
        const StateScope scope(&isolated, state);
        nodes.render(stream, &isolated);
    }
    for (const auto &[first, second] : isolated.externalMedia())
        c->addExternalMedia(first, second);
}

} // namespace

IncludeNode::IncludeNode(const FilterExpression &name, const QString &nameText,
                         const QList<Assignment> &assignments, bool only, QObject *parent)
    : Node(parent)
    , m_name(name)
    , m_nameText(nameText)
    , m_literalName(literalTemplateName(name))
    , m_assignments(assignments)
    , m_only(only)
{
}

/*
 * An error of the included template leaves with this tag's place added to
 * its trace, so that it leads back here.
 */
void IncludeNode::render(OutputStream *stream, Context *c) const
{
    try {
        renderIncluded(stream, c);
    } catch (Exception &e) {
        e.addTraceEntry(sourceLocation());
        throw;
    }
}

/*
 * Renders the named template in place, one nesting level deeper and outside
 * any inheritance chain of this template. The values of the assignments are
 * taken from the context as it is before the included template renders.
 * Its nodes keep their render data (cycle positions, ifchanged memories)
 * for the length of this include only, as every render of a template does.
 */
void IncludeNode::renderIncluded(OutputStream *stream, Context *c) const
{
    const QString verb = QStringLiteral("include");
    // A literal name was made relative to this template's as it compiled; a
    // name from a variable may be relative as well, as in Django.
    QString name = m_literalName;
    if (name.isEmpty()) {
        const QString given = resolveTemplateName(this, m_name, m_nameText, verb, c);
        name = relativeTemplateName(given, given, templateName(this));
    }
    RenderState state = nestedState(currentState(c), nullptr, this, verb, name);
    const Template included = loadTemplate(this, name, verb, c);

    QVariantHash variables;
    for (const auto &[key, value] : m_assignments)
        variables.insert(key, value.resolve(c));

    if (m_only) {
        renderIsolated(included->nodeList(), variables, &state, stream, c);
        return;
    }
    c->push();
    const auto popScope = qScopeGuard([c] { c->pop(); });
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        c->insert(it.key(), it.value());
    RenderContext *renderContext = c->renderContext();
    renderContext->pushIsolated();
    const auto popLevel = qScopeGuard([renderContext] { renderContext->pop(); });
    const StateScope scope(c, &state);
    included->nodeList().render(stream, c);
}

/*
 *     include name-expression [with key=value ...] [only]
 *
 * The options may come in either order, each once. Values are expressions. A
 * quoted name may be relative to this template's.
 */
Node *IncludeNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList bits = smartSplit(tagContent);
    if (bits.size() < 2)
        throw Exception(SyntaxError,
                        QStringLiteral("'include' tag takes at least one argument: the name of "
                                       "the template to be included."));

    QList<IncludeNode::Assignment> assignments;
    bool with = false;
    bool only = false;
    for (qsizetype i = 2; i < bits.size();) {
        const QString option = bits.at(i++);
        if ((option == QLatin1String("with") && with) || (option == QLatin1String("only") && only))
            throw Exception(SyntaxError,
                            QStringLiteral("The '%1' option was specified more than once.")
                                    .arg(option));
        if (option == QLatin1String("with")) {
            with = true;
            for (; i < bits.size() && isAssignment(bits.at(i)); ++i) {
                const QString &bit = bits.at(i);
                const qsizetype equals = bit.indexOf(QLatin1Char('='));
                assignments.append({bit.left(equals), FilterExpression(bit.mid(equals + 1), p)});
            }
            if (assignments.isEmpty())
                throw Exception(SyntaxError,
                                QStringLiteral("\"with\" in 'include' tag needs at least one "
                                               "keyword argument."));
        } else if (option == QLatin1String("only")) {
            only = true;
        } else {
            throw Exception(SyntaxError,
                            QStringLiteral("Unknown argument for 'include' tag: '%1'.").arg(option));
        }
    }
    const QString nameText = resolveRelativeLiteral(bits.at(1), p);
    FilterExpression name(nameText, p);
    name.setStrict(p->strictVariables());
    noteTemplateDependency(name, p);
    return new IncludeNode(name, nameText, assignments, only);
}
