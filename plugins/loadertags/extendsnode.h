// SPDX-License-Identifier: MIT
#ifndef TORVO_LOADERTAGS_EXTENDSNODE_H
#define TORVO_LOADERTAGS_EXTENDSNODE_H

#include <torvo/abstractnodefactory.h>
#include <torvo/filterexpression.h>
#include <torvo/node.h>
#include <torvo/template.h>

class BlockContext;
class BlockNode;

/*
 * {% extends "base" %} or {% extends name %}: the template is its parent
 * with the blocks this template defines put in place of the parent's. The
 * tag must come before any other tag or variable of its template; the rest
 * of the template is its body, of which only the blocks count.
 */
class ExtendsNode : public Torvo::Node
{
    Q_OBJECT
public:
    ExtendsNode(const Torvo::FilterExpression &parentName, const QString &parentText,
                QObject *parent = nullptr);

    /// The rest of the template; its blocks are the ones this template defines.
    void setNodeList(const Torvo::NodeList &list);

    [[nodiscard]] bool requiresLeadingPosition() const override { return true; }
    void render(Torvo::OutputStream *stream, Torvo::Context *c) const override;

private:
    void renderParent(Torvo::OutputStream *stream, Torvo::Context *c) const;
    [[nodiscard]] Torvo::Template loadParent(const QString &name, const BlockContext &blocks,
                                             Torvo::Context *c) const;
    [[nodiscard]] Torvo::Exception cycle(const QString &name, const BlockContext &blocks) const;

    Torvo::FilterExpression m_parentName;
    QString m_parentText;
    QList<BlockNode *> m_blocks;
};

class ExtendsNodeFactory : public Torvo::AbstractNodeFactory
{
    Q_OBJECT
public:
    [[nodiscard]] Torvo::Node *getNode(const QString &tagContent, Torvo::Parser *p) const override;
};

#endif // TORVO_LOADERTAGS_EXTENDSNODE_H
