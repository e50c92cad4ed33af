// SPDX-License-Identifier: MIT
// Filters that work on the string form of their input.

#include "filters_p.h"
#include "text.h"
#include "values_p.h"

#include <torvo/util.h>

#include <QtCore/qregularexpression.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Torvo::DefaultFilters {

namespace {

QVariant safeResult(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::IsSafe));
}

// Pads text on both sides to width characters the way Python's str.center()
// does: an odd margin puts the extra blank on the left when width is odd.
QString centered(const QString &text, qsizetype margin, qsizetype width)
{
    const qsizetype left = margin / 2 + (margin & width & 1);
    return QString(left, QLatin1Char(' ')) + text + QString(margin - left, QLatin1Char(' '));
}

/*
 * The width argument of ljust, rjust and center; a width that is not a
 * number, or one beyond the longest text that can be built, leaves the
 * input as it is. The padded size is checked against the render's output
 * limit before it is allocated.
 */
template<typename Pad>
QVariant justify(const QVariant &input, const QVariant &argument, Pad pad)
{
    const std::optional<qlonglong> width = toInteger(argument);
    if (!width || *width > PluginSupport::MaxTextSize)
        return input;
    const QString text = plainText(input);
    const qsizetype margin = qsizetype(*width) - characterCount(text);
    if (margin <= 0)
        return text;
    Filter::checkOutputSize(text.size() + margin);
    return pad(text, margin, qsizetype(*width));
}

} // namespace

QVariant addslashes(const Filter &, const QVariant &input, const QVariant &, bool)
{
    QString value = plainText(input);
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('"'), QLatin1String("\\\""));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return value;
}

QVariant capfirst(const Filter &, const QVariant &input, const QVariant &, bool)
{
    const QString value = plainText(input);
    if (value.isEmpty())
        return value;
    const qsizetype first = value.at(0).isHighSurrogate() && value.size() > 1 ? 2 : 1;
    return value.left(first).toUpper() + value.mid(first);
}

QVariant center(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return justify(input, argument, centered);
}

QVariant ljust(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return justify(input, argument, [](const QString &text, qsizetype margin, qsizetype) {
        return text + QString(margin, QLatin1Char(' '));
    });
}

QVariant rjust(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return justify(input, argument, [](const QString &text, qsizetype margin, qsizetype) {
        return QString(margin, QLatin1Char(' ')) + text;
    });
}

// Removing text keeps a safe string safe, unless what is removed is ";",
// whose removal could join an entity to the text after it.
QVariant cut(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const SafeString value = text(input);
    const QString removed = plainText(argument);
    QString result = value.nested();
    if (!removed.isEmpty())
        result.remove(removed);
    const bool safe = value.isSafe() && removed != QLatin1String(";");
    return QVariant::fromValue(
            SafeString(result, safe ? SafeString::IsSafe : SafeString::IsNotSafe));
}

/*
 * Characters that could end a JavaScript string or an HTML element, and
 * all control characters, become \uXXXX escapes. The result is safe.
 */
QVariant escapejs(const Filter &, const QVariant &input, const QVariant &, bool)
{
    const QString value = plainText(input);
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool escaped = u < 32 || u == '\\' || u == '\'' || u == '"' || u == '>' || u == '<'
                || u == '&' || u == '=' || u == '-' || u == ';' || u == '`' || u == 0x2028
                || u == 0x2029;
        if (escaped)
            result += QLatin1String("\\u")
                    + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            result += c;
    }
    return safeResult(result);
}

// An IRI becomes a URI: everything but the characters allowed in URIs is
// percent-encoded as UTF-8.
QVariant iriencode(const Filter &, const QVariant &input, const QVariant &, bool)
{
    return percentEncode(plainText(input), u"/#%[]=:;$&()+,!?*@'~");
}

namespace {

#ifdef __SSE2__
// Two bits for each of the eight units at p that is not ASCII or lies in
// From..From+25, the first unit's lowest.
template <char16_t From>
uint caseCandidateBits(const char16_t *p)
{
    // Unsigned comparisons, made signed by flipping the top bit.
    const __m128i top = _mm_set1_epi16(short(0x8000));
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i letter = _mm_cmplt_epi16(
            _mm_xor_si128(_mm_sub_epi16(units, _mm_set1_epi16(short(From))), top),
            _mm_set1_epi16(short(0x8000 + 26)));
    const __m128i nonAscii = _mm_cmpgt_epi16(_mm_xor_si128(units, top),
                                             _mm_set1_epi16(short(0x8000 + 127)));
    return uint(_mm_movemask_epi8(_mm_or_si128(letter, nonAscii)));
}
#endif

// The index of the first unit from i on that is not ASCII or lies in
// From..From+25, or size; eight units at a time where the processor allows.
template <char16_t From>
qsizetype findAsciiCaseCandidate(const char16_t *data, qsizetype i, qsizetype size)
{
#ifdef __SSE2__
    for (; size - i >= 8; i += 8) {
        if (caseCandidateBits<From>(data + i))
            break;
    }
    // The units short of a block are read as the last eight of the text,
    // the bits of those before i dropped.
    if (i < size && size - i < 8 && size >= 8
        && !(caseCandidateBits<From>(data + size - 8) >> (2 * (i - (size - 8)))))
        return size;
#endif
    for (; i < size; ++i) {
        if (data[i] >= 128 || (data[i] >= From && data[i] <= From + 25))
            return i;
    }
    return size;
}

/*
 * Case mapping with a short way for ASCII text, which is most of what
 * templates carry: QString's own mapping consults the Unicode tables for
 * every character. Text that is already in the wanted case comes back
 * without a copy, as QString's mapping does.
 */
template <char16_t From, char16_t To>
QString mapAsciiCase(const QString &text, QString (QString::*unicodeMapping)() const &)
{
    const char16_t *const units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype first = findAsciiCaseCandidate<From>(units, 0, text.size());
    if (first == text.size())
        return text;
    for (qsizetype i = first; i < text.size(); ++i) {
        if (units[i] >= 128)
            return (text.*unicodeMapping)();
    }
    QString mapped = text;
    char16_t *data = reinterpret_cast<char16_t *>(mapped.data());
    for (qsizetype i = first; i < mapped.size(); ++i) {
        if (data[i] >= From && data[i] <= From + 25)
            data[i] = char16_t(data[i] - From + To);
    }
    return mapped;
}

} // namespace

QVariant lower(const Filter &, const QVariant &input, const QVariant &, bool)
{
    return mapAsciiCase<u'A', u'a'>(plainText(input), &QString::toLower);
}

QVariant upper(const Filter &, const QVariant &input, const QVariant &, bool)
{
    return mapAsciiCase<u'a', u'A'>(plainText(input), &QString::toUpper);
}

// A list of the characters of the string form, as plain strings.
QVariant makeList(const Filter &, const QVariant &input, const QVariant &, bool)
{
    const QString text = plainText(input);
    Filter::checkOutputSize(text.size());
    QVariantList list;
    for (const QString &c : characters(text))
        list.append(c);
    return list;
}

QVariant phone2numeric(const Filter &, const QVariant &input, const QVariant &, bool)
{
    //                                  abcdefghijklmnopqrstuvwxyz
    static const QLatin1String digits("22233344455566677778889999");
    QString value = plainText(input).toLower();
    for (QChar &c : value) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = digits.at(c.unicode() - 'a');
    }
    return value;
}

/*
 * ASCII letters, digits, underscores and hyphens only, lower case, with
 * runs of blanks and hyphens made one hyphen, and no hyphens or underscores
 * at either end. Accented letters lose their accents; other non-ASCII
 * characters are dropped.
 */
QVariant slugify(const Filter &, const QVariant &input, const QVariant &, bool)
{
    static const QRegularExpression unwanted(QStringLiteral("[^a-z0-9_\\s\\x1c-\\x1f-]"));
    static const QRegularExpression separators(QStringLiteral("[\\s\\x1c-\\x1f-]+"));

    const QString decomposed = normalized(plainText(input), QString::NormalizationForm_KD);
    QString value;
    value.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.unicode() < 0x80)
            value += c.toLower();
    }
    value.remove(unwanted);
    value.replace(separators, QStringLiteral("-"));
    qsizetype start = 0;
    qsizetype end = value.size();
    const auto isTrimmed = [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('_'); };
    while (start < end && isTrimmed(value.at(start)))
        ++start;
    while (end > start && isTrimmed(value.at(end - 1)))
        --end;
    return value.mid(start, end - start);
}

/*
 * Python's str.title(): a cased character after a cased one is lowered,
 * any other is put in title case. Then a letter after an apostrophe between
 * letters ("don't") and a letter after a digit ("1st") are lowered again.
 */
QVariant title(const Filter &, const QVariant &input, const QVariant &, bool)
{
    static const QRegularExpression apostrophe(QStringLiteral("[a-z]'[A-Z]"));
    static const QRegularExpression digitLetter(QStringLiteral("\\d[A-Z]"),
                                                QRegularExpression::UseUnicodePropertiesOption);

    QString value;
    bool previousCased = false;
    for (const char32_t c : plainText(input).toUcs4()) {
        if (previousCased)
            value += QString::fromUcs4(&c, 1).toLower();
        else
            value += QString::fromUcs4(std::array<char32_t, 1> {QChar::toTitleCase(c)}.data(), 1);
        previousCased = QChar::isLower(c) || QChar::isUpper(c) || QChar::isTitleCase(c);
    }
    for (const QRegularExpression *pattern : {&apostrophe, &digitLetter}) {
        QRegularExpressionMatchIterator matches = pattern->globalMatch(value);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            value.replace(match.capturedStart(), match.capturedLength(),
                          match.captured().toLower());
        }
    }
    return value;
}

/*
 * At most the given number of characters, the last of them an ellipsis
 * when the text was cut. The text is first put in composed form, and
 * combining characters do not count.
 */
QVariant truncatechars(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> length = toInteger(argument);
    if (!length)
        return input;
    const QString value = normalized(plainText(input), QString::NormalizationForm_C);
    const qlonglong truncateLength = *length - 1; // room for the ellipsis
    qlonglong count = 0;
    qsizetype end = -1;
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value.at(i).unicode();
        if (value.at(i).isLowSurrogate())
            continue;
        if (value.at(i).isHighSurrogate() && i + 1 < value.size())
            c = QChar::surrogateToUcs4(value.at(i), value.at(i + 1));
        if (QChar::combiningClass(c) != 0)
            continue;
        ++count;
        if (end < 0 && count > truncateLength)
            end = i;
        if (count > *length)
            return value.left(std::max<qsizetype>(end, 0)) + QChar(0x2026);
    }
    return value;
}

/*
 * At most the given number of words, followed by " …" when the text was
 * cut. Whitespace between the words becomes single blanks. A negative
 * count drops that many words from the end, as a Python slice does.
 */
QVariant truncatewords(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> length = toInteger(argument);
    if (!length)
        return input;
    const QString text = plainText(input);
    const WordCount count = countWords(text);
    if (count.words <= *length)
        return count.joinedByBlanks ? text : joinWords(text, count.words);
    const qsizetype kept
            = *length >= 0 ? qsizetype(*length) : std::max<qsizetype>(0, count.words + *length);
    const QStringView ellipsis = u" \u2026";
    QString truncated = joinWords(text, kept, ellipsis.size());
    if (!truncated.endsWith(ellipsis))
        truncated += ellipsis;
    return truncated;
}

// Percent-encoding for URLs; "/" is kept unless the argument names the
// characters to keep (an empty argument keeps none).
QVariant urlencode(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const QString safe = argument.isValid() ? plainText(argument) : QStringLiteral("/");
    return percentEncode(plainText(input), safe);
}

QVariant wordcount(const Filter &, const QVariant &input, const QVariant &, bool)
{
    return qlonglong(countWords(plainText(input)).words);
}

namespace {

// The line boundaries of Python's str.splitlines().
bool isLineBoundary(QChar c)
{
    switch (c.unicode()) {
    case '\n':
    case '\r':
    case 0x0b:
    case 0x0c:
    case 0x1c:
    case 0x1d:
    case 0x1e:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Lines with their line ends, as str.splitlines(keepends=True).
QStringList linesWithEnds(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBoundary(text.at(i)))
            continue;
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size()
            && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        lines.append(text.mid(start, i + 1 - start));
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool isWrapSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r') || c.unicode() == 0x0b || c.unicode() == 0x0c;
}

bool isBlank(const QString &chunk)
{
    return std::all_of(chunk.cbegin(), chunk.cend(), isSpace);
}

/*
 * One line as Python's textwrap wraps it with long words kept whole and no
 * breaks at hyphens: tabs expanded to columns of 8, every whitespace
 * character made a blank, the text cut into runs of blanks and runs of
 * other characters, and the runs packed into lines of at most width
 * characters. Blank runs at the end of a line, and at the start of any line
 * but the first, are dropped.
 */
QStringList wrapLine(const QString &line, qsizetype width)
{
    QString munged;
    qsizetype column = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char('\t')) {
            const qsizetype spaces = 8 - column % 8;
            munged += QString(spaces, QLatin1Char(' '));
            column += spaces;
            continue;
        }
        munged += isWrapSpace(c) ? QLatin1Char(' ') : c;
        column = c == QLatin1Char('\n') || c == QLatin1Char('\r') ? 0 : column + 1;
    }

    QStringList chunks; // in reverse order, the next chunk last
    for (qsizetype i = munged.size(); i > 0;) {
        const bool blank = munged.at(i - 1) == QLatin1Char(' ');
        qsizetype start = i - 1;
        while (start > 0 && (munged.at(start - 1) == QLatin1Char(' ')) == blank)
            --start;
        chunks.append(munged.mid(start, i - start));
        i = start;
    }

    QStringList lines;
    while (!chunks.isEmpty()) {
        if (!lines.isEmpty() && isBlank(chunks.last()))
            chunks.removeLast();
        QStringList current;
        qsizetype currentLength = 0;
        while (!chunks.isEmpty()) {
            const qsizetype length = characterCount(chunks.last());
            if (currentLength + length > width)
                break;
            current.append(chunks.takeLast());
            currentLength += length;
        }
        if (!chunks.isEmpty() && characterCount(chunks.last()) > width && current.isEmpty())
            current.append(chunks.takeLast());
        if (!current.isEmpty() && isBlank(current.last()))
            current.removeLast();
        if (!current.isEmpty())
            lines.append(current.join(QString()));
    }
    return lines;
}

} // namespace

// Wraps each line at the given width; existing line breaks stay. A width
// that is not a positive number leaves the input as it is.
QVariant wordwrap(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> width = toInteger(argument);
    if (!width || *width <= 0)
        return input;
    QStringList lines;
    for (const QString &line : linesWithEnds(plainText(input)))
        lines += wrapLine(line, qsizetype(*width));
    return lines.join(QLatin1Char('\n'));
}

namespace {

// One conversion of a printf-style format: %[flags][width][.precision]type.
struct Conversion
{
    bool leftAlign = false;
    bool zeroPad = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
    QChar type;
};

QString pad(const Conversion &conversion, const QString &text)
{
    const qsizetype margin = conversion.width - characterCount(text);
    if (margin <= 0)
        return text;
    const QString blanks(margin, QLatin1Char(' '));
    return conversion.leftAlign ? text + blanks : blanks + text;
}

// ascii(): repr() with every non-ASCII character escaped.
QString asciiRepr(const QString &repr)
{
    QString result;
    for (const char32_t c : repr.toUcs4()) {
        if (c < 0x80)
            result += QChar(c);
        else if (c <= 0xff)
            result += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (c <= 0xffff)
            result += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            result += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    }
    return result;
}

std::optional<QString> formatInteger(const Conversion &conversion, const QVariant &value)
{
    std::optional<qlonglong> number;
    const bool integral = value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
    if (!isString(value)
        && (integral || conversion.type == QLatin1Char('d') || conversion.type == QLatin1Char('i')
            || conversion.type == QLatin1Char('u')))
        number = toInteger(value);
    if (!number)
        return std::nullopt;

    const char type = conversion.type.toLatin1();
    const int base = type == 'o' ? 8 : (type == 'x' || type == 'X') ? 16 : 10;
    const qulonglong magnitude
            = *number < 0 ? qulonglong(0) - qulonglong(*number) : qulonglong(*number);
    QString digits = QString::number(magnitude, base);
    if (type == 'X')
        digits = digits.toUpper();
    if (conversion.precision > digits.size())
        digits.prepend(QString(conversion.precision - digits.size(), QLatin1Char('0')));

    QString prefix;
    if (*number < 0)
        prefix = QStringLiteral("-");
    else if (conversion.plusSign)
        prefix = QStringLiteral("+");
    else if (conversion.spaceSign)
        prefix = QStringLiteral(" ");
    if (conversion.alternate && base != 10)
        prefix += type == 'o' ? QStringLiteral("0o")
                : type == 'x' ? QStringLiteral("0x")
                              : QStringLiteral("0X");
    if (conversion.zeroPad && !conversion.leftAlign) {
        const qsizetype margin = conversion.width - prefix.size() - digits.size();
        if (margin > 0)
            digits.prepend(QString(margin, QLatin1Char('0')));
    }
    return pad(conversion, prefix + digits);
}

std::optional<QString> formatFloat(const Conversion &conversion, const QVariant &value)
{
    if (isString(value))
        return std::nullopt;
    const std::optional<double> number = toFloat(value);
    if (!number)
        return std::nullopt;
    QByteArray format("%");
    if (conversion.leftAlign)
        format += '-';
    if (conversion.zeroPad)
        format += '0';
    if (conversion.plusSign)
        format += '+';
    if (conversion.spaceSign)
        format += ' ';
    if (conversion.alternate)
        format += '#';
    format += QByteArray::number(conversion.width);
    format += '.';
    format += QByteArray::number(conversion.precision < 0 ? 6 : conversion.precision);
    format += conversion.type.toLatin1();
    const int size = std::snprintf(nullptr, 0, format.constData(), *number);
    QByteArray buffer(size + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), format.constData(), *number);
    buffer.chop(1);
    return QString::fromLatin1(buffer);
}

std::optional<QString> convert(const Conversion &conversion, const QVariant &value)
{
    switch (conversion.type.toLatin1()) {
    case 's':
    case 'r':
    case 'a': {
        QString text = conversion.type == QLatin1Char('s') ? plainText(value)
                : conversion.type == QLatin1Char('r')      ? repr(value)
                                                     : asciiRepr(repr(value));
        if (conversion.precision >= 0)
            text = characters(text).mid(0, conversion.precision).join(QString());
        return pad(conversion, text);
    }
    case 'c': {
        if (isString(value)) {
            const QString text = plainText(value);
            if (characterCount(text) != 1)
                return std::nullopt;
            return pad(conversion, text);
        }
        const std::optional<qlonglong> code
                = value.typeId() == QMetaType::Double ? std::nullopt : toInteger(value);
        if (!code || *code < 0 || *code > 0x10ffff)
            return std::nullopt;
        const char32_t c = char32_t(*code);
        return pad(conversion, QString::fromUcs4(&c, 1));
    }
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return formatInteger(conversion, value);
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return formatFloat(conversion, value);
    default:
        return std::nullopt;
    }
}

/*
 *   format      { text | "%%" | conversion }
 *   conversion  "%" { "#" | "0" | "-" | " " | "+" } [digits] ["." [digits]]
 *               ["h" | "l" | "L"] type
 *
 * Exactly one conversion must take the value, as with Python's "%" operator
 * and a single value. Anything else (no conversion, two, a "*" width, a
 * mapping key, a type Python does not know or a value that the type cannot
 * take) gives no result.
 */
std::optional<QString> percentFormat(const QString &format, const QVariant &value)
{
    QString result;
    int conversions = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) != QLatin1Char('%')) {
            result += format.at(i);
            continue;
        }
        if (++i == format.size())
            return std::nullopt;
        if (format.at(i) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            continue;
        }
        Conversion conversion;
        for (; i < format.size(); ++i) {
            const QChar c = format.at(i);
            if (c == QLatin1Char('-'))
                conversion.leftAlign = true;
            else if (c == QLatin1Char('0'))
                conversion.zeroPad = true;
            else if (c == QLatin1Char('+'))
                conversion.plusSign = true;
            else if (c == QLatin1Char(' '))
                conversion.spaceSign = true;
            else if (c == QLatin1Char('#'))
                conversion.alternate = true;
            else
                break;
        }
        const auto readNumber = [&](int &number) {
            number = 0;
            for (; i < format.size() && format.at(i).isDigit(); ++i) {
                number = number * 10 + format.at(i).digitValue();
                if (number > 10000)
                    return false;
            }
            return true;
        };
        if (!readNumber(conversion.width))
            return std::nullopt;
        if (i < format.size() && format.at(i) == QLatin1Char('.')) {
            ++i;
            if (!readNumber(conversion.precision))
                return std::nullopt;
        }
        while (i < format.size()
               && (format.at(i) == QLatin1Char('h') || format.at(i) == QLatin1Char('l')
                   || format.at(i) == QLatin1Char('L')))
            ++i;
        if (i == format.size() || ++conversions > 1)
            return std::nullopt;
        conversion.type = format.at(i);
        const std::optional<QString> converted = convert(conversion, value);
        if (!converted)
            return std::nullopt;
        result += *converted;
    }
    if (conversions == 0 && !isMapping(value))
        return std::nullopt;
    return result;
}

} // namespace

// The value formatted by a printf-style conversion without its "%"
// ("5.2f", "03d", "s"); an empty string when the conversion does not apply.
QVariant stringformat(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    if (!argument.isValid())
        return QString();
    return percentFormat(QLatin1Char('%') + plainText(argument), input).value_or(QString());
}

} // namespace Torvo::DefaultFilters
