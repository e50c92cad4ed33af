// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_DIAGNOSTIC_H
#define TORVO_TOOL_DIAGNOSTIC_H

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

#include <functional>

namespace Torvo {
class TemplateImpl;
}

namespace TorvoTool {

/// A template's file as the user names it, and its text (null when unreadable).
struct TemplateFile
{
    QString path;
    QString text;
};

/// Finds the file of a template by the template's name.
using TemplateFiles = std::function<TemplateFile(const QString &templateName)>;

/// A place in a template file: line and column from 1, 0 when not known.
struct FilePosition
{
    QString file;
    int line = 0;
    int column = 0;
};

/// One template on the way to an error: the tag there and how it led on,
/// "included from" or "extended by".
struct TraceStep
{
    FilePosition at;
    QString note;
};

/*
 * What is wrong with a template, located as data: where, the description
 * without the place, whether it stops a render, and the tags that led
 * there from the template given, innermost first.
 */
struct Diagnostic
{
    enum Severity {
        Error, ///< the render fails
        Warning ///< the render goes on
    };

    FilePosition at;
    QString message;
    Severity severity = Error;
    QList<TraceStep> trace;
    QString sourceLine; ///< the line at the error, null when unknown
};

/// The diagnostic of a failed template (see templateErrorReport()).
[[nodiscard]] Diagnostic templateDiagnostic(const Torvo::TemplateImpl &failed,
                                            const TemplateFiles &files);

/// A diagnostic at a place of a file whose text is known.
[[nodiscard]] Diagnostic diagnosticAt(const TemplateFile &file, int line, int column,
                                      const QString &message);

/// "FILE:LINE:COL", or "FILE" where the line is not known.
[[nodiscard]] QString positionText(const FilePosition &at);

/*
 * The mark to show under sourceLine: a caret under column (from 1) and
 * tildes under the rest of the construct that starts there, up to its
 * closing delimiter. Tabs in front of it stay tabs, so that the mark lines
 * up with the source as a terminal or a <pre> shows it.
 */
[[nodiscard]] QString caretMark(const QString &sourceLine, int column);

/// A diagnostic in the form templateErrorReport() shows.
[[nodiscard]] QString diagnosticReport(const Diagnostic &diagnostic);

/*
 * Diagnostics as one JSON array, for editors and CI: each an object with
 * "file", "line" and "column" (from 1, columns in UTF-16 units; null when
 * unknown), "message", "severity" ("error" or "warning") and "trace", a
 * list of {"file", "line", "column", "note"}.
 */
[[nodiscard]] QByteArray diagnosticsJson(const QList<Diagnostic> &diagnostics);

/*
 * The error of a failed template as a compiler reports one, built from the
 * template's error location, trace and description, each line ending in a
 * newline:
 *
 *     torvo: page.html:3:5: Invalid block tag: 'bogus'. Did you forget ...
 *         3 |     {% bogus %}
 *           |     ^~~~~~~~~~~
 *     torvo: page.html:3:5: note: included from base.html:10:3
 *
 * The caret marks the construct that failed, up to its closing delimiter;
 * the source lines are left out when the file cannot be read. Each tag
 * that led to the failing template through an include or an extends adds
 * a note. An error whose line is not known is "torvo: FILE: message".
 */
[[nodiscard]] QString templateErrorReport(const Torvo::TemplateImpl &failed,
                                          const TemplateFiles &files);

} // namespace TorvoTool

#endif // TORVO_TOOL_DIAGNOSTIC_H
