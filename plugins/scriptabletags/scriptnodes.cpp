// SPDX-License-Identifier: MIT
#include "scriptnodes.h"

#include <writtentext.h>

#include <torvo/outputstream.h>
#include <torvo/parser.h>

namespace ScriptableTags {

ScriptFilter::ScriptFilter(LibraryPointer library, const Definition &definition)
    : m_library(std::move(library))
    , m_name(definition.name)
    , m_isSafe(definition.isSafe)
{
}

QVariant ScriptFilter::apply(const QVariant &input, const QVariant &argument, bool autoescape) const
{
    // Library.escape in the script reaches this through the runtime's innermost frame; a filter
    // has no stream, so the filter's own escaping is used.
    const ScriptRuntime::Escape escape = [this](const QString &text) {
        return QString(this->escape(text).nested());
    };
    // The context in the Callee lets the runtime shorten the call's time limit to what the render
    // has left; the script function gets input, argument and autoescape in that order.
    return m_library->call({Definition::Filter, m_name, context()}, {input, argument, autoescape},
                           escape);
}

ScriptTagNode::ScriptTagNode(LibraryPointer library, const Definition &definition,
                             const QList<Torvo::FilterExpression> &arguments)
    : m_library(std::move(library))
    , m_definition(definition)
    , m_arguments(arguments)
{
}

void ScriptTagNode::render(Torvo::OutputStream *stream, Torvo::Context *c) const
{
    QVariantList arguments;
    arguments.reserve(m_arguments.size());
    // Arguments are resolved at each render against its context, so repeated renders see current
    // values.
    for (const Torvo::FilterExpression &argument : m_arguments)
        arguments.append(argument.resolve(c));

    const Callee callee{m_definition.kind, m_definition.name, c};
    const ScriptRuntime::Escape escape = [stream](const QString &text) {
        return stream->escape(text);
    };
    // Only a block tag passes this, and the script then gets a body function before its other
    // arguments.
    const ScriptRuntime::RenderBody body = [this, stream, c] { return renderBody(stream, c); };
    const QVariant result = m_library->call(
            callee, arguments, escape,
            m_definition.kind == Definition::BlockTag ? &body : nullptr);
    streamValueInContext(stream, result, c);
}

// The body as the stream would write it: values escaped, template text not.
QString ScriptTagNode::renderBody(const Torvo::OutputStream *stream, Torvo::Context *c) const
{
    // A script that renders its body again and again loops as a for tag
    // does, against the same budget.
    c->countLoopPass();
    // Values in the body go through the stream's escaping, and template text does not.
    return Torvo::PluginSupport::renderToString(m_body, stream, c);
}

ScriptTagFactory::ScriptTagFactory(LibraryPointer library, const Definition &definition)
    : m_library(std::move(library))
    , m_definition(definition)
{
}

Torvo::Node *ScriptTagFactory::getNode(const QString &tagContent, Torvo::Parser *p) const
{
    // The first word of the tag content is the tag's name, so mid(1) keeps only the arguments.
    const QList<Torvo::FilterExpression> arguments =
            getFilterExpressionList(smartSplit(tagContent).mid(1), p);
    // The unique_ptr frees the node if parsing its body throws.
    auto node = std::make_unique<ScriptTagNode>(m_library, m_definition, arguments);
    if (m_definition.kind == Definition::BlockTag) {
        node->setBody(p->parse(node.get(), m_definition.endTag));
        // Drops the closing tag's token, so the parser does not meet it as a tag of its own.
        p->removeNextToken();
    }
    return node.release();
}

} // namespace ScriptableTags
