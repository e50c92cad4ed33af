// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_TAGARGUMENTS_H
#define TORVO_PLUGINSUPPORT_TAGARGUMENTS_H

#include <QtCore/qlist.h>
#include <QtCore/qstringlist.h>

#include <utility>

namespace Torvo::PluginSupport {

/// A name and the text of the expression assigned to it.
using Assignment = std::pair<QString, QString>;

/*
 * Takes assignments from the front of the words of a tag, as long as they
 * have one form:
 *   name=value name=value ...
 *   value as name and value as name ...
 * The form is set by the first word; the first word that does not fit ends
 * the assignments and stays in words.
 */
[[nodiscard]] QList<Assignment> takeAssignments(QStringList &words);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_TAGARGUMENTS_H
