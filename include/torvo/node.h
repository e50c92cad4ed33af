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

/*
 * One piece of a compiled template. The parser makes TextNodes and
 * VariableNodes; every block tag becomes a node of its tag library, which
 * may hold node lists for its body. Nodes render themselves into an
 * OutputStream, reading a Context; state that must last for one render
 * belongs in the context's RenderContext, not in the node. Nodes, and the
 * template holding them, receive no QChildEvents: a tree of thousands of
 * nodes is built and freed without an event for each.
 */
class TORVO_EXPORT Node : public QObject
{
    Q_OBJECT
public:
    explicit Node(QObject *parent = nullptr);
    ~Node() override;

    virtual void render(OutputStream *stream, Context *c) const = 0;

    /// True for a node that must not follow a non-text node in its list,
    /// such as a template's parent declaration.
    [[nodiscard]] virtual bool requiresLeadingPosition() const;

    /// Writes a value as templates do: lists in their printed form,
    /// enumeration values as numbers, everything else as a string, escaped
    /// when auto-escaping is on and the string is not safe; numbers, dates
    /// and times in the localizer's form when auto-localizing is on.
    void streamValueInContext(OutputStream *stream, const QVariant &input, Context *c) const;

    /// The template this node belongs to, found through its parents.
    [[nodiscard]] TemplateImpl *containerTemplate() const;

    /*
     * Where the node's construct stands: the name of its template, and line
     * and column from 1, 0 when not known. The parser sets the whole
     * location for every node it adds to a list; errors raised while the
     * node renders are located there. setSourcePosition() changes the line
     * and column only.
     */
    void setSourceLocation(const SourceLocation &location);
    void setSourcePosition(int line, int column);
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

/*
 * The nodes of a template or of a tag's body, in order. The list does not
 * own its nodes (their QObject parents do) and remembers whether it ever
 * received a node other than a TextNode.
 */
class TORVO_EXPORT NodeList : public QList<Node *>
{
public:
    NodeList();
    NodeList(const NodeList &list);
    NodeList(const QList<Node *> &list);
    ~NodeList();
    NodeList &operator=(const NodeList &list);

    void append(Node *node);
    void append(const QList<Node *> &nodeList);

    [[nodiscard]] bool containsNonText() const { return m_containsNonText; }

    /// The nodes of type T in this list and below them, in list order.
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

    /// Renders the nodes in order. An Exception that a node throws leaves
    /// located at that node, unless it arose deeper inside.
    void render(OutputStream *stream, Context *c) const;

private:
    static void noteNode(Node *node);

    bool m_containsNonText;
};

} // namespace Torvo

#endif // TORVO_NODE_H
