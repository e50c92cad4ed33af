// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_WRITTENTEXT_H
#define TORVO_PLUGINSUPPORT_WRITTENTEXT_H

#include <QtCore/qstring.h>

#include <functional>

namespace Torvo {
class Context;
class NodeList;
class OutputStream;
} // namespace Torvo

namespace Torvo::PluginSupport {

/// What write() writes into a stream of the same kind as stream (escaping
/// as it does), as text.
[[nodiscard]] QString writtenText(const OutputStream *stream,
                                  const std::function<void(OutputStream *)> &write);

/// What nodes render, as text escaped as stream escapes.
[[nodiscard]] QString renderToString(const NodeList &nodes, const OutputStream *stream,
                                     Context *c);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_WRITTENTEXT_H
