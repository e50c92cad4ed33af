// SPDX-License-Identifier: MIT
// Filters that choose between values, and pprint.
//
// Python's None is an invalid QVariant here (which is also what a missing
// variable gives), a null pointer or a null QObject pointer.

#include "filters_p.h"
#include "values_p.h"

#include <QtCore/qassociativeiterable.h>

namespace Torvo::DefaultFilters {

// The argument when the value is false (empty, zero or None).
QVariant defaultValue(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return pythonTruth(input) ? input : argument;
}

// The argument when the value is None.
QVariant defaultIfNone(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return isNull(input) ? argument : input;
}

/*
 * A plural suffix unless the value is 1 (or "1", or a list of one):
 * "s" by default, the argument, or the part of "singular,plural" that
 * applies. An argument with more than one comma, and a value that is
 * neither a number nor a list, give an empty string.
 */
QVariant pluralize(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    QString suffixes = argument.isValid() ? plainText(argument) : QStringLiteral("s");
    if (!suffixes.contains(QLatin1Char(',')))
        suffixes.prepend(QLatin1Char(','));
    const QStringList bits = suffixes.split(QLatin1Char(','));
    if (bits.size() > 2)
        return QString();
    const QString &singular = bits.at(0);
    const QString &plural = bits.at(1);

    if (const std::optional<double> number = toFloat(input))
        return *number == 1.0 ? singular : plural;
    if (isString(input))
        return QString();
    if (isSequence(input))
        return toList(input).size() == 1 ? singular : plural;
    if (isMapping(input))
        return input.value<QAssociativeIterable>().size() == 1 ? singular : plural;
    return QString();
}

// A Python-like literal of the value, for debugging; mappings with their
// keys sorted, as Python's pprint writes dicts.
QVariant pprint(const Filter &, const QVariant &input, const QVariant &, bool)
{
    return sortedRepr(input);
}

/*
 * One of the words of "yes,no,maybe" (or of the argument) for a true,
 * false or None value; without a third word None gives the second. An
 * argument with fewer than two words leaves the value as it is.
 */
QVariant yesno(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const QString words = argument.isValid() ? plainText(argument) : QStringLiteral("yes,no,maybe");
    const QStringList bits = words.split(QLatin1Char(','));
    if (bits.size() < 2)
        return input;
    const QString &yes = bits.at(0);
    const QString &no = bits.at(1);
    // Python unpacks exactly three words; any other count falls back to
    // the second word for None.
    const QString &maybe = bits.size() == 3 ? bits.at(2) : bits.at(1);
    if (isNull(input))
        return maybe;
    return pythonTruth(input) ? yes : no;
}

} // namespace Torvo::DefaultFilters
