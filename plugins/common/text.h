// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_TEXT_H
#define TORVO_PLUGINSUPPORT_TEXT_H

#include <QtCore/qstringlist.h>

namespace Torvo::PluginSupport {

/*
 * The longest text that a filter or tag builds in one piece. A width or
 * size asking for more (center:"9223372036854775807") cannot be allocated
 * and leaves the input as it is; below it, the render's output limit
 * decides before the text is built.
 */
constexpr qsizetype MaxTextSize = 0x7fffffff;

/// The characters of a text by code point: a surrogate pair stays one item.
QStringList characters(const QString &text);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_TEXT_H
