// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_LOCALEOF_H
#define TORVO_PLUGINSUPPORT_LOCALEOF_H

#include <QtCore/qlocale.h>

#include <optional>

namespace Torvo {
class Context;
}

namespace Torvo::PluginSupport {

/*
 * The locale that c's localizer has current, for the filters and tags that
 * write numbers and names as that locale does; none when c is null or its
 * localizer has no locale (it formats without one).
 */
[[nodiscard]] std::optional<QLocale> localeOf(const Context *c);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_LOCALEOF_H
