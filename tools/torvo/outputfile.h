// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_OUTPUTFILE_H
#define TORVO_TOOL_OUTPUTFILE_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

namespace TorvoTool {

/*
 * Writes data to the file at path:
 *
 *   a regular file, or none yet   atomically: into a new file beside it,
 *                                 renamed over it once complete (through a
 *                                 symbolic link, the file it points to)
 *   /dev/stdout, /dev/stderr      the tool's own stream
 *   a FIFO, a device, a socket    directly, as it is
 *
 * Throws ToolError naming the file and the system's reason on failure.
 */
void writeOutputFile(const QString &path, const QByteArray &data);

/// Writes data to standard output; throws ToolError on failure.
void writeStandardOutput(const QByteArray &data);

} // namespace TorvoTool

#endif // TORVO_TOOL_OUTPUTFILE_H
