// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_CONTEXTFILE_H
#define TORVO_TOOL_CONTEXTFILE_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

namespace TorvoTool {

/*
 * The most bytes the tool reads from one file or stream (a template, a
 * context file, standard input), and the most text, in bytes, that the
 * values of a YAML context may expand to through its aliases.
 */
constexpr qsizetype maxInputBytes = qsizetype(256) * 1024 * 1024;

/// How the format of a context file is known.
enum class ContextFormat {
    ByName, ///< YAML when the name ends in .yaml or .yml (any case), JSON otherwise
    Detected ///< from the text, for standard input: JSON or YAML
};

/*
 * The variables of a context file. Throws ToolError (UsageFailed) as
 * «NAME:LINE:COLUMN: message» when the text does not parse.
 */
[[nodiscard]] QVariantHash readContextFile(const QString &name, const QByteArray &data,
                                           ContextFormat format = ContextFormat::ByName);

} // namespace TorvoTool

#endif // TORVO_TOOL_CONTEXTFILE_H
