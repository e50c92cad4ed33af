// SPDX-License-Identifier: MIT
// Filters on numbers.

#include "filters_p.h"
#include "values_p.h"

#include <localeof.h>

#include <torvo/util.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Torvo::DefaultFilters {

namespace {

QVariant integerResult(qlonglong n)
{
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return int(n);
    return n;
}

} // namespace

/*
 * Integer addition when both sides read as integers; otherwise strings are
 * concatenated and lists joined; anything else gives an empty string.
 */
QVariant add(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> left = toInteger(input);
    const std::optional<qlonglong> right = toInteger(argument);
    qlonglong sum = 0;
    if (left && right && !__builtin_add_overflow(*left, *right, &sum))
        return integerResult(sum);
    if (isString(input) && isString(argument)) {
        const SafeString left = text(input);
        const SafeString right = text(argument);
        Filter::checkOutputSize(left.nested().size() + right.nested().size());
        return QVariant::fromValue(left + right);
    }
    if (isSequence(input) && isSequence(argument)) {
        const QVariantList left = toList(input);
        const QVariantList right = toList(argument);
        Filter::checkOutputSize(left.size() + right.size());
        return left + right;
    }
    const std::optional<double> x = toFloat(input);
    const std::optional<double> y = toFloat(argument);
    if (x && y && !isString(input) && !isString(argument))
        return *x + *y;
    return QString();
}

// Whether the value divides by the argument; an empty string when either
// is not an integer or the argument is zero.
QVariant divisibleby(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> value = toInteger(input);
    const std::optional<qlonglong> divisor = toInteger(argument);
    if (!value || !divisor || *divisor == 0)
        return QString();
    if (*divisor == -1)
        return true;
    return *value % *divisor == 0;
}

namespace {

// A number with one decimal, rounded to nearest (ties to even).
QString oneDecimal(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return QString::fromLatin1(buffer);
}

} // namespace

/*
 * A byte count in readable units of 1024: "1 byte", "117 bytes",
 * "1.0 KB", "4.1 MB", up to PB, with no-break spaces. A value that is not
 * an integer counts as 0 bytes.
 */
QVariant filesizeformat(const Filter &, const QVariant &input, const QVariant &, bool)
{
    const std::optional<qlonglong> size = toInteger(input);
    if (!size)
        return avoidWrapping(QStringLiteral("0 bytes"));

    const bool negative = *size < 0;
    const double bytes = std::fabs(double(*size));
    static const std::array<const char *, 5> units = {"KB", "MB", "GB", "TB", "PB"};
    QString value;
    if (bytes < 1024) {
        const qlonglong count = negative ? -*size : *size;
        value = QString::number(count)
                + (count == 1 ? QLatin1String(" byte") : QLatin1String(" bytes"));
    } else {
        std::size_t unit = 0;
        double scaled = bytes / 1024;
        while (unit + 1 < units.size() && scaled >= 1024) {
            scaled /= 1024;
            ++unit;
        }
        value = oneDecimal(scaled) + QLatin1Char(' ') + QLatin1String(units.at(unit));
    }
    if (negative)
        value.prepend(QLatin1Char('-'));
    return avoidWrapping(value);
}

namespace {

// A decimal number: (-1)^negative × coefficient × 10^exponent, the
// coefficient written in decimal digits without leading zeros.
struct Decimal
{
    bool negative = false;
    QString coefficient;
    int exponent = 0;
};

// The decimal behind a number's shortest text ("34.0", "1e+16", "-5").
Decimal decimalFromText(const QString &number)
{
    Decimal d;
    QString mantissa = number;
    const qsizetype e = number.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        mantissa = number.left(e);
        d.exponent = number.mid(e + 1).toInt();
    }
    if (mantissa.startsWith(QLatin1Char('-'))) {
        d.negative = true;
        mantissa.remove(0, 1);
    }
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        d.exponent -= int(mantissa.size() - point - 1);
        mantissa.remove(point, 1);
    }
    qsizetype leading = 0;
    while (leading + 1 < mantissa.size() && mantissa.at(leading) == QLatin1Char('0'))
        ++leading;
    d.coefficient = mantissa.mid(leading);
    return d;
}

// The number as a decimal the way the filter reads it: integers exactly,
// everything else through its double value.
std::optional<Decimal> decimalFrom(const QVariant &value)
{
    switch (PluginSupport::numberKind(value)) {
    case PluginSupport::NumberKind::Signed:
        return decimalFromText(QString::number(value.toLongLong()));
    case PluginSupport::NumberKind::Unsigned:
        return decimalFromText(QString::number(value.toULongLong()));
    default:
        break;
    }
    const std::optional<double> number = toFloat(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // The shortest digits that give the double back, as its repr has them:
    // "d.ddde±xx" holds the coefficient and the exponent of its first digit.
    char text[32];
    const char *const end = std::to_chars(text, text + sizeof text, std::fabs(*number),
                                          std::chars_format::scientific)
                                    .ptr;
    const char *const e = std::find(static_cast<const char *>(text), end, 'e');
    char16_t digits[sizeof text];
    qsizetype count = 0;
    for (const char *p = text; p < e; ++p) {
        if (*p != '.')
            digits[count++] = char16_t(*p);
    }
    int exponent = 0;
    for (const char *p = e + 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    Decimal d;
    d.negative = std::signbit(*number);
    d.coefficient = QString(reinterpret_cast<const QChar *>(digits), count);
    d.exponent = (e[1] == '-' ? -exponent : exponent) - int(count - 1);
    return d;
}

bool isZero(QStringView digits)
{
    return std::all_of(digits.cbegin(), digits.cend(),
                       [](QChar c) { return c == QLatin1Char('0'); });
}

// The digits of |d| rounded half away from zero to places decimals (an
// integer scaled by 10^places).
QString roundedDigits(const Decimal &d, int places)
{
    const int shift = d.exponent + places;
    if (shift >= 0) {
        QString digits;
        digits.reserve(d.coefficient.size() + shift);
        digits += d.coefficient;
        digits.resize(d.coefficient.size() + shift, QLatin1Char('0'));
        return digits;
    }
    const qsizetype kept = d.coefficient.size() + shift;
    if (kept < 0)
        return QStringLiteral("0");
    QString digits = d.coefficient.left(kept);
    const bool roundUp = d.coefficient.at(kept).digitValue() >= 5;
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    return digits;
}

// Thousands separated by separator.
QString grouped(const QString &digits, const QString &separator)
{
    QString result = digits;
    for (qsizetype i = result.size() - 3; i > 0; i -= 3)
        result.insert(i, separator);
    return result;
}

} // namespace

/*
 * A number with a fixed count of decimals, rounded half away from zero.
 *
 *   (none) or -N   N decimals (1 by default), none at all for a whole number
 *   N              exactly N decimals
 *   ...g           the same, with thousands separated
 *
 * The decimal point and the thousands separator are those of the locale
 * that the context's localizer has current; a point and commas without one.
 * The number is read from its shortest decimal text, so 2.675 rounds to
 * 2.68. A value that is not a number gives an empty string; a precision
 * that is not an integer, a number with more than 200 digits, infinity and
 * NaN leave the input as it is.
 */
QVariant floatformat(const Filter &filter, const QVariant &input, const QVariant &argument, bool)
{
    bool grouping = false;
    QVariant precision = argument.isValid() ? argument : QVariant(-1);
    if (isString(precision)) {
        QString conversion = plainText(precision);
        if (conversion.endsWith(QLatin1Char('g'))) {
            grouping = true;
            conversion.chop(1);
            precision = conversion.isEmpty() ? QVariant(-1) : QVariant(conversion);
        }
    }

    const std::optional<double> number = toFloat(input);
    if (!number && !toInteger(input))
        return QString();
    const std::optional<qlonglong> places = toInteger(precision);
    if (!places || std::abs(*places) > 10000)
        return input;
    const std::optional<Decimal> decimal = decimalFrom(input);
    if (!decimal || decimal->coefficient.size() + std::abs(decimal->exponent) > 200)
        return input;

    const int count = int(std::abs(*places));
    // Whole when the digits after the point, if any, are all zeros.
    const bool whole = decimal->exponent >= 0
            || isZero(QStringView(decimal->coefficient)
                              .last(std::min<qsizetype>(-decimal->exponent,
                                                        decimal->coefficient.size())));
    const int decimals = whole && *places < 0 ? 0 : count;
    QString digits = roundedDigits(*decimal, decimals);
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals + 1 - digits.size(), QLatin1Char('0')));
    const std::optional<QLocale> locale = PluginSupport::localeOf(filter.context());
    const QStringView integerDigits = QStringView(digits).left(digits.size() - decimals);
    QString result;
    result.reserve(digits.size() + 2);
    if (decimal->negative && !isZero(digits))
        result += QLatin1Char('-');
    if (grouping)
        result += grouped(integerDigits.toString(),
                          locale ? locale->groupSeparator() : QStringLiteral(","));
    else
        result += integerDigits;
    if (decimals > 0) {
        if (locale)
            result += locale->decimalPoint();
        else
            result += QLatin1Char('.');
        result += QStringView(digits).right(decimals);
    }
    return QVariant::fromValue(SafeString(result, SafeString::IsSafe));
}

/*
 * The digit of an integer at the given place, 1 being the rightmost; 0
 * past the leftmost digit. The input comes back as it was when either it
 * or the place is not an integer, and as an integer for places below 1.
 */
QVariant getDigit(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qlonglong> place = toInteger(argument);
    const std::optional<qlonglong> value = toInteger(input);
    if (!place || !value)
        return input;
    if (*place < 1)
        return integerResult(*value);
    const QString digits = QString::number(*value);
    if (*place > digits.size())
        return 0;
    const int digit = digits.at(digits.size() - *place).digitValue();
    return digit < 0 ? input : QVariant(digit);
}

} // namespace Torvo::DefaultFilters
