// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_YAMLCONTEXT_H
#define TORVO_TOOL_YAMLCONTEXT_H

#include "contextfile.h"
#include "jsoncontext.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qvariant.h>

namespace TorvoTool {

/*
 * Parses a context file in YAML: a mapping whose keys become the
 * variables. Values become what the same data in JSON would (see
 * jsonToVariant); plain scalars are read by YAML's core schema:
 *
 *     ~, null, empty          a null value, std::nullptr_t (renders as nothing)
 *     true, false             bool (also True, TRUE, False, FALSE)
 *     42, -7, 0x2a, 0o52      int, or long long when it does not fit an int
 *     3.5, 1e3, .inf, .nan    double
 *     anything else           QString, as do quoted scalars
 *
 * Aliases repeat what they stand for: the document is refused when its
 * values, aliases expanded, number more than a million, nest deeper than
 * 500 levels, or hold more than maxBytes bytes of text (keys included),
 * before any of them is built.
 *
 * On failure returns false and fills error with the line and column (from
 * 1, columns in characters) of the fault.
 */
[[nodiscard]] bool parseYamlContext(const QByteArray &yaml, QVariantHash *variables,
                                    JsonError *error, qsizetype maxBytes = maxInputBytes);

} // namespace TorvoTool

#endif // TORVO_TOOL_YAMLCONTEXT_H
