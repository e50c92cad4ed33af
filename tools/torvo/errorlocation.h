// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_ERRORLOCATION_H
#define TORVO_TOOL_ERRORLOCATION_H

#include <QtCore/qstring.h>

namespace TorvoTool {

/// A template error message taken apart into where and what.
struct TemplateErrorLocation
{
    QString templateName; ///< empty when the message names no template
    int line = 0; ///< counted from 1; 0 when the message gives no line
    QString message; ///< the message without its location
};

/*
 * Finds the place a template error message points at.
 *
 * The parser decorates the errors of expressions and tags as
 * "<message>, line N, <template name>" with the lexer's line N counted from
 * 0, and every enclosing block tag adds one more such decoration:
 *
 *     Unknown filter: nosuch, line 4, page.html, line 1, page.html
 *
 * The first decoration is the innermost, the place of the fault itself; it
 * gives the template and the line (N + 1, as editors count), and the message
 * is the text before it. The outer decorations only repeat enclosing tags
 * and are dropped.
 *
 * An unknown tag is reported as "Invalid block tag on line N: ..." without
 * a template name: its line comes from there, " on line N" leaves the
 * message, and the template is the one of the first decoration, if any.
 *
 * Errors of a template B that a template A extends or includes reach A with
 * a prefix, "Template A cannot extend B: <message>, line N, B", so the first
 * decoration still names the template at fault. Where such a message has no
 * decoration, the template at fault is the innermost B of these prefixes, or
 * its A when B was not found at all ("Template A cannot extend B: Template
 * not found, B").
 *
 * Messages without either form keep no line (errors raised while rendering).
 */
[[nodiscard]] TemplateErrorLocation locateTemplateError(const QString &errorString);

} // namespace TorvoTool

#endif // TORVO_TOOL_ERRORLOCATION_H
