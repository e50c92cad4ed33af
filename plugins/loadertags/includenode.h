// SPDX-License-Identifier: MIT
#ifndef TORVO_LOADERTAGS_INCLUDENODE_H
#define TORVO_LOADERTAGS_INCLUDENODE_H

#include <torvo/abstractnodefactory.h>
#include <torvo/filterexpression.h>
#include <torvo/node.h>

#include <utility>

/*
 * {% include name [with key=value ...] [only] %}: renders another template
 * in place, with the current variables plus the given ones, or with the
 * given ones only.
 */
class IncludeNode : public Torvo::Node
{
    Q_OBJECT
public:
    using Assignment = std::pair<QString, Torvo::FilterExpression>;

    IncludeNode(const Torvo::FilterExpression &name, const QString &nameText,
                const QList<Assignment> &assignments, bool only, QObject *parent = nullptr);

    void render(Torvo::OutputStream *stream, Torvo::Context *c) const override;

private:
    void renderIncluded(Torvo::OutputStream *stream, Torvo::Context *c) const;

    Torvo::FilterExpression m_name;
    QString m_nameText;
    // The name when it is a literal, resolved once; else empty.
    QString m_literalName;
    QList<Assignment> m_assignments;
    bool m_only;
};

class IncludeNodeFactory : public Torvo::AbstractNodeFactory
{
    Q_OBJECT
public:
    [[nodiscard]] Torvo::Node *getNode(const QString &tagContent, Torvo::Parser *p) const override;
};

#endif // TORVO_LOADERTAGS_INCLUDENODE_H
