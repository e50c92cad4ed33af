// SPDX-License-Identifier: MIT
#include "renderstate.h"

#include "blocknode.h"

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/filterexpression.h>
#include <torvo/node.h>
#include <torvo/parser.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>
#include <torvo/util.h>

#include <algorithm>
#include <utility>

using namespace Torvo;

namespace {

/*
 * The render context keeps its data under node addresses. This node is
 * never rendered; it only gives the state of the loader tags an address
 * that no template's node can have.
 */
class StateKey : public Node
{
public:
    void render(OutputStream *, Context *) const override {}
};

const Node *stateKey()
{
    static const StateKey key;
    return &key;
}

} // namespace

BlockContext::BlockContext(const TemplateImpl *first, const QString &name)
    : m_templates{first}
    , m_names{name}
{
}

void BlockContext::addBlocks(const QList<BlockNode *> &blocks)
{
    for (const BlockNode *block : blocks)
        m_blocks[block->name()].prepend(block);
}

const BlockNode *BlockContext::takeBlock(const QString &name)
{
    const auto it = m_blocks.find(name);
    if (it == m_blocks.end() || it->isEmpty())
        return nullptr;
    return it->takeLast();
}

void BlockContext::putBack(const BlockNode *block)
{
    m_blocks[block->name()].append(block);
}

bool BlockContext::hasBlock(const QString &name) const
{
    const auto it = m_blocks.constFind(name);
    return it != m_blocks.cend() && !it->isEmpty();
}

void BlockContext::appendTemplate(const TemplateImpl *parent, const QString &name)
{
    m_templates.append(parent);
    m_names.append(name);
}

bool BlockContext::containsTemplate(const TemplateImpl *t) const
{
    return m_templates.contains(t);
}

QStringList BlockContext::origins() const
{
    QStringList origins;
    for (const TemplateImpl *t : m_templates) {
        if (!t->origin().isEmpty())
            origins.append(t->origin());
    }
    return origins;
}

bool BlockContext::hasUsed(const TemplateImpl &t, const QString &name) const
{
    if (t.origin().isEmpty())
        return m_names.contains(name);
    return std::any_of(m_templates.cbegin(), m_templates.cend(),
                       [&t](const TemplateImpl *used) { return used->origin() == t.origin(); });
}

const RenderState *currentState(Context *c)
{
    RenderContext *renderContext = c->renderContext();
    if (!renderContext->contains(stateKey()))
        return nullptr;
    return static_cast<const RenderState *>(renderContext->data(stateKey()).value<void *>());
}

RenderState nestedState(const RenderState *outer, BlockContext *blocks, const Node *node,
                        const QString &verb, const QString &name)
{
    checkStack(node, verb, name);
    if (!outer)
        return RenderState{1, blocks};
    if (outer->depth >= MaxNesting)
        throw cannot(node, verb, name,
                     QStringLiteral("more than %1 templates nested").arg(MaxNesting));
    return RenderState{outer->depth + 1, blocks};
}

void checkStack(const Node *node, const QString &verb, const QString &name)
{
    if (stackNearlyExhausted())
        throw cannot(node, verb, name,
                     QStringLiteral("the nested templates use up the thread's stack"));
}

StateScope::StateScope(Context *c, RenderState *state)
    : m_context(c)
{
    RenderContext *renderContext = c->renderContext();
    // data() gives an entry of the bottom level, or a scratch value when
    // there is no level at all; only in the second case is the entry still
    // missing afterwards.
    const QVariant current = QVariant::fromValue(static_cast<void *>(state));
    QVariant &entry = renderContext->data(stateKey());
    m_previous = std::exchange(entry, current);
    m_ownLevel = !renderContext->contains(stateKey());
    if (m_ownLevel) {
        renderContext->push();
        renderContext->data(stateKey()) = current;
    }
}

StateScope::~StateScope()
{
    RenderContext *renderContext = m_context->renderContext();
    if (m_ownLevel)
        renderContext->pop();
    else
        renderContext->data(stateKey()) = m_previous;
}

QString templateName(const Node *node)
{
    const TemplateImpl *t = node->containerTemplate();
    return t ? t->objectName() : QString();
}

QString resolveTemplateName(const Node *node, const FilterExpression &expression,
                            const QString &text, const QString &tagName, Context *c)
{
    const QString name = getSafeString(expression.resolve(c)).nested();
    if (name.isEmpty())
        throw Exception(SyntaxError,
                        QStringLiteral("Invalid template name in '%1' tag of template %2: "
                                       "'%3' is empty")
                                .arg(tagName, templateName(node), text));
    return name;
}

namespace {

/*
 * The error of a template that failed to compile, as node reports it. Where
 * the template knows the construct at fault, the error is located there and
 * keeps the template's own description; otherwise it is node's.
 */
Exception failedTemplate(const Node *node, const QString &verb, const QString &name,
                         const TemplateImpl &failed)
{
    Exception e = cannot(node, verb, name, failed.errorString(), failed.error());
    if (failed.errorLocation().line > 0) {
        e.setDescription(failed.errorDescription());
        e.setTrace(failed.errorTrace());
    }
    return e;
}

} // namespace

Template loadTemplate(const Node *node, const QString &name, const QString &verb, Context *c,
                      const QStringList &skippedOrigins)
{
    // Each tag keeps the templates it has loaded until the render ends, as
    // Django does: a tag rendered in a loop reads and compiles its template
    // once per render, not once per pass. Holding them also keeps the nodes
    // of every template loaded alive, and so their addresses unique, for as
    // long as the render context may hold data for them.
    RenderContext *renderContext = c->renderContext();
    const QString key = skippedOrigins.isEmpty()
            ? name
            : (QStringList{name} + skippedOrigins).join(QLatin1Char('\n'));
    if (const QVariant &entry = renderContext->data(node);
        entry.typeId() == QMetaType::QVariantHash) {
        const auto &loaded = *static_cast<const QVariantHash *>(entry.constData());
        if (const auto it = loaded.constFind(key); it != loaded.cend())
            return it->value<Template>();
    }

    const TemplateImpl *asking = node->containerTemplate();
    const Engine *engine = asking ? asking->engine() : nullptr;
    if (!engine)
        throw cannot(node, verb, name, QStringLiteral("it has no engine to load templates"));
    Template t;
    try {
        t = engine->loadByName(name, skippedOrigins);
    } catch (const Exception &e) {
        throw cannot(node, verb, name, e.message(), e.errorCode());
    }
    if (!t)
        throw cannot(node, verb, name, QStringLiteral("Template not found, %1").arg(name));
    // A template that failed to compile has no nodes. One with nodes and an
    // error has failed a render of its own since it was compiled (a caching
    // loader hands out the same template every time); it is still usable.
    if (t->error() != NoError && t->nodeList().isEmpty())
        throw failedTemplate(node, verb, name, *t);

    QVariant &entry = renderContext->data(node);
    QVariantHash loaded = entry.toHash();
    loaded.insert(key, QVariant::fromValue(t));
    entry = loaded;
    return t;
}

QString literalTemplateName(const FilterExpression &expression)
{
    const Variable subject = expression.variable();
    if (!expression.hasFilters() && subject.isConstant() && !subject.isLocalized()
        && isSafeString(subject.literal()))
        return getSafeString(subject.literal()).nested();
    return QString();
}

void noteTemplateDependency(const FilterExpression &expression, Parser *p)
{
    const QString name = literalTemplateName(expression);
    if (!name.isNull())
        p->addTemplateDependency(name);
}

Exception cannot(const Node *node, const QString &verb, const QString &name,
                 const QString &reason, Error code)
{
    return Exception(code, QStringLiteral("Template %1 cannot %2 %3: %4")
                                   .arg(templateName(node), verb, name, reason));
}
