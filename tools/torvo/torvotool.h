// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_TORVOTOOL_H
#define TORVO_TOOL_TORVOTOOL_H

#include "toolerror.h"

#include <QtCore/qstringlist.h>

namespace TorvoTool {

/*
 * Runs the command the arguments (the program name first) ask for, writes
 * its errors to standard error and returns the exit status. A template
 * error is reported as a compiler reports one (see templateErrorReport());
 * other errors are one line each, "torvo: FILE:LINE:COL: message" for a
 * context file, "torvo: FILE: message" for a file and "torvo: message"
 * otherwise.
 */
[[nodiscard]] ExitStatus run(const QStringList &arguments);

} // namespace TorvoTool

#endif // TORVO_TOOL_TORVOTOOL_H
