// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_PARALLELFILES_H
#define TORVO_TOOL_PARALLELFILES_H

#include "toolerror.h"

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <functional>

namespace TorvoTool {

/// What became of one file of a tree.
struct FileOutcome
{
    enum Kind { Rendered, Copied, Failed };

    Kind kind = Failed;
    ExitStatus status = Success;
    QString report; ///< what to print on standard error, whole; empty for nothing
};

/*
 * Runs work for each of the files (by index) on up to jobs threads at once.
 * The reports are printed on standard error whole and in the order of the
 * files, whatever order the threads finish them in. While the files run, a
 * terminal on standard error shows a progress line: the files done of all,
 * and the file last started. Returns the outcomes in the order of the
 * files. work must be safe to call from several threads at once.
 */
[[nodiscard]] QList<FileOutcome> runFiles(const QStringList &files, int jobs,
                                          const std::function<FileOutcome(qsizetype)> &work);

} // namespace TorvoTool

#endif // TORVO_TOOL_PARALLELFILES_H
