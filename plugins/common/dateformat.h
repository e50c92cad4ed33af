// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_DATEFORMAT_H
#define TORVO_PLUGINSUPPORT_DATEFORMAT_H

#include <QtCore/qdatetime.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <optional>

namespace Torvo::PluginSupport {

/*
 * A date, a time or a date and time, formatted with Django's date format
 * characters ("jS F Y H:i") and English month and day names. Shared by the
 * date filters and the now tag.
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
    [[nodiscard]] std::optional<QString> format(const QString &format) const;
    /// Time characters only: the rules of the time filter.
    [[nodiscard]] std::optional<QString> formatTime(const QString &format) const;

    /// The format behind a name such as "DATE_FORMAT" or "SHORT_DATE_FORMAT";
    /// any other text is a format itself and comes back unchanged.
    [[nodiscard]] static QString namedFormat(const QString &name);

private:
    enum class Mode { DateFormat, TimeFormat };
    [[nodiscard]] std::optional<QString> formatWith(const QString &format, Mode mode) const;
    [[nodiscard]] std::optional<QString> character(QChar c, Mode mode) const;
    [[nodiscard]] bool hasTimeZone() const;

    Kind m_kind = Invalid;
    QDate m_date;
    QTime m_time;
    QDateTime m_dateTime;
};

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_DATEFORMAT_H
