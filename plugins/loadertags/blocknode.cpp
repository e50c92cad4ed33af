// SPDX-License-Identifier: MIT
#include "blocknode.h"

#include "renderstate.h"

#include <compilestate.h>
#include <writtentext.h>

#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/metatype.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/safestring.h>

#include <QtCore/qscopeguard.h>
#include <QtCore/qset.h>

#include <algorithm>
#include <memory>

using namespace Torvo;

namespace LoaderTags {

/*
 * What {{ block }} holds while a block renders: the block's name and the
 * means to render the version it replaces. It lives on the stack for the
 * length of the block's render, in a context scope of its own.
 *
 * It is a plain type with a lookup operator rather than a QObject with
 * properties: rendering block.super may throw (a template included there
 * may be missing), and the operator is called from the library's own
 * lookup code, which lets the exception through, where Qt's property
 * machinery would not be a safe path for it.
 */
class BlockVariable
{
public:
    BlockVariable(const BlockNode *block, bool inChain, OutputStream *stream, Context *c)
        : m_block(block)
        , m_inChain(inChain)
        , m_stream(stream)
        , m_context(c)
    {
    }

    [[nodiscard]] QString name() const { return m_block->name(); }
    [[nodiscard]] SafeString super() const;

private:
    const BlockNode *m_block; ///< the version rendering
    bool m_inChain; ///< whether it renders as part of an inheritance chain
    OutputStream *m_stream;
    Context *m_context;
};

} // namespace LoaderTags

Q_DECLARE_METATYPE(LoaderTags::BlockVariable *)

using LoaderTags::BlockVariable;

namespace {

/*
 * Renders the block called name: the most derived version that the chain
 * being rendered still holds, else fallback. The version rendered is off
 * the chain's list while it renders, so that block.super inside it reaches
 * the next one, and back on it afterwards.
 */
void renderBlock(const QString &name, const BlockNode *fallback, BlockContext *blocks,
                 OutputStream *stream, Context *c)
{
    const BlockNode *taken = blocks ? blocks->takeBlock(name) : nullptr;
    const auto putBack = qScopeGuard([blocks, taken] {
        if (taken)
            blocks->putBack(taken);
    });
    const BlockNode *block = taken ? taken : fallback;
    if (!block)
        return;

    c->push();
    const auto popScope = qScopeGuard([c] { c->pop(); });
    BlockVariable variable(block, blocks != nullptr, stream, c);
    c->insert(QStringLiteral("block"), QVariant::fromValue(&variable));
    block->nodeList().render(stream, c);
}

QVariant blockLookup(const QVariant &object, const QString &property)
{
    const BlockVariable *block = object.value<BlockVariable *>();
    if (!block)
        return {};
    if (property == QLatin1String("super"))
        return QVariant::fromValue(block->super());
    if (property == QLatin1String("name"))
        return block->name();
    return {};
}

} // namespace

/*
 * The output of the version of the block that this one replaces, rendered
 * where block.super is asked for, with the context as it is there, and
 * safe. Empty when it replaces none, or when asked for where no chain
 * renders (in a template included in the block). A block that renders
 * outside any chain, in a template that extends nothing, has no super at
 * all: asking for it is an error, with Django's message.
 */
SafeString BlockVariable::super() const
{
    if (!m_inChain)
        throw Exception(SyntaxError,
                        QStringLiteral("'BlockNode' object has no attribute 'context'. Did you use "
                                       "{{ block.super }} in a base template?"));
    const QString name = m_block->name();
    const RenderState *state = currentState(m_context);
    BlockContext *blocks = state ? state->blocks : nullptr;
    if (!blocks || !blocks->hasBlock(name))
        return SafeString(QString(), SafeString::IsSafe);
    // Each super renders one template further up the chain, and so nests
    // as deep as the chain is long; the chain itself is bounded, but each
    // of its templates may nest its tags deeply as well.
    checkStack(m_block, QStringLiteral("render block.super in block"), name);

    const QString output = PluginSupport::writtenText(m_stream, [&](OutputStream *stream) {
        renderBlock(name, nullptr, blocks, stream, m_context);
    });
    return SafeString(output, SafeString::IsSafe);
}

void registerBlockLookup()
{
    registerLookUpOperatorFor<BlockVariable *>(blockLookup);
}

BlockNode::BlockNode(const QString &name, QObject *parent)
    : Node(parent)
    , m_name(name)
{
}

void BlockNode::render(OutputStream *stream, Context *c) const
{
    const RenderState *state = currentState(c);
    BlockContext *blocks = state ? state->blocks : nullptr;
    // A block of a template outside the chain being rendered renders itself.
    if (blocks && !blocks->containsTemplate(containerTemplate()))
        blocks = nullptr;
    renderBlock(m_name, this, blocks, stream, c);
}

namespace {

// The block names of the template being compiled, a state of the compile.
class BlockNames : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QSet<QString> seen;
};

} // namespace

/*
 * {% block name %} ... {% endblock %}, the closing tag optionally repeating
 * the name: «{% endblock name %}».
 */
Node *BlockNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QString name = tagContent.mid(Parser::tagName(tagContent).size()).trimmed();
    if (name.isEmpty()
        || std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); }))
        throw Exception(SyntaxError, QStringLiteral("'block' tag takes only one argument"));
    QSet<QString> &seen = PluginSupport::compileState<BlockNames>(p)->seen;
    if (seen.contains(name))
        throw Exception(SyntaxError,
                        QStringLiteral("'block' tag with name '%1' appears more than once")
                                .arg(name));
    seen.insert(name);

    auto node = std::make_unique<BlockNode>(name);
    node->setNodeList(p->parse(node.get(), QStringLiteral("endblock")));
    const Token end = p->takeNextToken();
    const QStringList acceptable{QStringLiteral("endblock"), QStringLiteral("endblock ") + name};
    if (!acceptable.contains(end.content))
        p->invalidBlockTag(end, QStringLiteral("endblock"), acceptable);
    return node.release();
}

#include "blocknode.moc"
