// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_DEFINITIONS_H
#define TORVO_TOOL_DEFINITIONS_H

#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <utility>

namespace TorvoTool {

/// A variable set on the command line: its name and value.
using Definition = std::pair<QString, QVariant>;

/*
 * Reads the argument of -D:
 *
 *     NAME=VALUE     the string VALUE (which may be empty or hold '=')
 *     NAME:=JSON     the JSON value, as a context file gives it: -D n:=5,
 *                    -D tags:='["a","b"]', -D on:=true
 *
 * NAME must be a name a template can read: a letter, then letters, digits
 * and underscores; «a.b» would make a variable of that very name, which
 * no template can reach. Throws ToolError (UsageFailed) with the reason,
 * without pointing to help.
 */
[[nodiscard]] Definition parseDefinition(const QString &argument);

/// The process environment as one hash, for env.NAME.
[[nodiscard]] QVariantHash environmentVariables();

} // namespace TorvoTool

#endif // TORVO_TOOL_DEFINITIONS_H
