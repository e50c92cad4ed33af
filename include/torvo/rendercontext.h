// SPDX-License-Identifier: MIT
#ifndef TORVO_RENDERCONTEXT_H
#define TORVO_RENDERCONTEXT_H

#include <torvo/torvo_export.h>

#include <QtCore/qvariant.h>

#include <memory>

namespace Torvo {

class Node;
class RenderContextPrivate;

/**
 * Values that belong to single nodes for the length of one render, keyed by
 * the node's address (the node itself is never touched).
 *
 * A node that must remember something between its repeated renders inside
 * one render of a template, such as the position of a cycle, keeps it
 * here; the next render starts without it. Each Context has one
 * (Context::renderContext()):
 *
 * \code
 * void CycleNode::render(Torvo::OutputStream *stream, Torvo::Context *c) const
 * {
 *     QVariant &position = c->renderContext()->data(this);
 *     const int index = position.toInt(); // invalid, so 0, on the first pass
 *     position = (index + 1) % m_values.size();
 *     streamValueInContext(stream, m_values.at(index).resolve(c), c);
 * }
 * \endcode
 *
 * Rendering a template pushes a level before its nodes render and pops it
 * afterwards. data() and contains() work on the bottom level, the one
 * pushed first: a template rendered inside another with the same context
 * shares the outer render's node data, which lasts until the outer render
 * pops its level. A level pushed with pushIsolated() keeps data of its own:
 * while it is there, data() and contains() work on the last such level, so
 * that the nodes rendered meanwhile (those of an included template) start
 * without data and leave the outer render's data alone.
 *
 * Like its Context, a render context serves one render at a time.
 */
class TORVO_EXPORT RenderContext
{
public:
    /// A render context without a level.
    RenderContext();
    /// Destroys the render context and the values of all its levels.
    ~RenderContext();

    /// Pushes a level; the bottom level, pushed first, holds the node data.
    /// TemplateImpl::render() calls it as a render starts.
    void push();
    /// Pushes a level that keeps node data of its own; pop() removes it.
    void pushIsolated();
    /// Removes the level pushed last with all its values; nothing without a level.
    void pop();

    /**
     * The value of \p scopeNode in the bottom level, inserted as an invalid
     * QVariant if the node has none yet.
     *
     * The reference stays valid until the bottom level gets a new entry or
     * is removed: assign to it or read it at once. Without a level there is
     * nowhere to keep node data: the reference is to a scratch value that
     * is made invalid on every such call, so what is written to it is
     * dropped.
     */
    [[nodiscard]] QVariant &data(const Node *scopeNode);
    /// Whether the bottom level has an entry for \p scopeNode; false
    /// without a level.
    [[nodiscard]] bool contains(const Node *scopeNode) const;

private:
    Q_DISABLE_COPY(RenderContext)
    Q_DECLARE_PRIVATE(RenderContext)
    // The private part, made when first needed: a render whose nodes keep
    // no data and render no template inside it only counts its level.
    RenderContextPrivate *ensurePrivate();
    void pushUpper();
    void popLevel();
    std::unique_ptr<RenderContextPrivate> d_ptr;
    qsizetype m_levels = 0;
};

} // namespace Torvo

#endif // TORVO_RENDERCONTEXT_H
