// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_TEXT_H
#define TORVO_PLUGINSUPPORT_TEXT_H

#include <QtCore/qstringlist.h>

namespace Torvo::PluginSupport {

/// The characters of a text by code point: a surrogate pair stays one item.
QStringList characters(const QString &text);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_TEXT_H
