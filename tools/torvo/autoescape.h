// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_AUTOESCAPE_H
#define TORVO_TOOL_AUTOESCAPE_H

#include <QtCore/qstring.h>

#include <optional>

namespace TorvoTool {

/// --autoescape: whether values are escaped for HTML.
enum class AutoescapeMode {
    Auto, ///< by the name of the template rendered
    On,
    Off
};

/// The mode an --autoescape argument names ("auto", "on", "off"); none for
/// anything else.
[[nodiscard]] std::optional<AutoescapeMode> autoescapeModeOf(const QString &argument);

/*
 * Whether a render of the template file at path ("-" for standard input)
 * escapes its values; templates it includes or extends follow it. In Auto
 * mode escaping is on for markup (names ending in .html, .htm, .xhtml, .xml
 * or .svg, also in front of a template suffix such as .in, .tpl or .j2)
 * and for standard input, and off for every other name.
 */
[[nodiscard]] bool autoescapes(AutoescapeMode mode, const QString &path);

} // namespace TorvoTool

#endif // TORVO_TOOL_AUTOESCAPE_H
