// SPDX-License-Identifier: MIT
#include "extendsnode.h"

#include "blocknode.h"
#include "relativename.h"
#include "renderstate.h"

#include <torvo/engine.h>
#include <torvo/exception.h>
#include <torvo/parser.h>
#include <torvo/textnode.h>

#include <memory>
#include <optional>

using namespace Torvo;

namespace {

// Whether a template's first node other than text extends another template.
bool extendsAnother(const NodeList &list)
{
    for (const Node *node : list) {
        if (!qobject_cast<const TextNode *>(node))
            return qobject_cast<const ExtendsNode *>(node) != nullptr;
    }
    return false;
}

} // namespace

ExtendsNode::ExtendsNode(const FilterExpression &parentName, const QString &parentText,
                         QObject *parent)
    : Node(parent)
    , m_parentName(parentName)
    , m_parentText(parentText)
{
}

void ExtendsNode::setNodeList(const NodeList &list)
{
    m_blocks = list.findChildren<BlockNode *>();
}

/*
 * An error of a parent template leaves with this tag's place added to its
 * trace, so that it leads back here. An error in one of this template's own
 * blocks, which render in the parent's place, stays this template's.
 */
void ExtendsNode::render(OutputStream *stream, Context *c) const
{
    try {
        renderParent(stream, c);
    } catch (Exception &e) {
        const SourceLocation here = sourceLocation();
        const QList<SourceLocation> trace = e.trace();
        if (trace.isEmpty() || trace.constLast().templateName != here.templateName)
            e.addTraceEntry(here);
        throw;
    }
}

/*
 * Renders the parent in this template's place. The first template of a
 * chain starts its BlockContext; each template on the way up adds its
 * blocks, and the root, which extends nothing, adds its own last, as the
 * base-most. The parent renders one nesting level deeper.
 */
void ExtendsNode::renderParent(OutputStream *stream, Context *c) const
{
    const QString verb = QStringLiteral("extend");
    const QString parentName = resolveTemplateName(this, m_parentName, m_parentText,
                                                   QStringLiteral("extends"), c);
    const RenderState *outer = currentState(c);

    // This template continues the chain being rendered when it is the parent
    // that the chain renders now; otherwise it starts a chain of its own.
    const TemplateImpl *self = containerTemplate();
    std::optional<BlockContext> ownChain;
    BlockContext *blocks = outer ? outer->blocks : nullptr;
    if (!blocks || blocks->current() != self) {
        ownChain.emplace(self, templateName(this));
        blocks = &*ownChain;
    }
    RenderState state = nestedState(outer, blocks, this, verb, parentName);

    const Template parent = loadParent(parentName, *blocks, c);
    const NodeList parentNodes = parent->nodeList();
    blocks->addBlocks(m_blocks);
    if (!extendsAnother(parentNodes))
        blocks->addBlocks(parentNodes.findChildren<BlockNode *>());
    blocks->appendTemplate(parent.data(), parentName);

    const StateScope scope(c, &state);
    parentNodes.render(stream, c);
}

/*
 * The parent called name: the first template of that name whose origin the
 * chain has not used yet, so that a template may extend the template of
 * its own name that it overrides, further down the loaders and
 * directories, as Django's loaders do. A chain that comes back to a
 * template it has used, with no further source of its name left, is a
 * cycle.
 */
Template ExtendsNode::loadParent(const QString &name, const BlockContext &blocks,
                                 Context *c) const
{
    const QString verb = QStringLiteral("extend");
    Template parent;
    try {
        parent = loadTemplate(this, name, verb, c, blocks.origins());
    } catch (const Exception &) {
        const TemplateImpl *self = containerTemplate();
        const Engine *engine = self ? self->engine() : nullptr;
        const Template first = engine ? engine->loadByName(name) : Template();
        if (first && !first->nodeList().isEmpty() && blocks.hasUsed(*first, name))
            throw cycle(name, blocks);
        throw;
    }
    // A loader that cannot tell its sources apart hands out a used one again.
    if (blocks.hasUsed(*parent, name))
        throw cycle(name, blocks);
    return parent;
}

Exception ExtendsNode::cycle(const QString &name, const BlockContext &blocks) const
{
    const QStringList chain = QStringList(blocks.names()) << name;
    return cannot(this, QStringLiteral("extend"), name,
                  QStringLiteral("inheritance cycle %1").arg(chain.join(QStringLiteral(" -> "))));
}

/*
 * {% extends parent %}, parent being any expression that gives a template
 * name; a quoted name may be relative to this template's. The tag takes the
 * rest of the template as its body. A second extends there is refused as
 * the parser refuses a leading node that follows other nodes; the parser
 * itself sees it only when a tag or variable comes between the two.
 */
Node *ExtendsNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList bits = smartSplit(tagContent);
    if (bits.size() != 2)
        throw Exception(SyntaxError, QStringLiteral("'extends' takes one argument"));

    const QString parentText = resolveRelativeLiteral(bits.at(1), p);
    const FilterExpression parentName(parentText, p);
    noteTemplateDependency(parentName, p);
    auto node = std::make_unique<ExtendsNode>(parentName, parentText);
    const NodeList body = p->parse(node.get());
    const QList<ExtendsNode *> others = body.findChildren<ExtendsNode *>();
    if (!others.isEmpty())
        throw Exception(SyntaxError, QStringLiteral("Node appeared twice in template: %1")
                                             .arg(QLatin1String(others.first()->metaObject()->className())));
    node->setNodeList(body);
    return node.release();
}
