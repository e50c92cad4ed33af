// SPDX-License-Identifier: MIT
#include "values_p.h"

#include <torvo/orderedmap.h>
#include <torvo/util.h>

#include <QtCore/qlocale.h>
#include <QtCore/qobject.h>
#include <QtCore/qsequentialiterable.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Torvo::DefaultFilters {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '.' || c == '-' || c == '~';
}

// Python's str.isprintable() for one character.
bool isPrintable(char32_t c)
{
    if (c == U' ')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return false;
    default:
        return true;
    }
}

} // namespace

/*
 * Python writes the shortest digits that read back as the same double, in
 * positional form for decimal exponents from -4 to 15 and in scientific
 * form outside them.
 */
QString doubleRepr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // "d.ddde±xx": the digits and the decimal exponent.
    const QString scientific
            = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();

    if (exponent < -4 || exponent >= 16) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += QLatin1Char('.') + digits.mid(1);
        return sign + mantissa + QLatin1Char('e')
                + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                + QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    const qsizetype n = digits.size();
    if (exponent >= n - 1)
        return sign + digits + QString(exponent - n + 1, QLatin1Char('0')) + QLatin1String(".0");
    if (exponent >= 0)
        return sign + digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    return sign + QLatin1String("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
}

QString stringRepr(const QString &text)
{
    const bool doubleQuotes = text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"'));
    const QChar quote = doubleQuotes ? QLatin1Char('"') : QLatin1Char('\'');
    QString result(quote);
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\\' || c == quote.unicode()) {
            result += QLatin1Char('\\') + QChar(c);
        } else if (c == U'\n') {
            result += QLatin1String("\\n");
        } else if (c == U'\r') {
            result += QLatin1String("\\r");
        } else if (c == U'\t') {
            result += QLatin1String("\\t");
        } else if (isPrintable(c)) {
            result += QString::fromUcs4(&c, 1);
        } else if (c <= 0xff) {
            result += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        } else if (c <= 0xffff) {
            result += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            result += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
        }
    }
    return result + quote;
}

/*
 * [item, item] for a sequence and {key: item, key: item} for a mapping,
 * each item and key printed by the functions given; nothing for any other
 * value. The keys come in the mapping's order (toOrderedMap()), or sorted.
 */
std::optional<QString> printedContainer(const QVariant &value, QString (*printItem)(const QVariant &),
                                        QString (*printKey)(const QString &), KeyOrder order)
{
    if (isSequence(value) || isMapping(value))
        checkNestingDepth(QStringLiteral("Value"));
    if (isSequence(value)) {
        QStringList items;
        for (const QVariant &item : toList(value))
            items.append(printItem(item));
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    if (isMapping(value)) {
        const OrderedMap map = toOrderedMap(value);
        QList<std::pair<QString, QString>> items;
        items.reserve(map.size());
        for (auto it = map.begin(); it != map.end(); ++it)
            items.append({it.key(), printItem(it.value())});
        if (order == KeyOrder::Sorted)
            std::sort(items.begin(), items.end());
        QStringList entries;
        for (const auto &[key, item] : std::as_const(items))
            entries.append(printKey(key) + QLatin1String(": ") + item);
        return QLatin1Char('{') + entries.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    return std::nullopt;
}

namespace {

QString reprIn(const QVariant &value, QString (*printItem)(const QVariant &), KeyOrder order)
{
    if (isNull(value))
        return QString();
    if (isString(value))
        return stringRepr(plainText(value));
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleRepr(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        break;
    }
    if (const std::optional<QString> printed =
                printedContainer(value, printItem, stringRepr, order))
        return *printed;
    return plainText(value);
}

} // namespace

QString repr(const QVariant &value)
{
    return reprIn(value, repr, KeyOrder::Mapping);
}

QString sortedRepr(const QVariant &value)
{
    return reprIn(value, sortedRepr, KeyOrder::Sorted);
}

qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

namespace {

// The characters of canonical class 0 that a composition may take as its
// second part (Unicode's NFC_Quick_Check=Maybe among them): Indic vowel
// signs and length marks, the Hangul vowel and final jamo.
bool composesWithPrevious(char32_t c)
{
    static constexpr char32_t singles[] = {0x09be, 0x09d7, 0x0b3e, 0x0b56, 0x0b57, 0x0bbe,
                                           0x0bd7, 0x0cc2, 0x0cd5, 0x0cd6, 0x0d3e, 0x0d57,
                                           0x0dcf, 0x0ddf, 0x102e, 0x1b35, 0x110ba, 0x11127,
                                           0x1133e, 0x11357, 0x114b0, 0x114ba, 0x114bd,
                                           0x115af, 0x11930};
    return (c >= 0x1161 && c <= 0x1175) || (c >= 0x11a8 && c <= 0x11c2)
            || std::find(std::begin(singles), std::end(singles), c) != std::end(singles);
}

// Whether normalizing the text before c and the text from c on apart gives
// what normalizing them together does: c and what it decomposes into begin
// with a starter that never reorders or composes with what precedes it.
bool isNormalizationBoundary(char32_t c)
{
    if (c < 0x300)
        return true;
    if (QChar::combiningClass(c) != 0 || composesWithPrevious(c))
        return false;
    const QString decomposition = QChar::decomposition(c);
    if (decomposition.isEmpty())
        return true;
    const char32_t first = decomposition.at(0).isHighSurrogate() && decomposition.size() > 1
            ? QChar::surrogateToUcs4(decomposition.at(0), decomposition.at(1))
            : decomposition.at(0).unicode();
    return QChar::combiningClass(first) == 0 && !composesWithPrevious(first);
}

} // namespace

/*
 * Qt normalizes a whole string in time that grows with the square of its
 * length where it has to change much of it (a megabyte of "é" takes tens of
 * seconds). Normalization never acts across a boundary before a starter
 * that nothing composes with, so the text is normalized in pieces of at
 * least a few hundred units ending at such boundaries.
 */
QString normalized(const QString &text, QString::NormalizationForm form)
{
    constexpr qsizetype pieceSize = 256;
    if (text.size() <= pieceSize)
        return text.normalized(form);
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = pieceSize; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isLowSurrogate() || i - start < pieceSize)
            continue;
        const char32_t code = c.isHighSurrogate() && i + 1 < text.size()
                ? QChar::surrogateToUcs4(c, text.at(i + 1))
                : c.unicode();
        if (!isNormalizationBoundary(code))
            continue;
        result += text.mid(start, i - start).normalized(form);
        start = i;
    }
    result += text.mid(start).normalized(form);
    return result;
}

WordCount countWords(QStringView text)
{
    WordCount count;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isSpace(text.at(i))) {
            count.words += inWord ? 0 : 1;
            inWord = true;
            continue;
        }
        // Whitespace other than one blank between two words.
        if (!inWord || text.at(i) != QLatin1Char(' ') || i + 1 == text.size()
            || isSpace(text.at(i + 1)))
            count.joinedByBlanks = false;
        inWord = false;
    }
    return count;
}

QString joinWords(QStringView text, qsizetype count, qsizetype spare)
{
    // The end of the last word kept bounds the length of the result; when
    // the words up to there are joined by single blanks, they are the result.
    qsizetype stop = 0;
    bool joinedByBlanks = true;
    for (qsizetype i = 0, left = count; left > 0; --left) {
        const qsizetype gap = i;
        while (i < text.size() && isSpace(text.at(i)))
            ++i;
        if (i == text.size())
            break;
        if (gap == 0 ? i > 0 : i - gap != 1 || text.at(gap) != QLatin1Char(' '))
            joinedByBlanks = false;
        while (i < text.size() && !isSpace(text.at(i)))
            ++i;
        stop = i;
    }
    if (joinedByBlanks) {
        QString joined;
        joined.reserve(stop + spare);
        joined += text.left(stop);
        return joined;
    }
    QString joined(stop + spare, Qt::Uninitialized);
    QChar *const begin = joined.data();
    QChar *out = begin;
    for (qsizetype i = 0; i < stop;) {
        while (isSpace(text.at(i)))
            ++i;
        if (out != begin)
            *out++ = QLatin1Char(' ');
        while (i < stop && !isSpace(text.at(i)))
            *out++ = text.at(i++);
    }
    joined.truncate(out - begin);
    return joined;
}

QString percentEncode(const QString &text, QStringView safe)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString result;
    result.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80 && (isUnreserved(byte) || safe.contains(QLatin1Char(byte)))) {
            result += QLatin1Char(byte);
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(hex[c >> 4]);
            result += QLatin1Char(hex[c & 0xf]);
        }
    }
    return result;
}

QString percentDecode(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const auto hexValue = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0)
            continue;
        bytes += QStringView(text).mid(plainStart, i - plainStart).toUtf8();
        bytes += char(high * 16 + low);
        i += 2;
        plainStart = i + 1;
    }
    bytes += QStringView(text).mid(plainStart).toUtf8();
    return QString::fromUtf8(bytes);
}

QString avoidWrapping(QString text)
{
    return text.replace(QLatin1Char(' '), QChar(0xa0));
}

} // namespace Torvo::DefaultFilters
