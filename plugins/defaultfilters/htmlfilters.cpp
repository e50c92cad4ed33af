// SPDX-License-Identifier: MIT
// Filters that produce or take apart markup, and the ones that set marks.

#include "filters_p.h"
#include "values_p.h"

#include <torvo/util.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qregularexpression.h>

#include <algorithm>
#include <cmath>

namespace Torvo::DefaultFilters {

namespace {

QVariant safeResult(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::IsSafe));
}

QString normalizeNewlines(const QString &text)
{
    static const QRegularExpression newlines(QStringLiteral("\\r\\n|\\r"));
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    return result.replace(newlines, QStringLiteral("\n"));
}

} // namespace

/*
 * Safety marks. escape escapes at once unless the string is already safe,
 * force_escape always escapes; both give a safe result, so the text is
 * escaped exactly once whether auto-escaping is on or off. safe marks the
 * string form as safe and drops any mark for escaping.
 */
QVariant escape(const Filter &filter, const QVariant &input, const QVariant &, bool)
{
    return safeResult(filter.conditionalEscape(text(input)).nested());
}

QVariant forceEscape(const Filter &filter, const QVariant &input, const QVariant &, bool)
{
    return safeResult(filter.escape(plainText(input)).nested());
}

QVariant safe(const Filter &, const QVariant &input, const QVariant &, bool)
{
    return safeResult(plainText(input));
}

// Each element's string form, marked safe; a string gives its characters.
QVariant safeseq(const Filter &, const QVariant &input, const QVariant &, bool)
{
    QVariantList result;
    if (isString(input)) {
        for (const QString &c : characters(plainText(input)))
            result.append(safeResult(c));
        return result;
    }
    if (!isSequence(input))
        return input;
    for (const QVariant &item : toList(input))
        result.append(safeResult(plainText(item)));
    return result;
}

/*
 * Paragraphs (<p>) for blocks separated by blank lines, <br> for single
 * line breaks. The text is escaped first when auto-escaping is on and it
 * is not safe.
 */
QVariant linebreaks(const Filter &filter, const QVariant &input, const QVariant &, bool autoescape)
{
    static const QRegularExpression blankLines(QStringLiteral("\n{2,}"));
    const SafeString value = text(input);
    const bool escaping = autoescape && !value.isSafe();
    QStringList paragraphs = normalizeNewlines(value.nested()).split(blankLines);
    for (QString &paragraph : paragraphs) {
        if (escaping)
            paragraph = filter.escape(paragraph).nested();
        paragraph.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        paragraph = QLatin1String("<p>") + paragraph + QLatin1String("</p>");
    }
    return safeResult(paragraphs.join(QLatin1String("\n\n")));
}

QVariant linebreaksbr(const Filter &filter, const QVariant &input, const QVariant &,
                      bool autoescape)
{
    const SafeString value = text(input);
    QString result = normalizeNewlines(value.nested());
    if (autoescape && !value.isSafe())
        result = filter.escape(result).nested();
    return safeResult(result.replace(QLatin1Char('\n'), QLatin1String("<br>")));
}

// "1. " before each line, the numbers padded with zeros to a common width.
QVariant linenumbers(const Filter &filter, const QVariant &input, const QVariant &, bool autoescape)
{
    const SafeString value = text(input);
    const bool escaping = autoescape && !value.isSafe();
    QStringList lines = value.nested().split(QLatin1Char('\n'));
    const int width = int(QString::number(lines.size()).size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = escaping ? QString(filter.escape(lines.at(i)).nested()) : lines.at(i);
        lines[i] = QStringLiteral("%1. ").arg(i + 1, width, 10, QLatin1Char('0')) + line;
    }
    return safeResult(lines.join(QLatin1Char('\n')));
}

namespace {

/*
 * Where the markup construct that starts at a "<" ends (the index after
 * it), or -1 when the "<" starts none or the construct is not closed:
 *
 *   <name ...>   start tag; quoted attribute values may contain ">"
 *   </...>       end tag
 *   <!--...-->   comment
 *   <!...>       declaration
 *   <?...>       processing instruction
 */
qsizetype markupEnd(const QString &text, qsizetype start)
{
    const qsizetype n = text.size();
    if (start + 1 >= n)
        return -1;
    const QChar next = text.at(start + 1);
    const auto after = [&](QLatin1String closing, qsizetype from) -> qsizetype {
        const qsizetype at = text.indexOf(closing, from);
        return at < 0 ? -1 : at + closing.size();
    };
    if (next.isLetter() && next.unicode() < 0x80) {
        for (qsizetype k = start + 2; k < n; ++k) {
            const QChar c = text.at(k);
            if (c == QLatin1Char('>'))
                return k + 1;
            if (c != QLatin1Char('='))
                continue;
            qsizetype v = k + 1;
            while (v < n && isSpace(text.at(v)))
                ++v;
            if (v < n && (text.at(v) == QLatin1Char('"') || text.at(v) == QLatin1Char('\''))) {
                const qsizetype close = text.indexOf(text.at(v), v + 1);
                if (close < 0)
                    return -1;
                k = close;
            }
        }
        return -1;
    }
    if (next == QLatin1Char('/'))
        return after(QLatin1String(">"), start + 2);
    if (next == QLatin1Char('!')) {
        if (QStringView(text).mid(start).startsWith(QLatin1String("<!--")))
            return after(QLatin1String("-->"), start + 4);
        return after(QLatin1String(">"), start + 2);
    }
    if (next == QLatin1Char('?'))
        return after(QLatin1String(">"), start + 2);
    return -1;
}

QString stripMarkupOnce(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), i);
        if (open < 0) {
            result += QStringView(text).mid(i);
            break;
        }
        result += QStringView(text).mid(i, open - i);
        const qsizetype end = markupEnd(text, open);
        if (end < 0) {
            result += QLatin1Char('<');
            i = open + 1;
        } else {
            i = end;
        }
    }
    return result;
}

} // namespace

/*
 * Removes tags, comments, declarations and processing instructions; text
 * and entities stay. Stripping repeats while it removes something, so that
 * tags which only appear once others are gone are removed as well, up to
 * a depth of 50.
 */
QVariant striptags(const Filter &, const QVariant &input, const QVariant &, bool)
{
    QString value = plainText(input);
    for (int depth = 0; depth < 50; ++depth) {
        if (!value.contains(QLatin1Char('<')) || !value.contains(QLatin1Char('>')))
            break;
        QString stripped = stripMarkupOnce(value);
        if (stripped.count(QLatin1Char('<')) == value.count(QLatin1Char('<')))
            break;
        value = std::move(stripped);
    }
    return value;
}

namespace {

struct Piece
{
    qsizetype start;
    qsizetype end;
    bool isTag;
};

// The position of the first ">" at or after from, -1 when there is none.
// lastClose, the position of the last ">" in text, spares a search to the
// end for every "<" of a text whose tags are never closed.
qsizetype closingBracket(const QString &text, qsizetype from, qsizetype lastClose)
{
    return from > lastClose ? -1 : text.indexOf(QLatin1Char('>'), from);
}

// The next character of text (a surrogate pair is one) or "<...>" tag.
std::optional<Piece> nextCharacterOrTag(const QString &text, qsizetype pos, qsizetype lastClose)
{
    if (pos >= text.size())
        return std::nullopt;
    if (text.at(pos) == QLatin1Char('<') && pos + 1 < text.size()
        && text.at(pos + 1) != QLatin1Char('>')) {
        const qsizetype close = closingBracket(text, pos + 2, lastClose);
        if (close >= 0)
            return Piece {pos, close + 1, true};
    }
    const qsizetype length = text.at(pos).isHighSurrogate() && pos + 1 < text.size() ? 2 : 1;
    return Piece {pos, pos + length, false};
}

// The next word (a run without blanks and angle brackets) or "<...>" tag.
std::optional<Piece> nextWordOrTag(const QString &text, qsizetype pos, qsizetype lastClose)
{
    const auto isWordCharacter
            = [](QChar c) { return c != QLatin1Char('<') && c != QLatin1Char('>') && !isSpace(c); };
    const auto wordFrom = [&](qsizetype from) -> std::optional<Piece> {
        while (from < text.size() && !isWordCharacter(text.at(from)))
            ++from;
        if (from >= text.size())
            return std::nullopt;
        qsizetype end = from;
        while (end < text.size() && isWordCharacter(text.at(end)))
            ++end;
        return Piece {from, end, false};
    };
    while (pos < text.size() && text.at(pos) != QLatin1Char('<') && !isWordCharacter(text.at(pos)))
        ++pos;
    if (pos >= text.size())
        return std::nullopt;
    if (text.at(pos) != QLatin1Char('<'))
        return wordFrom(pos);
    const qsizetype close = closingBracket(text, pos + 1, lastClose);
    if (close < 0)
        return wordFrom(pos + 1);
    return Piece {pos, close + 1, true};
}

/*
 * Cuts markup after length characters or words of text, tags not counted,
 * appends the ellipsis and closes the elements that are open at the cut.
 * Void elements (br, img, ...) and self-closing tags open nothing; an end
 * tag closes only the most recently opened element of its name.
 */
QString truncateHtml(const QString &text, qlonglong length, bool words)
{
    static const QRegularExpression tagPattern(
            QStringLiteral("^<(/)?(\\S+?)(?:(\\s*/)|\\s.*?)?>"),
            QRegularExpression::DotMatchesEverythingOption
                    | QRegularExpression::UseUnicodePropertiesOption);
    static const QStringList voidElements
            = {QStringLiteral("br"),   QStringLiteral("col"), QStringLiteral("link"),
               QStringLiteral("base"), QStringLiteral("img"), QStringLiteral("param"),
               QStringLiteral("area"), QStringLiteral("hr"),  QStringLiteral("input")};

    if (words && length <= 0)
        return QString();
    const qlonglong truncateLength = words ? length : length - 1;
    const QString ellipsis = words ? QStringLiteral(" \u2026") : QStringLiteral("\u2026");

    qsizetype pos = 0;
    qsizetype endTextPos = 0;
    qlonglong currentLength = 0;
    QStringList openTags; // most recent last
    const qsizetype lastClose = text.lastIndexOf(QLatin1Char('>'));
    while (currentLength <= length) {
        const std::optional<Piece> piece = words ? nextWordOrTag(text, pos, lastClose)
                                                 : nextCharacterOrTag(text, pos, lastClose);
        if (!piece)
            break;
        pos = piece->end;
        if (!piece->isTag) {
            if (++currentLength == truncateLength)
                endTextPos = pos;
            continue;
        }
        const QRegularExpressionMatch tag
                = tagPattern.match(QStringView(text).mid(piece->start, piece->end - piece->start));
        if (!tag.hasMatch() || currentLength >= truncateLength)
            continue;
        const QString name = tag.captured(2).toLower();
        if (tag.hasCaptured(3) || voidElements.contains(name))
            continue;
        if (tag.hasCaptured(1)) {
            if (!openTags.isEmpty() && openTags.last() == name)
                openTags.removeLast();
        } else {
            openTags.append(name);
        }
    }
    if (currentLength <= length)
        return text;
    QString result = text.left(endTextPos) + ellipsis;
    for (auto name = openTags.crbegin(); name != openTags.crend(); ++name)
        result += QLatin1String("</") + *name + QLatin1Char('>');
    return result;
}

} // namespace

QVariant truncatecharsHtml(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> length = toInteger(argument);
    if (!length)
        return input;
    return truncateHtml(normalized(plainText(input), QString::NormalizationForm_C), *length, false);
}

QVariant truncatewordsHtml(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> length = toInteger(argument);
    if (!length)
        return input;
    return truncateHtml(plainText(input), *length, true);
}

namespace {

QString jsonString(const QString &text)
{
    QString result(QLatin1Char('"'));
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            result += QLatin1String("\\\"");
            break;
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        case '\b':
            result += QLatin1String("\\b");
            break;
        case '\f':
            result += QLatin1String("\\f");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                result += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                result += c;
        }
    }
    return result + QLatin1Char('"');
}

// ISO 8601 with at most milliseconds, and "Z" for UTC.
QString jsonDateTime(const QDateTime &dateTime)
{
    QString result
            = dateTime.toString(dateTime.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                       : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (dateTime.timeSpec() == Qt::LocalTime)
        return result;
    const int offset = dateTime.offsetFromUtc();
    if (offset == 0)
        return result + QLatin1Char('Z');
    const int magnitude = std::abs(offset);
    return result + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1:%2")
                      .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                      .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
}

/*
 * JSON as Python's json.dumps() writes it: ", " and ": " between items,
 * non-ASCII characters as \u escapes, NaN and Infinity for the special
 * doubles. Dates and times are ISO 8601 strings; mappings are written in
 * their order (toOrderedMap(): an OrderedMap's own, the keys' order for a
 * hash); other values as the string of their text.
 */
QString json(const QVariant &value)
{
    if (!value.isValid() || isNull(value))
        return QStringLiteral("null");
    if (isString(value))
        return jsonString(plainText(value));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    switch (PluginSupport::numberKind(value)) {
    case PluginSupport::NumberKind::Signed:
        return QString::number(value.toLongLong());
    case PluginSupport::NumberKind::Unsigned:
        return QString::number(value.toULongLong());
    case PluginSupport::NumberKind::Floating: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        return doubleRepr(d);
    }
    case PluginSupport::NumberKind::NotANumber:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return jsonString(value.toDate().toString(Qt::ISODate));
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return jsonString(time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz")
                                                    : QStringLiteral("HH:mm:ss")));
    }
    case QMetaType::QDateTime:
        return jsonString(jsonDateTime(value.toDateTime()));
    default:
        break;
    }
    if (const std::optional<QString> printed = printedContainer(value, json, jsonString, KeyOrder::Mapping))
        return *printed;
    return jsonString(plainText(value));
}

} // namespace

/*
 * The value as JSON inside <script id="..." type="application/json">, with
 * <, > and & written as \u escapes so that the JSON cannot end the element.
 * The argument is the element's id.
 */
QVariant jsonScript(const Filter &filter, const QVariant &input, const QVariant &argument, bool)
{
    QString data = json(input);
    data.replace(QLatin1Char('<'), QLatin1String("\\u003C"));
    data.replace(QLatin1Char('>'), QLatin1String("\\u003E"));
    data.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    const QString id = filter.conditionalEscape(text(argument)).nested();
    return safeResult(QLatin1String("<script id=\"") + id
                      + QLatin1String("\" type=\"application/json\">") + data
                      + QLatin1String("</script>"));
}

} // namespace Torvo::DefaultFilters
