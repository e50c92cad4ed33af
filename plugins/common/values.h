// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_VALUES_H
#define TORVO_PLUGINSUPPORT_VALUES_H

#include <torvo/orderedmap.h>
#include <torvo/safestring.h>

#include <QtCore/qvariant.h>

#include <optional>

/*
 * What the standard tags and filters make of template values: kinds of
 * value, numbers, truth, order and string forms, written once for both
 * libraries.
 *
 * Two sets of rules meet in templates. The library's own, variantIsTrue()
 * and equals() of <torvo/util.h>, decide conditions and equality, and the
 * tags follow them. Django's filters apply Python's rules to Python
 * objects; where a filter must do the same to give Django's results, the
 * Python rule is one function here, named for what it follows
 * (pythonTruth(), toInteger() as int(), toFloat() as float()).
 *
 * Missing and null values differ. A variable the context does not have
 * resolves to an invalid QVariant: it is missing. A null value is a
 * QVariant holding std::nullptr_t (what Qt makes of JSON null) or a null
 * QObject pointer: it stands for Python's None. Both print as nothing.
 */

namespace Torvo::PluginSupport {

/*
 * How a value holds a number: in a signed integer type (bool and the char
 * types included, as Python counts bool), an unsigned one, a floating-point
 * one, or not at all. The one list of Qt's arithmetic types for the
 * plugins.
 */
enum class NumberKind { NotANumber, Signed, Unsigned, Floating };
[[nodiscard]] NumberKind numberKind(const QVariant &value);

/// A QString or a SafeString.
[[nodiscard]] bool isString(const QVariant &value);
/// A number of any Qt arithmetic type; bool counts, as in Python.
[[nodiscard]] bool isNumber(const QVariant &value);
/// A list-like value: QVariantList, QStringList or another sequential
/// container; strings and byte arrays are not sequences here.
[[nodiscard]] bool isSequence(const QVariant &value);
/// A hash-like value: QVariantHash, QVariantMap, OrderedMap or another
/// associative container; toOrderedMap() walks it in the library's order.
using Torvo::isMapping;
/// The elements of a sequence; empty for anything else.
[[nodiscard]] QVariantList toList(const QVariant &value);
/// Python's None: a null value (std::nullptr_t, a null QObject pointer).
/// A missing value is not null.
[[nodiscard]] bool isNull(const QVariant &value);

/// Python's idea of whitespace (str.isspace()).
[[nodiscard]] inline bool isSpace(QChar c)
{
    // Python also counts the ASCII information separators as whitespace.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r') || (u >= 0x1c && u <= 0x1f);
    return c.isSpace();
}

/*
 * Python's int(): integers and booleans, floating-point numbers cut towards
 * zero, and strings holding an integer:
 *
 *   [blanks] [+|-] digit {[_] digit} [blanks]
 *
 * where a digit is any Unicode decimal digit. Nothing for anything else,
 * and for integers beyond the range of qlonglong.
 */
[[nodiscard]] std::optional<qlonglong> toInteger(const QVariant &value);

/*
 * Python's float(): numbers and booleans, and strings holding a number:
 *
 *   [blanks] [+|-] (digits [. [digits]] | . digits) [(e|E) [+|-] digits] [blanks]
 *   [blanks] [+|-] (inf | infinity | nan) [blanks]       (any case)
 *
 * digits as for toInteger(), underscores between them. Too large a number
 * is infinite, too small a one zero. Nothing for anything else.
 */
[[nodiscard]] std::optional<double> toFloat(const QVariant &value);

/*
 * Python's truth, which Django's filters (default, yesno, timesince ...)
 * apply: false for zero, empty strings and containers, None and missing
 * values. It differs from the library's variantIsTrue(), which conditions
 * use, in one point: a negative number is true here.
 */
[[nodiscard]] bool pythonTruth(const QVariant &value);

/*
 * The order of two values as Python orders them: negative, zero or
 * positive, or nothing when they cannot be ordered. Numbers of any type
 * compare numerically (NaN with nothing), strings by code point, dates,
 * times and dates with times each among their own kind, sequences element
 * by element (the first pair that is not equal decides, else the length).
 * Any other pair, a missing or null value included, has no order.
 */
[[nodiscard]] std::optional<int> compareValues(const QVariant &left, const QVariant &right);

/*
 * The string form that tags and filters work on: strings with their safety
 * marks, sequences in the library's printed list form, nothing for a null
 * or missing value, else the value's own text (getSafeString()).
 */
[[nodiscard]] SafeString text(const QVariant &value);
/// The text of text(), without marks.
[[nodiscard]] QString plainText(const QVariant &value);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_VALUES_H
