// SPDX-License-Identifier: MIT
#ifndef TORVO_VARIABLENODE_H
#define TORVO_VARIABLENODE_H

#include <torvo/filterexpression.h>
#include <torvo/node.h>

namespace Torvo {

/**
 * A `{{ ... }}` construct: resolves its expression and writes the value.
 *
 * The parser makes one for every variable of a template. The value is
 * written as Node::streamValueInContext() writes it: escaped when
 * auto-escaping is on and it is not safe, localized when auto-localizing
 * is on.
 */
class TORVO_EXPORT VariableNode : public Node
{
    Q_OBJECT
public:
    /// A node that writes the value of \p filterExpression, owned by \p parent.
    explicit VariableNode(const FilterExpression &filterExpression, QObject *parent = nullptr);
    /// Destroys the node.
    ~VariableNode() override;

    /// Resolves the expression with \p c and writes its value into \p
    /// stream; throws Exception as FilterExpression::resolve() does.
    void render(OutputStream *stream, Context *c) const override;

    /// The expression the node writes.
    [[nodiscard]] const FilterExpression &filterExpression() const { return m_filterExpression; }

private:
    void renderLookup(OutputStream *stream, Context *c) const;
    void renderPath(OutputStream *stream, const QVariant &first, Context *c) const;
    void renderExpression(OutputStream *stream, Context *c) const;

    FilterExpression m_filterExpression;
    // The parts of a plain dotted name, written without filters or _( ),
    // which renders without the general resolution; empty otherwise.
    QStringList m_lookups;
};

} // namespace Torvo

#endif // TORVO_VARIABLENODE_H
