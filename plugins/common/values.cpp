// SPDX-License-Identifier: MIT
#include "values.h"

#include <torvo/util.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qlocale.h>
#include <QtCore/qobject.h>
#include <QtCore/qsequentialiterable.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Torvo::PluginSupport {

namespace {

int safeStringId()
{
    // The type id is looked up once and kept in a function-local static.
    static const int id = qMetaTypeId<SafeString>();
    return id;
}

// Needs only operator<: gives 0 when neither value is less than the other.
template<typename T>
int order(const T &left, const T &right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

// Both kinds must be numbers, as compareValues() ensures before calling.
std::optional<int> compareNumbers(const QVariant &left, NumberKind leftKind, const QVariant &right,
                                  NumberKind rightKind)
{
    // Any floating-point side makes both sides doubles, so integers beyond 2^53 may compare equal
    // to neighbours; NaN has no order with anything, NaN included.
    if (leftKind == NumberKind::Floating || rightKind == NumberKind::Floating) {
        const double l = left.toDouble();
        const double r = right.toDouble();
        if (std::isnan(l) || std::isnan(r))
            return std::nullopt;
        return order(l, r);
    }
    if (leftKind == rightKind) {
        // Two numbers of the same kind compare in their own 64-bit type, which neither overflows
        // nor loses precision.
        if (leftKind == NumberKind::Signed)
            return order(left.toLongLong(), right.toLongLong());
        return order(left.toULongLong(), right.toULongLong());
    }
    // One signed, one unsigned: a negative number is below every unsigned one.
    if (leftKind == NumberKind::Signed) {
        const qlonglong l = left.toLongLong();
        // For example -1 against 0u gives -1 without conversion; 5 against 3u converts 5 and gives
        // 1.
        return l < 0 ? -1 : order(static_cast<qulonglong>(l), right.toULongLong());
    }
    const qlonglong r = right.toLongLong();
    return r < 0 ? 1 : order(left.toULongLong(), static_cast<qulonglong>(r));
}

// UTF-16 units in code point order: the units of surrogate pairs (code
// points above U+FFFF) rank above the units from U+E000 up.
char32_t codePointRank(char16_t unit)
{
    if (unit < 0xd800)
        return unit;
    // Surrogates D800–DFFF move up to F800–FFFF and units E000–FFFF move down to D800–F7FF, so a
    // pair's lead unit ranks above every unit that is a code point on its own.
    return unit >= 0xe000 ? unit - 0x800 : unit + 0x2000;
}

int compareCodePoints(QStringView left, QStringView right)
{
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (left.at(i) != right.at(i))
            return order(codePointRank(left.at(i).unicode()), codePointRank(right.at(i).unicode()));
    }
    // When one string is a prefix of the other, the shorter one comes first.
    return order(left.size(), right.size());
}

std::optional<int> compareSequences(const QVariantList &left, const QVariantList &right)
{
    // Called on every level, since compareValues() on an element can come back here for nested
    // lists.
    checkNestingDepth(QStringLiteral("List"));
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        // The library's equals() decides which pair is the first unequal one; compareValues() then
        // orders it, and when it gives nothing the lists have no order.
        if (!equals(left.at(i), right.at(i)))
            return compareValues(left.at(i), right.at(i));
    }
    return order(left.size(), right.size());
}

/*
 * Reads a number in the syntax Python's int() and float() share: blanks
 * around it, digits of any script with single underscores between them,
 * and, when fractional, a decimal point and an exponent. Gives the number
 * in ASCII without underscores, ready for a C-locale conversion, or
 * nothing. Infinity and NaN are left to the caller.
 */
class NumberReader
{
public:
    explicit NumberReader(QStringView text)
        : m_text(text)
    {
        // Python's whitespace is trimmed at both ends before anything is read.
        qsizetype begin = 0;
        qsizetype end = m_text.size();
        while (begin < end && isSpace(m_text.at(begin)))
            ++begin;
        while (end > begin && isSpace(m_text.at(end - 1)))
            --end;
        m_text = m_text.mid(begin, end - begin);
    }

    // The text without blanks around it.
    [[nodiscard]] QStringView text() const { return m_text; }

    std::optional<QString> integer()
    {
        sign();
        // The whole trimmed text must be sign and digits: «1_» and «1__2» stop at the underscore
        // and are refused.
        if (!digits() || !atEnd())
            return std::nullopt;
        return m_ascii;
    }

    std::optional<QString> fractional()
    {
        sign();
        // Either part may be missing but not both: «1.», «.5» and «1e5» are read, «.» and «e5» are
        // not.
        const bool integerPart = digits();
        bool fractionPart = false;
        if (take(u'.')) {
            m_ascii += QLatin1Char('.');
            fractionPart = digits();
        }
        if (!integerPart && !fractionPart)
            return std::nullopt;
        if (take(u'e') || take(u'E')) {
            m_ascii += QLatin1Char('e');
            sign();
            // An exponent mark needs digits after its optional sign, so «1e» and «1e+» are
            // refused.
            if (!digits())
                return std::nullopt;
        }
        if (!atEnd())
            return std::nullopt;
        return m_ascii;
    }

private:
    [[nodiscard]] bool atEnd() const { return m_position == m_text.size(); }

    bool take(char16_t c)
    {
        if (atEnd() || m_text.at(m_position) != QChar(c))
            return false;
        ++m_position;
        return true;
    }

    void sign()
    {
        // A minus is kept in the ASCII form and a plus is dropped.
        if (take(u'-'))
            m_ascii += QLatin1Char('-');
        else
            take(u'+');
    }

    [[nodiscard]] int digitAt(qsizetype i) const
    {
        const QChar c = m_text.at(i);
        // Any script's decimal digit counts, so U+0663 gives 3; other numeric characters such as
        // superscripts give -1.
        return c.category() == QChar::Number_DecimalDigit ? c.digitValue() : -1;
    }

    // digit {[_] digit}
    bool digits()
    {
        if (atEnd() || digitAt(m_position) < 0)
            return false;
        while (!atEnd()) {
            // An underscore is skipped only when a digit follows it, so single underscores between
            // digits are allowed and nothing else.
            if (m_text.at(m_position) == QLatin1Char('_') && m_position + 1 < m_text.size()
                && digitAt(m_position + 1) >= 0)
                ++m_position;
            const int digit = digitAt(m_position);
            if (digit < 0)
                break;
            m_ascii += QLatin1Char(char('0' + digit));
            ++m_position;
        }
        return true;
    }

    QStringView m_text;
    qsizetype m_position = 0;
    QString m_ascii;
};

// Takes the trimmed text; an optional sign, then inf, infinity or nan in any case; «-nan» gives a
// negated NaN.
std::optional<double> specialFloat(QStringView text)
{
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    double value = 0;
    if (text.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0)
        value = std::numeric_limits<double>::infinity();
    else if (text.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0)
        value = std::numeric_limits<double>::quiet_NaN();
    else
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

NumberKind numberKind(const QVariant &value)
{
    // Bool and QMetaType::Char are counted as signed; every type not listed is not a number.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return NumberKind::Signed;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return NumberKind::Unsigned;
    case QMetaType::Float:
    case QMetaType::Double:
        return NumberKind::Floating;
    default:
        return NumberKind::NotANumber;
    }
}

bool isString(const QVariant &value)
{
    // SafeString has no fixed QMetaType id, so it is compared against the id registered at run
    // time.
    return value.typeId() == QMetaType::QString || value.typeId() == safeStringId();
}

bool isNumber(const QVariant &value)
{
    return numberKind(value) != NumberKind::NotANumber;
}

bool isSequence(const QVariant &value)
{
    // Lists are sequences at once; strings, byte arrays and SafeString are excluded even though
    // they could be iterated, and any other type counts when it converts to QSequentialIterable.
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return true;
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return false;
    default:
        return value.typeId() != safeStringId()
                && QMetaType::canConvert(value.metaType(),
                                         QMetaType::fromType<QSequentialIterable>());
    }
}

QVariantList toList(const QVariant &value)
{
    // A QVariantList is copied straight out of the variant without walking it.
    if (value.typeId() == QMetaType::QVariantList)
        return *static_cast<const QVariantList *>(value.constData());
    if (!isSequence(value))
        return {};
    QVariantList list;
    const auto iterable = value.value<QSequentialIterable>();
    for (const QVariant &item : iterable)
        list.append(item);
    return list;
}

bool isNull(const QVariant &value)
{
    // std::nullptr_t is null; a QObject pointer type is null only when the pointer it holds is.
    if (value.typeId() == QMetaType::Nullptr)
        return true;
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return value.value<QObject *>() == nullptr;
    return false;
}

std::optional<qlonglong> toInteger(const QVariant &value)
{
    switch (numberKind(value)) {
    case NumberKind::Signed:
        return value.toLongLong();
    case NumberKind::Unsigned: {
        const qulonglong n = value.toULongLong();
        // An unsigned value above the qlonglong maximum has no integer.
        if (n > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return qlonglong(n);
    }
    case NumberKind::Floating: {
        // trunc() cuts towards zero, so -2.7 gives -2; the bound of 9.2e18 stays below 2^63, and
        // NaN fails both comparisons.
        const double d = std::trunc(value.toDouble());
        // Beyond the range of qlonglong, or not a number at all, there is
        // no integer to give.
        if (!(d >= -9.2e18 && d <= 9.2e18))
            return std::nullopt;
        return qlonglong(d);
    }
    case NumberKind::NotANumber:
        break;
    }
    if (!isString(value))
        return std::nullopt;
    const QString string = plainText(value);
    const std::optional<QString> ascii = NumberReader(string).integer();
    if (!ascii)
        return std::nullopt;
    bool ok = false;
    // The digits are valid here, so a failed conversion means the value does not fit a qlonglong,
    // as «9223372036854775808» does not.
    const qlonglong number = ascii->toLongLong(&ok);
    return ok ? std::optional<qlonglong>(number) : std::nullopt;
}

std::optional<double> toFloat(const QVariant &value)
{
    // Every number converts straight to double, bool included.
    if (isNumber(value))
        return value.toDouble();
    if (!isString(value))
        return std::nullopt;
    const QString string = plainText(value);
    NumberReader reader(string);
    // Infinity and NaN are tried on the trimmed text before the digit syntax, which would refuse
    // them.
    if (const std::optional<double> special = specialFloat(reader.text()))
        return special;
    const std::optional<QString> ascii = reader.fractional();
    if (!ascii)
        return std::nullopt;
    // The syntax is valid, so a failed conversion is one out of range,
    // which gives infinity or zero as in Python, with the number's sign.
    const double number = QLocale::c().toDouble(*ascii);
    // copysign() keeps the sign of zero, so «-0» and «-1e-400» give -0.0.
    return std::copysign(number, ascii->startsWith(QLatin1Char('-')) ? -1.0 : 1.0);
}

bool pythonTruth(const QVariant &value)
{
    switch (numberKind(value)) {
    case NumberKind::Signed:
    case NumberKind::Unsigned:
        // Both integer kinds are true when not zero; the sign does not matter.
        return value.toLongLong() != 0;
    case NumberKind::Floating:
        return value.toDouble() != 0.0;
    case NumberKind::NotANumber:
        break;
    }
    // Strings, containers, missing and null values follow the library's variantIsTrue().
    return variantIsTrue(value);
}

std::optional<int> compareValues(const QVariant &left, const QVariant &right)
{
    const NumberKind leftKind = numberKind(left);
    const NumberKind rightKind = numberKind(right);
    // Numbers come first, so bool orders against numbers: true against 2 gives -1.
    if (leftKind != NumberKind::NotANumber && rightKind != NumberKind::NotANumber)
        return compareNumbers(left, leftKind, right, rightKind);
    if (isString(left) && isString(right))
        return compareCodePoints(plainText(left), plainText(right));
    if (isSequence(left) && isSequence(right))
        return compareSequences(toList(left), toList(right));
    // Beyond numbers, strings and sequences, only two values of the same type may have an order.
    if (left.typeId() != right.typeId())
        return std::nullopt;
    switch (left.typeId()) {
    case QMetaType::QDate:
        return order(left.toDate(), right.toDate());
    case QMetaType::QTime:
        return order(left.toTime(), right.toTime());
    case QMetaType::QDateTime:
        return order(left.toDateTime(), right.toDateTime());
    default:
        return std::nullopt;
    }
}

SafeString text(const QVariant &value)
{
    if (isString(value))
        return getSafeString(value);
    if (!value.isValid() || isNull(value))
        return SafeString(QString(), SafeString::IsNotSafe);
    if (isSequence(value))
        return toString(toList(value));
    return getSafeString(value);
}

QString plainText(const QVariant &value)
{
    // Strings give their text without a SafeString copied on the way.
    const int type = value.typeId();
    // A QString or SafeString is read straight from the variant's data; anything else goes through
    // text() and drops its marks.
    if (type == QMetaType::QString)
        return *static_cast<const QString *>(value.constData());
    if (type == safeStringId())
        return static_cast<const SafeString *>(value.constData())->nested();
    return text(value).nested();
}

} // namespace Torvo::PluginSupport
