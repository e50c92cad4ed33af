// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_TAGSYNTAX_H
#define TORVO_PLUGINSUPPORT_TAGSYNTAX_H

#include <torvo/node.h>

#include <QtCore/qstring.h>

namespace Torvo {
class Parser;
}

namespace Torvo::PluginSupport {

/// Throws Exception with SyntaxError: what a tag reports for arguments it
/// cannot use.
[[noreturn]] void throwSyntaxError(const QString &message);

/// Parses the body of node's tag up to endTag and drops the end tag.
[[nodiscard]] NodeList parseBody(Parser *p, Node *node, const QString &endTag);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_TAGSYNTAX_H
