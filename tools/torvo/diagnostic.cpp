// SPDX-License-Identifier: MIT
#include "diagnostic.h"

#include <torvo/parser.h>
#include <torvo/sourcelocation.h>
#include <torvo/template.h>

#include <QtCore/qstringlist.h>

namespace TorvoTool {

namespace {

/// Line line (from 1) of text, without its line break; null when there is none.
QString lineOf(const QString &text, int line)
{
    if (text.isNull() || line < 1)
        return {};
    qsizetype start = 0;
    for (int i = 1; i < line; ++i) {
        start = text.indexOf(QLatin1Char('\n'), start);
        if (start < 0)
            return {};
        ++start;
    }
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    if (end > start && text.at(end - 1) == QLatin1Char('\r'))
        --end;
    return text.mid(start, end - start);
}

/*
 * How many units the construct at start of line takes: up to its closing
 * delimiter ("}}", "%}" or "#}" after the opening "{{", "{%" or "{#"), as
 * the lexer closes it; one unit when no construct starts there.
 */
qsizetype constructLength(const QString &line, qsizetype start)
{
    static const QString openings = QStringLiteral("{%#");
    if (line.mid(start, 1) != QLatin1String("{") || start + 1 >= line.size())
        return 1;
    const QChar second = line.at(start + 1);
    if (!openings.contains(second))
        return 1;
    const QString closing = (second == QLatin1Char('{') ? QChar(u'}') : second) + QStringLiteral("}");
    const qsizetype end = line.indexOf(closing, start + 2);
    return end < 0 ? 1 : end + 2 - start;
}

/// The number of characters a run of UTF-16 units shows as: pairs count once.
qsizetype characterCount(QStringView units)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (!(units.at(i).isLowSurrogate() && i > 0 && units.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

/*
 * The source line and a caret under the construct at column, behind a
 * gutter that holds the line number: tabs in front of the construct stay
 * tabs, so that the caret lines up with the source as a terminal shows it.
 */
QString quote(const QString &sourceLine, const Torvo::SourceLocation &at)
{
    const QString number = QString::number(at.line).rightJustified(5);
    const qsizetype start = qMin<qsizetype>(at.column - 1, sourceLine.size());
    QString indent;
    const QStringView before = QStringView(sourceLine).left(start);
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i).isLowSurrogate() && i > 0 && before.at(i - 1).isHighSurrogate())
            continue;
        indent += before.at(i) == QLatin1Char('\t') ? QLatin1Char('\t') : QLatin1Char(' ');
    }
    const qsizetype length = characterCount(
            QStringView(sourceLine).mid(start, constructLength(sourceLine, start)));
    return number + QLatin1String(" | ") + sourceLine + QLatin1Char('\n')
            + QString(number.size(), QLatin1Char(' ')) + QLatin1String(" | ") + indent
            + QLatin1Char('^') + QString(qMax<qsizetype>(length - 1, 0), QLatin1Char('~'))
            + QLatin1Char('\n');
}

/// "FILE:LINE:COL", or "FILE" where the line is not known.
QString position(const Torvo::SourceLocation &at, const QString &path)
{
    if (at.line < 1)
        return path;
    return QStringLiteral("%1:%2:%3")
            .arg(path, QString::number(at.line), QString::number(qMax(at.column, 1)));
}

/*
 * How the template of one trace entry was reached from the next one: the
 * tag at that place is an include or an extends.
 */
QString noteVerb(const QString &sourceLine, int column)
{
    const QStringView tag = QStringView(sourceLine).mid(qMax(column - 1, 0));
    if (!tag.startsWith(QLatin1String("{%")))
        return QStringLiteral("rendered from");
    QStringView content = tag.mid(2);
    content = content.left(content.indexOf(QLatin1String("%}"))).trimmed();
    const QString name = Torvo::Parser::tagName(content.toString());
    if (name == QLatin1String("include"))
        return QStringLiteral("included from");
    if (name == QLatin1String("extends"))
        return QStringLiteral("extended by");
    return QStringLiteral("rendered from");
}

} // namespace

QString templateErrorReport(const Torvo::TemplateImpl &failed, const TemplateFiles &files)
{
    const QList<Torvo::SourceLocation> trace = failed.errorTrace();
    const Torvo::SourceLocation at = trace.value(0);
    const TemplateFile file = files(at.templateName);
    const QString where = position(at, file.path);

    QString report = QStringLiteral("torvo: %1: %2\n").arg(where, failed.errorDescription());
    const QString sourceLine = lineOf(file.text, at.line);
    if (!sourceLine.isNull())
        report += quote(sourceLine, at);
    for (qsizetype i = 1; i < trace.size(); ++i) {
        const Torvo::SourceLocation &from = trace.at(i);
        const TemplateFile fromFile = files(from.templateName);
        report += QStringLiteral("torvo: %1: note: %2 %3\n")
                          .arg(where, noteVerb(lineOf(fromFile.text, from.line), from.column),
                               position(from, fromFile.path));
    }
    return report;
}

} // namespace TorvoTool
