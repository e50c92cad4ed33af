// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_RENDERING_H
#define TORVO_PLUGINSUPPORT_RENDERING_H

#include <QtCore/qstring.h>

#include <functional>

namespace Torvo {
class Context;
class NodeList;
class OutputStream;
} // namespace Torvo

namespace Torvo::PluginSupport {

/*
 * What write puts into a stream, as a string: write is given a clone of
 * stream that writes into the string, so that the text is escaped as
 * stream escapes.
 */
[[nodiscard]] QString writtenText(const OutputStream *stream,
                                  const std::function<void(OutputStream *)> &write);

/// What nodes render, as a string escaped as stream escapes.
[[nodiscard]] QString renderToString(const NodeList &nodes, const OutputStream *stream, Context *c);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_RENDERING_H
