// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_NUMBERS_H
#define TORVO_PLUGINSUPPORT_NUMBERS_H

#include <QtCore/qvariant.h>

namespace Torvo::PluginSupport {

/// A bool, an integer or a floating-point value: what Python takes for a
/// number (bool counts as one there).
[[nodiscard]] bool isNumber(const QVariant &value);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_NUMBERS_H
