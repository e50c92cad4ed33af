// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_TOOLERROR_H
#define TORVO_TOOL_TOOLERROR_H

#include <QtCore/qstring.h>

namespace TorvoTool {

/// The exit status of the tool.
enum ExitStatus {
    Success = 0,
    TemplateFailed = 1, ///< a template did not compile or render
    UsageFailed = 2 ///< bad arguments, unreadable files, invalid JSON, failed writes
};

/*
 * A failure that ends the command: the message (one line, without the
 * "torvo: " prefix) and the status to exit with.
 */
struct ToolError
{
    ExitStatus status;
    QString message;
};

/// "FILE: message", the form of errors that concern a whole file.
inline ToolError fileError(const QString &file, const QString &message)
{
    return {UsageFailed, file + QLatin1String(": ") + message};
}

} // namespace TorvoTool

#endif // TORVO_TOOL_TOOLERROR_H
