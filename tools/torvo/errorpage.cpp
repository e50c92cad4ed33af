// SPDX-License-Identifier: MIT
#include "errorpage.h"

#include <QtCore/qfile.h>

namespace TorvoTool {

namespace {

// The lines shown before and after the one at fault.
constexpr int contextLines = 5;

// These rules style the markup the functions below emit: the excerpt tables, the highlighted
// "error" row, the coloured "caret" row, and the "summary" and "context" sections.
const char style[] = R"(
html * { padding: 0; margin: 0; }
body * { padding: 10px 20px; }
body * * { padding: 0; }
body { font: small sans-serif; background: #fff; color: #000; }
body > div { border-bottom: 1px solid #ddd; }
h1 { font-weight: normal; }
h1 span { font-size: 60%; color: #666; }
h2 { margin-bottom: .8em; }
h3 { margin: 1em 0 .5em 0; font-weight: normal; }
code, pre { font-size: 100%; }
table { border: 1px solid #ccc; border-collapse: collapse; width: 100%; background: white; }
tbody td, tbody th { vertical-align: top; padding: 2px 3px; }
table.source th { width: 4em; text-align: right; color: #666; padding-right: .5em; font-weight: normal; }
table.source td { font-family: monospace; white-space: pre; border-bottom: 1px solid #eee; }
table.source tr.error td, table.source tr.error th { background: #ffc; }
table.source tr.caret td { color: #cc3300; font-weight: bold; border-bottom: 1px solid #eee; }
#summary { background: #ffc; }
#summary h2 { font-weight: normal; color: #666; }
div.excerpt { background: #f6f6f6; }
#context { background: #eee; }
#context ul { list-style: none; font-family: monospace; }
)";

/// Text for HTML: markup characters and quotes escaped.
QString html(const QString &text)
{
    // Qt escapes '<', '>', '&' and the double quote.
    return text.toHtmlEscaped();
}

/// The lines of a file; empty when it cannot be read.
QStringList linesOf(const QString &path)
{
    // An unreadable file yields no lines, which excerpt() treats as a line out of range and so
    // shows the heading only.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // CRLF is folded to LF so no line keeps a '\r'. A final newline is dropped so split() adds no
    // empty last line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

/// The source around a place, the place's line marked and a caret under it.
QString excerpt(const FilePosition &at, const QString &heading)
{
    // The file is read again from disk by path for each excerpt, so each trace step shows its own
    // file.
    const QStringList lines = linesOf(at.file);
    QString section = QStringLiteral("<div class=\"excerpt\">\n<h3>%1 <code>%2</code></h3>\n")
                              .arg(html(heading), html(positionText(at)));
    // Without a known line inside the file, only the heading and position are shown.
    if (at.line < 1 || at.line > lines.size())
        return section + QStringLiteral("</div>\n");
    section += QStringLiteral("<table class=\"source\">\n");
    const int first = qMax(1, at.line - contextLines);
    const int last = qMin(int(lines.size()), at.line + contextLines);
    for (int line = first; line <= last; ++line) {
        const QString &text = lines.at(line - 1);
        const bool marked = line == at.line;
        section += QStringLiteral("<tr%1><th>%2</th><td>%3</td></tr>\n")
                           .arg(marked ? QStringLiteral(" class=\"error\"") : QString(),
                                QString::number(line), html(text));
        // The caret row goes right under the marked line. It uses the same caretMark() as the
        // terminal report, and the table's pre white-space keeps its tabs aligned.
        if (marked)
            section += QStringLiteral("<tr class=\"caret\"><th></th><td>%1</td></tr>\n")
                               .arg(html(caretMark(text, at.column)));
    }
    return section + QStringLiteral("</table>\n</div>\n");
}

// Only the names of the context variables are listed, not their values.
QString contextSection(const QStringList &contextNames)
{
    QString section = QStringLiteral("<div id=\"context\">\n<h2>Context</h2>\n");
    if (contextNames.isEmpty())
        return section + QStringLiteral("<p>No variables.</p>\n</div>\n");
    section += QStringLiteral("<ul>\n");
    for (const QString &name : contextNames)
        section += QStringLiteral("<li>%1</li>\n").arg(html(name));
    return section + QStringLiteral("</ul>\n</div>\n");
}

} // namespace

QString errorPage(const Diagnostic &diagnostic, const QStringList &contextNames,
                  const QString &extraHead)
{
    // The title and heading escape the message, while extraHead goes into the head as given, after
    // the style. The multi-argument arg() keeps '%' markers in the message from being substituted.
    QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                  "<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                  "<style>%2</style>\n%3</head>\n<body>\n")
                           .arg(html(QStringLiteral("Template error: ") + diagnostic.message),
                                QString::fromLatin1(style), extraHead);
    page += QStringLiteral("<div id=\"summary\">\n<h1>Template error <span>torvo serve</span></h1>"
                           "\n<h2>%1</h2>\n")
                    .arg(html(diagnostic.message));
    // A context file that cannot be read names its place in the message.
    if (!diagnostic.at.file.isEmpty())
        page += QStringLiteral("<p><code>%1</code></p>\n").arg(html(positionText(diagnostic.at)));
    page += QStringLiteral("</div>\n");
    // No source excerpt is shown when the diagnostic names no file.
    if (!diagnostic.at.file.isEmpty())
        page += excerpt(diagnostic.at, QStringLiteral("In template"));
    for (const TraceStep &step : diagnostic.trace)
        page += excerpt(step.at, step.note.left(1).toUpper() + step.note.mid(1));
    // The context list always closes the page, even when it names no variables.
    page += contextSection(contextNames);
    return page + QStringLiteral("</body>\n</html>\n");
}

} // namespace TorvoTool
