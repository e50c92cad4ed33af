// SPDX-License-Identifier: MIT
#include "tagsyntax.h"

#include <torvo/exception.h>
#include <torvo/parser.h>

namespace Torvo::PluginSupport {

void throwSyntaxError(const QString &message)
{
    throw Exception(SyntaxError, message);
}

NodeList parseBody(Parser *p, Node *node, const QString &endTag)
{
    NodeList body = p->parse(node, endTag);
    // Drops the token that follows the parsed body, so the tag that ended the body is not parsed
    // again by the caller.
    p->removeNextToken();
    return body;
}

} // namespace Torvo::PluginSupport
