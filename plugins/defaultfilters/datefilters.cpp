// SPDX-License-Identifier: MIT
// Filters on dates and times. Values are QDate, QTime and QDateTime, or
// strings holding one in ISO 8601 form (an extension over Django).

#include "filters_p.h"
#include "values_p.h"

#include <dateformat.h>

#include <array>

namespace Torvo::DefaultFilters {

using PluginSupport::DateFormat;
using PluginSupport::DateNames;

namespace {

DateFormat dateValue(const QVariant &value)
{
    return DateFormat(isString(value) ? QVariant(plainText(value)) : value);
}

// The format named or written in the argument, or the default format.
QString formatArgument(const QVariant &argument, const QString &fallback)
{
    const QString format = plainText(argument);
    return DateFormat::namedFormat(format.isEmpty() ? fallback : format);
}

} // namespace

/*
 * Formats with Django's date format characters; without an argument in
 * DATE_FORMAT ("N j, Y"). Names of months and days are those of the
 * context's locale, when its localizer has one. A value that is not a
 * date, and a format that asks a date for its time or a time for its date,
 * give an empty string.
 */
QVariant date(const Filter &filter, const QVariant &input, const QVariant &argument, bool)
{
    const DateFormat value = dateValue(input);
    return value
            .format(formatArgument(argument, QStringLiteral("DATE_FORMAT")),
                    DateNames::of(filter.context()))
            .value_or(QString());
}

// As date, with time characters only; TIME_FORMAT ("P") by default.
QVariant time(const Filter &filter, const QVariant &input, const QVariant &argument, bool)
{
    const DateFormat value = dateValue(input);
    return value
            .formatTime(formatArgument(argument, QStringLiteral("TIME_FORMAT")),
                        DateNames::of(filter.context()))
            .value_or(QString());
}

namespace {

// Leap years in [from, to), as Python's calendar.leapdays().
int leapDays(int from, int to)
{
    const auto floorDiv = [](int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    --from;
    --to;
    return (floorDiv(to, 4) - floorDiv(from, 4)) - (floorDiv(to, 100) - floorDiv(from, 100))
            + (floorDiv(to, 400) - floorDiv(from, 400));
}

// Seconds from start to end, counted on the wall clock when both are in
// local time and in real time otherwise.
qlonglong secondsBetween(const QDateTime &start, const QDateTime &end)
{
    qlonglong msecs = 0;
    if (start.timeSpec() == Qt::LocalTime && end.timeSpec() == Qt::LocalTime)
        msecs = QDateTime(start.date(), start.time(), Qt::UTC)
                        .msecsTo(QDateTime(end.date(), end.time(), Qt::UTC));
    else
        msecs = start.msecsTo(end);
    return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
}

/*
 * The time from d to now in the two largest adjacent units, years (365
 * days, leap days discounted), months (30 days), weeks, days, hours and
 * minutes: "4 days, 6 hours". No-break spaces keep number and unit
 * together. "0 minutes" when d is not before now.
 */
QString timeSince(QDateTime d, QDateTime now, bool reversed)
{
    if (reversed)
        std::swap(d, now);

    struct Unit
    {
        qlonglong seconds;
        const char *singular;
        const char *plural;
    };
    static constexpr std::array<Unit, 6> units = {{
            {60 * 60 * 24 * 365, "year", "years"},
            {60 * 60 * 24 * 30, "month", "months"},
            {60 * 60 * 24 * 7, "week", "weeks"},
            {60 * 60 * 24, "day", "days"},
            {60 * 60, "hour", "hours"},
            {60, "minute", "minutes"},
    }};

    int leapdays = leapDays(d.date().year(), now.date().year());
    if (leapdays != 0) {
        if (QDate::isLeapYear(d.date().year()))
            leapdays -= 1;
        else if (QDate::isLeapYear(now.date().year()))
            leapdays += 1;
    }
    qlonglong since = secondsBetween(d, now) - qlonglong(leapdays) * 24 * 60 * 60;

    const auto phrase = [](qlonglong count, const Unit &unit) {
        return QString::number(count) + QChar(0xa0)
                + QLatin1String(count == 1 ? unit.singular : unit.plural);
    };
    std::size_t i = 0;
    while (i < units.size() && since / units[i].seconds == 0)
        ++i;
    if (since <= 0 || i == units.size())
        return phrase(0, units.back());

    QStringList parts;
    for (; i < units.size() && parts.size() < 2; ++i) {
        const qlonglong count = since / units[i].seconds;
        if (count == 0)
            break;
        parts.append(phrase(count, units[i]));
        since -= units[i].seconds * count;
    }
    return parts.join(QLatin1String(", "));
}

QVariant timeDistance(const QVariant &input, const QVariant &argument, bool reversed)
{
    if (!pythonTruth(input))
        return QString();
    const DateFormat value = dateValue(input);
    const QDateTime d = value.dateTime();
    if (!d.isValid())
        return QString();
    QDateTime now;
    if (pythonTruth(argument)) {
        now = dateValue(argument).dateTime();
        if (!now.isValid())
            return QString();
    } else {
        now = d.timeSpec() == Qt::LocalTime ? QDateTime::currentDateTime()
                                            : QDateTime::currentDateTimeUtc();
    }
    return timeSince(d, now, reversed);
}

} // namespace

// The time since the value, up to now or to the date in the argument.
QVariant timesince(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return timeDistance(input, argument, false);
}

// The time until the value, from now or from the date in the argument.
QVariant timeuntil(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return timeDistance(input, argument, true);
}

} // namespace Torvo::DefaultFilters
