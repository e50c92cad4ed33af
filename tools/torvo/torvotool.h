// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_TORVOTOOL_H
#define TORVO_TOOL_TORVOTOOL_H

#include "toolerror.h"

#include <QtCore/qstringlist.h>

namespace TorvoTool {

/*
 * Runs the command the arguments (the program name first) ask for, writes
 * its errors to standard error, one line each as "torvo: FILE:LINE: message"
 * where a line is known, "torvo: FILE: message" where only the file is, and
 * "torvo: message" otherwise, and returns the exit status.
 */
[[nodiscard]] ExitStatus run(const QStringList &arguments);

} // namespace TorvoTool

#endif // TORVO_TOOL_TORVOTOOL_H
