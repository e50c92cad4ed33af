// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_DIAGNOSTIC_H
#define TORVO_TOOL_DIAGNOSTIC_H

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
