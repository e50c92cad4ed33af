// SPDX-License-Identifier: MIT
#include "diagnostic.h"

#include <torvo/parser.h>
#include <torvo/sourcelocation.h>
#include <torvo/template.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstringlist.h>

namespace TorvoTool {

namespace {

/// Line line (from 1) of text, without its line break; null when there is none.
QString lineOf(const QString &text, int line)
{
    // A null result tells diagnosticReport() to leave out the quoted source. This happens for an
    // unreadable file, for a line below 1, and for a line past the end of the text.
    if (text.isNull() || line < 1)
        return {};
    qsizetype start = 0;
    // Skips line - 1 line breaks. Running out of breaks first means the line does not exist.
    for (int i = 1; i < line; ++i) {
        start = text.indexOf(QLatin1Char('\n'), start);
        if (start < 0)
            return {};
        ++start;
    }
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    // Drops the '\r' of a CRLF ending so the quoted line and the caret line match in length.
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
    // The opening "{{" closes with "}}", "{%" with "%}" and "{#" with "#}".
    static const QString openings = QStringLiteral("{%#");
    // A start at or past the end gives an empty mid(), so such a column is marked with one unit.
    if (line.mid(start, 1) != QLatin1String("{") || start + 1 >= line.size())
        return 1;
    const QChar second = line.at(start + 1);
    if (!openings.contains(second))
        return 1;
    const QString closing = (second == QLatin1Char('{') ? QChar(u'}') : second) + QStringLiteral("}");
    const qsizetype end = line.indexOf(closing, start + 2);
    // For "  {% bogus %}" at start 2, "%}" is found at 11, so the length is 11 + 2 - 2 = 11,
    // covering through the closing brace. An unclosed construct marks one unit.
    return end < 0 ? 1 : end + 2 - start;
}

/// The number of characters a run of UTF-16 units shows as: pairs count once.
qsizetype characterCount(QStringView units)
{
    // A low surrogate is skipped only when a high one precedes it, so a lone surrogate still
    // counts as one character.
    qsizetype count = 0;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (!(units.at(i).isLowSurrogate() && i > 0 && units.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

/// The source line and the caret mark under it, behind a gutter that holds
/// the line number.
QString quote(const QString &sourceLine, const FilePosition &at)
{
    const QString number = QString::number(at.line).rightJustified(5);
    return number + QLatin1String(" | ") + sourceLine + QLatin1Char('\n')
            + QString(number.size(), QLatin1Char(' ')) + QLatin1String(" | ")
            + caretMark(sourceLine, at.column) + QLatin1Char('\n');
}

/// A line or column for JSON: null when not known.
QJsonValue jsonNumber(int number)
{
    // Zero and negative values become JSON null.
    return number < 1 ? QJsonValue() : QJsonValue(number);
}

QJsonObject jsonPosition(const FilePosition &at)
{
    // The column is nulled too when the line is unknown, whatever column was stored.
    return {{QStringLiteral("file"), at.file},
            {QStringLiteral("line"), jsonNumber(at.line)},
            {QStringLiteral("column"), jsonNumber(at.line < 1 ? 0 : at.column)}};
}

/*
 * How the template of one trace entry was reached from the next one: the
 * tag at that place is an include or an extends.
 */
QString noteVerb(const QString &sourceLine, int column)
{
    // Converts the column, counted from 1, to an index; a column of 0 is treated as 1.
    const QStringView tag = QStringView(sourceLine).mid(qMax(column - 1, 0));
    if (!tag.startsWith(QLatin1String("{%")))
        return QStringLiteral("rendered from");
    QStringView content = tag.mid(2);
    content = content.left(content.indexOf(QLatin1String("%}"))).trimmed();
    // Any tag other than include or extends, or no "{%" at the column, falls back to "rendered
    // from".
    const QString name = Torvo::Parser::tagName(content.toString());
    if (name == QLatin1String("include"))
        return QStringLiteral("included from");
    if (name == QLatin1String("extends"))
        return QStringLiteral("extended by");
    return QStringLiteral("rendered from");
}

} // namespace

QString positionText(const FilePosition &at)
{
    if (at.line < 1)
        return at.file;
    return QStringLiteral("%1:%2:%3")
            .arg(at.file, QString::number(at.line), QString::number(qMax(at.column, 1)));
}

QString caretMark(const QString &sourceLine, int column)
{
    // The start is clamped to the line. A column past the end puts the caret just after the last
    // character.
    const qsizetype start = qBound(qsizetype(0), qsizetype(column - 1), sourceLine.size());
    QString indent;
    const QStringView before = QStringView(sourceLine).left(start);
    // Each character before the mark becomes one space, or a tab for a tab. A surrogate pair
    // becomes a single space, so the caret sits under the right glyph.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i).isLowSurrogate() && i > 0 && before.at(i - 1).isHighSurrogate())
            continue;
        indent += before.at(i) == QLatin1Char('\t') ? QLatin1Char('\t') : QLatin1Char(' ');
    }
    const qsizetype length = characterCount(
            QStringView(sourceLine).mid(start, constructLength(sourceLine, start)));
    // A construct of 11 characters gives "^" and ten tildes. At the end of the line the measured
    // length is 0, and qMax keeps the caret alone.
    return indent + QLatin1Char('^') + QString(qMax<qsizetype>(length - 1, 0), QLatin1Char('~'));
}

Diagnostic templateDiagnostic(const Torvo::TemplateImpl &failed, const TemplateFiles &files)
{
    // The trace is innermost first. value(0) gives a default location instead of reading out of
    // range when the trace is empty.
    const QList<Torvo::SourceLocation> trace = failed.errorTrace();
    const Torvo::SourceLocation at = trace.value(0);
    Diagnostic diagnostic = diagnosticAt(files(at.templateName), at.line, at.column,
                                         failed.errorDescription());
    // Each later entry is a tag that led to the failing template. Its verb comes from the tag text
    // at that entry's own line and column.
    for (qsizetype i = 1; i < trace.size(); ++i) {
        const Torvo::SourceLocation &from = trace.at(i);
        const TemplateFile fromFile = files(from.templateName);
        diagnostic.trace.append({{fromFile.path, from.line, from.column},
                                 noteVerb(lineOf(fromFile.text, from.line), from.column)});
    }
    return diagnostic;
}

Diagnostic diagnosticAt(const TemplateFile &file, int line, int column, const QString &message)
{
    Diagnostic diagnostic;
    diagnostic.at = {file.path, line, column};
    diagnostic.message = message;
    diagnostic.sourceLine = lineOf(file.text, line);
    return diagnostic;
}

QString diagnosticReport(const Diagnostic &diagnostic)
{
    const QString where = positionText(diagnostic.at);
    const QString severity =
            diagnostic.severity == Diagnostic::Warning ? QStringLiteral("warning: ") : QString();
    // The multi-argument arg() replaces all markers in one pass, so a '%1' inside the message is
    // not substituted again. Only warnings get a severity word.
    QString report = QStringLiteral("torvo: %1: %2%3\n").arg(where, severity, diagnostic.message);
    // The quote is left out when the source line is null.
    if (!diagnostic.sourceLine.isNull())
        report += quote(diagnostic.sourceLine, diagnostic.at);
    // Each note line starts with the error's own position, then gives the verb and the step's
    // position.
    for (const TraceStep &step : diagnostic.trace)
        report += QStringLiteral("torvo: %1: note: %2 %3\n")
                          .arg(where, step.note, positionText(step.at));
    return report;
}

QString templateErrorReport(const Torvo::TemplateImpl &failed, const TemplateFiles &files)
{
    return diagnosticReport(templateDiagnostic(failed, files));
}

// Every object gets a "trace" array, which is empty when nothing led to the error. The output is
// indented.
QByteArray diagnosticsJson(const QList<Diagnostic> &diagnostics)
{
    QJsonArray array;
    for (const Diagnostic &diagnostic : diagnostics) {
        QJsonArray trace;
        for (const TraceStep &step : diagnostic.trace) {
            QJsonObject entry = jsonPosition(step.at);
            entry.insert(QStringLiteral("note"), step.note);
            trace.append(entry);
        }
        QJsonObject object = jsonPosition(diagnostic.at);
        object.insert(QStringLiteral("message"), diagnostic.message);
        object.insert(QStringLiteral("severity"), diagnostic.severity == Diagnostic::Warning
                                                          ? QStringLiteral("warning")
                                                          : QStringLiteral("error"));
        object.insert(QStringLiteral("trace"), trace);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace TorvoTool
