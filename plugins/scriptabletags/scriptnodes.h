// SPDX-License-Identifier: MIT
#ifndef TORVO_SCRIPTABLETAGS_SCRIPTNODES_H
#define TORVO_SCRIPTABLETAGS_SCRIPTNODES_H

#include "scriptlibrary.h"

#include <torvo/abstractnodefactory.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/node.h>

#include <memory>

namespace ScriptableTags {

using LibraryPointer = std::shared_ptr<const ScriptLibrary>;

/// {{ value|name:argument }}: the script's function gets (input, argument, autoescape).
class ScriptFilter : public Torvo::Filter
{
public:
    ScriptFilter(LibraryPointer library, const Definition &definition);

    [[nodiscard]] QVariant apply(const QVariant &input, const QVariant &argument,
                                 bool autoescape) const override;
    [[nodiscard]] bool isSafe() const override { return m_isSafe; }

private:
    LibraryPointer m_library;
    QString m_name;
    bool m_isSafe;
};

/*
 * {% name argument... %} and, for a block tag, its body up to the closing
 * tag. The arguments are filter expressions, resolved when the tag renders
 * and passed in order (after the body function of a block tag). The
 * function's result is written as {{ }} writes a value.
 */
class ScriptTagNode : public Torvo::Node
{
    Q_OBJECT
public:
    ScriptTagNode(LibraryPointer library, const Definition &definition,
                  const QList<Torvo::FilterExpression> &arguments);

    void setBody(const Torvo::NodeList &body) { m_body = body; }
    void render(Torvo::OutputStream *stream, Torvo::Context *c) const override;

private:
    [[nodiscard]] QString renderBody(const Torvo::OutputStream *stream, Torvo::Context *c) const;

    LibraryPointer m_library;
    Definition m_definition;
    QList<Torvo::FilterExpression> m_arguments;
    Torvo::NodeList m_body;
};

class ScriptTagFactory : public Torvo::AbstractNodeFactory
{
    Q_OBJECT
public:
    ScriptTagFactory(LibraryPointer library, const Definition &definition);

    [[nodiscard]] Torvo::Node *getNode(const QString &tagContent, Torvo::Parser *p) const override;

private:
    LibraryPointer m_library;
    Definition m_definition;
};

} // namespace ScriptableTags

#endif // TORVO_SCRIPTABLETAGS_SCRIPTNODES_H
