// SPDX-License-Identifier: MIT
#include "l10n/substitution_p.h"

#include <torvo/safestring.h>

#include <QtCore/qdatetime.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Torvo::Substitution {

namespace {

// A place marker as QString::arg reads it: a percent sign, an optional L
// (a number in the default locale's form) and one or two decimal digits.
struct Marker
{
    qsizetype position;
    qsizetype length;
    int number;
    bool localized;
};

constexpr int markerNumbers = 100;

QList<Marker> findMarkers(const QString &text)
{
    QList<Marker> markers;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while ((i = text.indexOf(QLatin1Char('%'), i)) != -1) {
        qsizetype next = i + 1;
        const bool localized = next < size && text.at(next) == QLatin1Char('L');
        if (localized)
            ++next;
        const int digit = next < size ? text.at(next).digitValue() : -1;
        if (digit == -1) {
            i = next;
            continue;
        }
        int number = digit;
        ++next;
        if (next < size && text.at(next).digitValue() != -1)
            number = 10 * number + text.at(next++).digitValue();
        markers.append({i, next - i, number, localized});
        i = next;
    }
    return markers;
}

/*
 * The text an argument stands for, by its type:
 *
 *   int          the number in base 10
 *   double       'g' format as QString::arg gives it (six significant digits)
 *   QDateTime    Qt::TextDate form
 *   SafeString   its text
 *   other        the QString the meta-type system converts it to; empty
 *                without a conversion and for an invalid value
 *
 * Numbers take the default locale's form at an %L marker. Only exactly int
 * and double are numbers here; other numeric types are converted to text.
 */
QString argumentText(const QVariant &argument, bool localized)
{
    const QString marker = localized ? QStringLiteral("%L1") : QStringLiteral("%1");
    switch (argument.typeId()) {
    case QMetaType::Int:
        return marker.arg(qlonglong(argument.toInt()), 0, 10, QLatin1Char(' '));
    case QMetaType::Double:
        return marker.arg(argument.toDouble(), 0, 'g', -1, QLatin1Char(' '));
    case QMetaType::QDateTime:
        return argument.toDateTime().toString(Qt::TextDate);
    default:
        break;
    }
    if (argument.metaType() == QMetaType::fromType<SafeString>())
        return argument.value<SafeString>().nested();
    return argument.toString();
}

} // namespace

/*
 * One pass over the text. The distinct marker numbers, in increasing order,
 * take the arguments in list order; every marker with the same number gets
 * the same argument. Because the result is built in one pass, an argument
 * whose text holds something like %2 is written as it is instead of being
 * filled in by a later argument.
 */
QString substituteArguments(const QString &text, const QVariantList &arguments)
{
    if (arguments.isEmpty())
        return text;
    const QList<Marker> markers = findMarkers(text);
    if (markers.isEmpty())
        return text;

    std::array<bool, markerNumbers> used{};
    for (const Marker &marker : markers)
        used[marker.number] = true;
    std::array<qsizetype, markerNumbers> argumentIndex;
    argumentIndex.fill(-1);
    qsizetype nextArgument = 0;
    for (int number = 0; number < markerNumbers && nextArgument < arguments.size(); ++number) {
        if (used[number])
            argumentIndex[number] = nextArgument++;
    }

    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (const Marker &marker : markers) {
        const qsizetype index = argumentIndex[marker.number];
        if (index == -1)
            continue;
        result += QStringView(text).sliced(copied, marker.position - copied);
        result += argumentText(arguments.at(index), marker.localized);
        copied = marker.position + marker.length;
    }
    result += QStringView(text).sliced(copied);
    return result;
}

/*
 * Scans for percent signs:
 *   %Ln   the count as the default locale writes it
 *   %n    the count in plain decimal
 * Scanning goes on after the inserted number; any other percent sign stays.
 */
QString substituteCount(const QString &text, int count)
{
    return substituteCount(text, QVariant(count));
}

QString substituteCount(const QString &text, const QVariant &count)
{
    if (pluralNumber(count) < 0)
        return text;
    const QString plain = argumentText(count, false);
    const QString localized = argumentText(count, true);
    const qsizetype size = text.size();
    QString result;
    result.reserve(size);
    for (qsizetype i = 0; i < size;) {
        if (text.at(i) == QLatin1Char('%') && i + 1 < size) {
            if (text.at(i + 1) == QLatin1Char('n')) {
                result += plain;
                i += 2;
                continue;
            }
            if (text.at(i + 1) == QLatin1Char('L') && i + 2 < size
                && text.at(i + 2) == QLatin1Char('n')) {
                result += localized;
                i += 3;
                continue;
            }
        }
        result += text.at(i);
        ++i;
    }
    return result;
}

int pluralNumber(const QVariant &count)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    switch (count.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
        return int(std::min(count.toULongLong(), qulonglong(highest)));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = count.toDouble();
        if (std::isnan(number))
            return 0;
        return int(qRound64(std::clamp(number, double(lowest), double(highest))));
    }
    default:
        return int(std::clamp(count.toLongLong(), qlonglong(lowest), qlonglong(highest)));
    }
}

} // namespace Torvo::Substitution
