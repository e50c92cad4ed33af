// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_OUTPUTFILE_H
#define TORVO_TOOL_OUTPUTFILE_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

namespace TorvoTool {

/// What writeOutputFile() may write to besides regular files.
enum class OutputFiles {
    AnyFile, ///< also FIFOs, devices and the standard streams (torvo render -o)
    RegularOnly ///< nothing else: the files of a tree
};

/*
 * Writes data to the file at path:
 *
 *   a regular file, or none yet   atomically: into a new file beside it,
 *                                 renamed over it once complete (through a
 *                                 symbolic link, the file it points to);
 *                                 a file replaced keeps its owner, group and
 *                                 mode, and one without write permission
 *                                 (no write bit, even for root) is refused
 *   /dev/stdout, /dev/stderr      the tool's own stream (AnyFile only)
 *   a FIFO, a device, a socket    directly, as it is (AnyFile only)
 *
 * Throws ToolError naming the file and the system's reason on failure.
 */
void writeOutputFile(const QString &path, const QByteArray &data,
                     OutputFiles allowed = OutputFiles::AnyFile);

/// Writes data to standard output; throws ToolError on failure.
void writeStandardOutput(const QByteArray &data);

} // namespace TorvoTool

#endif // TORVO_TOOL_OUTPUTFILE_H
