// SPDX-License-Identifier: MIT
#ifndef TORVO_NODE_H
#define TORVO_NODE_H

#include <torvo/sourcelocation.h>
#include <torvo/torvo_export.h>

#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qvariant.h>

#include <memory>

namespace Torvo {

class Context;
class OutputStream;
class TemplateImpl;

/**
 * One piece of a compiled template.
 *
 * The parser makes TextNodes and VariableNodes; every block tag becomes a
 * node of its tag library, which may hold node lists for its body. Nodes
 * render themselves into an OutputStream, reading a Context.
 *
 * A tag library subclasses Node for each of its tags and makes the nodes
 * in an AbstractNodeFactory:
 *
 * \code
 * // {% greet name %}: writes "Hello, " and the value of the expression.
 * class GreetNode : public Torvo::Node
 * {
 *     Q_OBJECT
 * public:
 *     explicit GreetNode(const Torvo::FilterExpression &name)
 *         : m_name(name)
 *     {
 *     }
 *
 *     void render(Torvo::OutputStream *stream, Torvo::Context *c) const override
 *     {
 *         *stream << QStringLiteral("Hello, ");
 *         streamValueInContext(stream, m_name.resolve(c), c); // escaped as needed
 *     }
 *
 * private:
 *     Torvo::FilterExpression m_name;
 * };
 * \endcode
 *
 * A node is read-only while it renders: a compiled template may render on
 * several threads at once. State that must last for one render belongs in
 * the context's RenderContext (Context::renderContext()), not in the node.
 * Errors are reported by throwing Exception; the node list that renders
 * the node locates them at the node.
 *
 * Nodes, and the template holding them, receive no QChildEvents: a tree of
 * thousands of nodes is built and freed without an event for each.
 *
 * See \ref cpp_tag_libraries for a whole tag library.
 */
class TORVO_EXPORT Node : public QObject
{
    Q_OBJECT
public:
    /// A node owned by \p parent; the parser gives every node a parent.
    explicit Node(QObject *parent = nullptr);
    /// Destroys the node and its QObject children.
    ~Node() override;

    /**
     * Writes the node's output for the values of \p c into \p stream.
     *
     * Called by NodeList::render() on any thread; must not change the node.
     * Throws Exception to stop the render with an error.
     */
    virtual void render(OutputStream *stream, Context *c) const = 0;

    /// True for a node that must not follow a non-text node in its list,
    /// such as a template's parent declaration (`{% extends %}`); false by
    /// default.
    [[nodiscard]] virtual bool requiresLeadingPosition() const;

    /**
     * Writes \p input into \p stream as templates write values.
     *
     * Lists in their printed form, enumeration values as numbers,
     * everything else as a string, escaped when auto-escaping is on and the
     * string is not safe; numbers, dates and times in the localizer's form
     * when auto-localizing is on.
     */
    void streamValueInContext(OutputStream *stream, const QVariant &input, Context *c) const;

    /// The template this node belongs to, found through its parents; null
    /// for a node outside a template.
    [[nodiscard]] TemplateImpl *containerTemplate() const;

    /**
     * Sets where the node's construct stands: the name of its template,
     * and line and column from 1, 0 when not known.
     *
     * The parser sets the whole location for every node it adds to a list;
     * errors raised while the node renders are located there.
     */
    void setSourceLocation(const SourceLocation &location);
    /// Changes the line and column of sourceLocation(), keeping the
    /// template's name.
    void setSourcePosition(int line, int column);
    /// Where the node's construct stands; see setSourceLocation().
    [[nodiscard]] SourceLocation sourceLocation() const;

private:
    void streamValue(OutputStream *stream, const QVariant &input, Context *c) const;
    void streamOtherValue(OutputStream *stream, const QVariant &input, int type,
                          bool autoEscape) const;
    // Writes the values it finds with the inline path above.
    friend class VariableNode;
    // Lists write plain text nodes themselves.
    friend class NodeList;
    bool m_isPlainText = false;

    // The location is all a node adds to QObject, kept in place: a private
    // part of its own would cost every node of a template one more
    // allocation when it is compiled and one more release when it is freed.
    // The template's name is shared with the template.
    SourceLocation m_location;
};

/**
 * The nodes of a template or of a tag's body, in order.
 *
 * Parser::parse() makes node lists; a tag keeps the lists of its body and
 * renders them with render(). The list does not own its nodes (their
 * QObject parents do) and remembers whether it ever received a node other
 * than a TextNode.
 */
class TORVO_EXPORT NodeList : public QList<Node *>
{
public:
    /// An empty list.
    NodeList();
    /// A copy of \p list; the nodes are shared, not copied.
    NodeList(const NodeList &list);
    /// A list of the nodes of \p list, in order.
    NodeList(const QList<Node *> &list);
    /// Destroys the list, not its nodes.
    ~NodeList();
    /// Makes this list a copy of \p list; the nodes are shared, not copied.
    NodeList &operator=(const NodeList &list);

    /// Appends \p node.
    void append(Node *node);
    /// Appends the nodes of \p nodeList, in order.
    void append(const QList<Node *> &nodeList);

    /// Whether the list ever received a node other than a TextNode.
    [[nodiscard]] bool containsNonText() const { return m_containsNonText; }

    /// The nodes of type \p T in this list and below them, in list order;
    /// only those whose \c objectName() is \p name when it is not null.
    template <typename T>
    [[nodiscard]] QList<T> findChildren(const QString &name = {}) const
    {
        QList<T> found;
        for (Node *node : *this) {
            if (!node)
                continue;
            if (T child = qobject_cast<T>(node); child && (name.isNull() || node->objectName() == name))
                found.append(child);
            found.append(node->findChildren<T>(name));
        }
        return found;
    }

    /**
     * Renders the nodes in order into \p stream with the values of \p c.
     *
     * An Exception that a node throws leaves located at that node, unless
     * it arose deeper inside. Also checks the render's time limit and the
     * depth of nesting.
     */
    void render(OutputStream *stream, Context *c) const;

private:
    static void noteNode(Node *node);

    bool m_containsNonText;
};

} // namespace Torvo

#endif // TORVO_NODE_H
