// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_DATEFORMAT_H
#define TORVO_PLUGINSUPPORT_DATEFORMAT_H

#include <QtCore/qdatetime.h>
#include <QtCore/qlocale.h>
#include <QtCore/qstring.h>
#include <QtCore/qvarlengtharray.h>
#include <QtCore/qvariant.h>

#include <optional>

namespace Torvo {
class Context;
}

namespace Torvo::PluginSupport {

/*
 * The words that date formats write: names of months and days, and a.m.
 * and p.m. They are Django's English, or the names of a locale (QLocale's),
 * which then also stand in where Django has English words without a
 * counterpart in QLocale: "midnight" and "noon" become the hour with the
 * locale's a.m. or p.m. An English locale, or Qt's C locale, keeps
 * Django's English.
 */
class DateNames
{
public:
    /// Django's English.
    DateNames() = default;
    explicit DateNames(const QLocale &locale);
    /// The names of the locale of c's localizer, when it has one; else English.
    [[nodiscard]] static DateNames of(const Context *c);

    /// "January" (F), "January" as after a day (E), "Jan" (M), "Jan." (N).
    [[nodiscard]] QString month(int month) const;
    [[nodiscard]] QString monthAfterDay(int month) const;
    [[nodiscard]] QString shortMonth(int month) const;
    [[nodiscard]] QString apMonth(int month) const;
    /// "Friday" (l), "Fri" (D); dayOfWeek counts from Monday, 1.
    [[nodiscard]] QString day(int dayOfWeek) const;
    [[nodiscard]] QString shortDay(int dayOfWeek) const;
    /// "a.m." and "p.m." (a), "AM" and "PM" (A).
    [[nodiscard]] QString amPm(int hour) const;
    [[nodiscard]] QString upperAmPm(int hour) const;
    /// "midnight" and "noon" (P); nothing for other times.
    [[nodiscard]] std::optional<QString> hourName(const QTime &time) const;
    /// Whether these are Django's English names.
    [[nodiscard]] bool isEnglish() const { return !m_locale; }

private:
    std::optional<QLocale> m_locale;
};

/*
 * A date, a time or a date and time, formatted with Django's date format
 * characters ("jS F Y H:i"), with the names of a DateNames. Shared by the
 * date filters and the now tag. RFC 5322 dates ("r") and the English
 * ordinal suffixes ("S") are English whatever the names.
 *
 * The value is a QDate, a QTime or a QDateTime, or a string holding one in
 * ISO 8601 form ("2008-01-02", "10:30", "2008-01-02T10:30:00+02:00"). A
 * QDateTime in local time stands for a naive datetime: the time-zone
 * characters answer with the system zone, except "e", which is empty as
 * for a naive value. A QDate or a QTime has no time zone at all.
 *
 * Formatting fails (no result) where the value lacks what a character asks
 * for: the time of a date, the date of a time.
 */
class DateFormat
{
public:
    enum Kind { Invalid, DateOnly, TimeOnly, DateAndTime };

    explicit DateFormat(const QVariant &value);
    explicit DateFormat(const QDateTime &dateTime);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isValid() const { return m_kind != Invalid; }
    /// The value as a date and time; a QDate starts at midnight, local time.
    [[nodiscard]] QDateTime dateTime() const;

    /// All format characters: the rules of the date filter and the now tag.
    [[nodiscard]] std::optional<QString> format(const QString &format,
                                                const DateNames &names = DateNames()) const;
    /// Time characters only: the rules of the time filter.
    [[nodiscard]] std::optional<QString> formatTime(const QString &format,
                                                    const DateNames &names = DateNames()) const;

    /// The format behind a name such as "DATE_FORMAT" or "SHORT_DATE_FORMAT";
    /// any other text is a format itself and comes back unchanged.
    [[nodiscard]] static QString namedFormat(const QString &name);

private:
    enum class Mode { DateFormat, TimeFormat };
    [[nodiscard]] std::optional<QString> formatWith(const QString &format, Mode mode,
                                                    const DateNames &names) const;
    // The text being formatted, on the stack while it is short.
    using Text = QVarLengthArray<QChar, 64>;
    // Appends what c stands for to out; false when the value lacks it.
    [[nodiscard]] bool appendCharacter(QChar c, Mode mode, const DateNames &names,
                                       Text &out) const;
    // The numbers and English names, written without a string of their own.
    [[nodiscard]] bool appendPlain(QChar c, const DateNames &names, Text &out) const;
    [[nodiscard]] std::optional<QString> character(QChar c, const DateNames &names) const;
    [[nodiscard]] bool hasTimeZone() const;

    Kind m_kind = Invalid;
    QDate m_date;
    // The parts of m_date, worked out once.
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    QTime m_time;
    QDateTime m_dateTime;
};

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_DATEFORMAT_H
