// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_ERRORPAGE_H
#define TORVO_TOOL_ERRORPAGE_H

#include "diagnostic.h"

#include <QtCore/qstringlist.h>

namespace TorvoTool {

/*
 * The HTML page torvo serve shows for a template that failed, in the manner
 * of Django's debug page: the message and its place (FILE:LINE:COL), the
 * source lines around it with the line marked and a caret under the
 * construct, one such excerpt for each template on the way there (the
 * tags that included or extended it), and the names in the context. The
 * files are read for the excerpts; an excerpt is left out when its file
 * cannot be read. Everything taken from the templates, the context and the
 * message is escaped; extraHead (the live-reload script) goes in as it is.
 */
[[nodiscard]] QString errorPage(const Diagnostic &diagnostic, const QStringList &contextNames,
                                const QString &extraHead);

} // namespace TorvoTool

#endif // TORVO_TOOL_ERRORPAGE_H
