// SPDX-License-Identifier: MIT
#ifndef TORVO_LOADERTAGS_BLOCKNODE_H
#define TORVO_LOADERTAGS_BLOCKNODE_H

#include <torvo/abstractnodefactory.h>
#include <torvo/node.h>

/*
 * {% block name %}...{% endblock %} or {% endblock name %}: a part of a
 * template that templates extending it may replace. Inside the block,
 * {{ block.name }} is its name and {{ block.super }} the output of the
 * version it replaces (empty where it replaces none, an error in a template
 * that extends nothing).
 */
class BlockNode : public Torvo::Node
{
    Q_OBJECT
public:
    explicit BlockNode(const QString &name, QObject *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] const Torvo::NodeList &nodeList() const { return m_nodeList; }
    void setNodeList(const Torvo::NodeList &list) { m_nodeList = list; }

    void render(Torvo::OutputStream *stream, Torvo::Context *c) const override;

private:
    QString m_name;
    Torvo::NodeList m_nodeList;
};

/*
 * Builds block nodes. A block name may appear once in a template; the names
 * seen so far belong to the compile, so they are kept beside the parser,
 * not in the factory.
 */
class BlockNodeFactory : public Torvo::AbstractNodeFactory
{
    Q_OBJECT
public:
    [[nodiscard]] Torvo::Node *getNode(const QString &tagContent, Torvo::Parser *p) const override;
};

/// Lets templates look up block.super and block.name; called once when the library loads.
void registerBlockLookup();

#endif // TORVO_LOADERTAGS_BLOCKNODE_H
