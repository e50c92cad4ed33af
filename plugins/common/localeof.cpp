// SPDX-License-Identifier: MIT
#include "localeof.h"

#include <torvo/abstractlocalizer.h>
#include <torvo/context.h>

namespace Torvo::PluginSupport {

std::optional<QLocale> localeOf(const Context *c)
{
    // A null context, or a localizer whose current locale name is empty, gives no locale, and
    // callers then format without one.
    const QString name = c ? c->localizer()->currentLocale() : QString();
    if (name.isEmpty())
        return std::nullopt;
    return QLocale(name);
}

} // namespace Torvo::PluginSupport
