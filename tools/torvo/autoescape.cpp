// SPDX-License-Identifier: MIT
#include "autoescape.h"

#include "commandline.h"

#include <QtCore/qfileinfo.h>
#include <QtCore/qstringlist.h>

namespace TorvoTool {

namespace {

/// Suffixes that mark a file as markup, whose values need escaping.
bool isMarkupSuffix(const QString &suffix)
{
    static const QStringList markup{QStringLiteral("html"), QStringLiteral("htm"),
                                    QStringLiteral("xhtml"), QStringLiteral("xml"),
                                    QStringLiteral("svg")};
    return markup.contains(suffix, Qt::CaseInsensitive);
}

/// Suffixes that say a file is a template of whatever the suffix before
/// them names: page.html.j2 is HTML.
bool isTemplateSuffix(const QString &suffix)
{
    static const QStringList templates{
            QStringLiteral("in"),     QStringLiteral("tpl"),      QStringLiteral("tmpl"),
            QStringLiteral("j2"),     QStringLiteral("jinja"),    QStringLiteral("jinja2"),
            QStringLiteral("django"), QStringLiteral("template"), QStringLiteral("torvo")};
    return templates.contains(suffix, Qt::CaseInsensitive);
}

} // namespace

std::optional<AutoescapeMode> autoescapeModeOf(const QString &argument)
{
    if (argument == QLatin1String("auto"))
        return AutoescapeMode::Auto;
    if (argument == QLatin1String("on"))
        return AutoescapeMode::On;
    if (argument == QLatin1String("off"))
        return AutoescapeMode::Off;
    return std::nullopt;
}

bool autoescapes(AutoescapeMode mode, const QString &path)
{
    if (mode != AutoescapeMode::Auto)
        return mode == AutoescapeMode::On;
    if (path == standardStreamName())
        return true;
    QStringList parts = QFileInfo(path).fileName().split(QLatin1Char('.'));
    if (parts.size() > 2 && isTemplateSuffix(parts.constLast()))
        parts.removeLast();
    return parts.size() > 1 && isMarkupSuffix(parts.constLast());
}

} // namespace TorvoTool
