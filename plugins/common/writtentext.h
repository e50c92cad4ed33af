// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_WRITTENTEXT_H
#define TORVO_PLUGINSUPPORT_WRITTENTEXT_H

#include <QtCore/qstring.h>

#include <functional>

namespace Torvo {
class OutputStream;
} // namespace Torvo

namespace Torvo::PluginSupport {

/// What write() writes into a stream of the same kind as stream (escaping
/// as it does), as text.
[[nodiscard]] QString writtenText(const OutputStream *stream,
                                  const std::function<void(OutputStream *)> &write);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_WRITTENTEXT_H
