// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_EXTRACT_H
#define TORVO_TOOL_EXTRACT_H

#include "toolerror.h"

#include <torvo/tokenizer.h>

#include <QtCore/qstringlist.h>

#include <functional>

namespace TorvoTool {

struct ExtractOptions
{
    QStringList paths; ///< template files and directories
    QString outputPath; ///< the .ts file; empty or "-" for standard output
    QString locale; ///< the language of the .ts file; empty to keep the file's
    Torvo::Trimming trimming = Torvo::Trimming::None; ///< as the engine's settings
};

/*
 * torvo extract: writes the translatable strings of the templates (files,
 * and every file below a directory but hidden ones, .ts and .qm files and
 * files with NUL bytes) to a Qt Linguist .ts file in the translation
 * context the localizers use, with the template's context as
 * disambiguation and file and line locations relative to the .ts file. An
 * existing output file is updated as lupdate updates one: translations
 * stay, and strings no longer found are marked vanished or obsolete.
 *
 * The .ts text goes to write (with the output path), problems to report
 * as one line each ("FILE:LINE: message"); both throw ToolError. A
 * malformed tag is an error of its template: extraction goes on with the
 * rest, writes what it found and returns TemplateFailed. A path that
 * cannot be read, or an existing .ts file that is not one, writes nothing
 * (that would mark every string of the missing files vanished) and
 * returns UsageFailed.
 */
[[nodiscard]] ExitStatus
extract(const ExtractOptions &options, const std::function<void(const QString &)> &report,
        const std::function<void(const QString &, const QString &)> &write);

} // namespace TorvoTool

#endif // TORVO_TOOL_EXTRACT_H
