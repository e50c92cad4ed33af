// SPDX-License-Identifier: MIT
#include "dateformat.h"
#include "localeof.h"

#include <QtCore/qtimezone.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace Torvo::PluginSupport {

namespace {

// English month names, January first, indexed by month minus one; the English short month is the
// first three letters, so September gives "Sep".
constexpr std::array<const char *, 12> monthNames
        = {"January", "February", "March",     "April",   "May",      "June",
           "July",    "August",   "September", "October", "November", "December"};

// Associated Press style abbreviations ("N").
constexpr std::array<const char *, 12> monthNamesAp
        = {"Jan.", "Feb.", "March", "April", "May",  "June",
           "July", "Aug.", "Sept.", "Oct.",  "Nov.", "Dec."};

// Monday first, as QDate::dayOfWeek() counts from 1.
constexpr std::array<const char *, 7> dayNames
        = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// A set of ASCII characters, for lookups by bit.
class CharacterSet
{
public:
    // Sets one bit per character: codes 0 to 63 in the first word, 64 to 127 in the second, so 'd'
    // (100) is bit 36 of the second word. The characters given must be ASCII.
    constexpr explicit CharacterSet(const char *characters)
    {
        for (; *characters; ++characters)
            m_bits[size_t(*characters) / 64] |= quint64(1) << (size_t(*characters) % 64);
    }
    // Anything at or above 128 is outside the set, which also keeps the word index within the two
    // words.
    [[nodiscard]] constexpr bool contains(QChar c) const
    {
        return c.unicode() < 128 && (m_bits[c.unicode() / 64] >> (c.unicode() % 64) & 1);
    }

private:
    quint64 m_bits[2] = {};
};

// The characters that stand for something; everything else is literal.
constexpr CharacterSet formatCharacters("aAbcdDeEfFgGhHiIjlLmMnNoOPrsStTUuwWyYzZ");
// The subset that a time format understands; the rest belong to dates.
constexpr CharacterSet timeCharacters("aAefgGhHiOPsTuZ");
// Time characters that only ask for the time zone, which a date lacks.
constexpr CharacterSet timeZoneCharacters("eOTZ");

// Appends the decimal digits of n, at least two of them when padded.
void appendNumber(QVarLengthArray<QChar, 64> &out, int n, bool padded = false)
{
    // Twelve slots hold the ten digits of any int plus a padding zero or a minus sign, filled from
    // the end backwards.
    char16_t digits[12];
    char16_t *const end = digits + 12;
    char16_t *p = end;
    // Taking the magnitude in unsigned arithmetic works for the most negative int too, whose
    // negation would overflow int.
    unsigned magnitude = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    // Padding adds one zero before a single digit and before the sign, so 7 gives "07" and -5
    // gives "-05".
    if (padded && end - p < 2)
        *--p = u'0';
    if (n < 0)
        *--p = u'-';
    out.append(reinterpret_cast<const QChar *>(p), end - p);
}

// m runs from 1 to 12; at() throws std::out_of_range outside that range.
QString englishMonth(int m)
{
    return QLatin1String(monthNames.at(m - 1));
}

QString englishDay(int dayOfWeek)
{
    return QLatin1String(dayNames.at(dayOfWeek - 1));
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Seconds are always written; milliseconds appear only when nonzero, as six digits of
// microseconds, so 250 ms gives ".250000".
QString isoTime(const QTime &time)
{
    QString text = QStringLiteral("%1:%2:%3")
                           .arg(twoDigits(time.hour()), twoDigits(time.minute()),
                                twoDigits(time.second()));
    if (time.msec() != 0)
        text += QStringLiteral(".%1").arg(time.msec() * 1000, 6, 10, QLatin1Char('0'));
    return text;
}

// The year is zero-padded to four digits, so year 800 starts "0800-".
QString isoDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
            .arg(date.year(), 4, 10, QLatin1Char('0'))
            .arg(twoDigits(date.month()), twoDigits(date.day()));
}

// "+HH:MM" for ISO 8601, "+HHMM" when compact.
QString utcOffset(int seconds, bool compact)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int magnitude = std::abs(seconds);
    // Hours and the remaining minutes of the magnitude: -19800 seconds gives "-05:30", or "-0530"
    // when compact; zero gets "+".
    return sign + twoDigits(magnitude / 3600) + (compact ? QString() : QStringLiteral(":"))
            + twoDigits(magnitude / 60 % 60);
}

// Splits off the date and time of an ISO 8601 string; a blank may stand
// for the "T" between them.
QVariant parseIso(const QString &input)
{
    QString text = input.trimmed();
    // A blank right after a "YYYY-MM-DD" date becomes "T", so "2008-01-02 10:30" parses as a date
    // and time.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    // The kind comes from the text: a "T" means a date and time, else a "-" means a date, else it
    // is a time such as "10:30". Text that fails to parse gives an invalid QVariant.
    if (text.contains(QLatin1Char('T'))) {
        const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
        return dateTime.isValid() ? QVariant(dateTime) : QVariant();
    }
    if (text.contains(QLatin1Char('-'))) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? QVariant(time) : QVariant();
}

} // namespace

DateNames::DateNames(const QLocale &locale)
{
    // C and English locales leave m_locale empty, so every name falls back to the English tables.
    if (locale.language() != QLocale::C && locale.language() != QLocale::English)
        m_locale = locale;
}

DateNames DateNames::of(const Context *c)
{
    const std::optional<QLocale> locale = localeOf(c);
    return locale ? DateNames(*locale) : DateNames();
}

QString DateNames::month(int month) const
{
    // With a locale, month() uses QLocale's standalone form and monthAfterDay() its formatting
    // form; the two differ in languages that inflect a month after a day number.
    return m_locale ? m_locale->standaloneMonthName(month) : englishMonth(month);
}

QString DateNames::monthAfterDay(int month) const
{
    return m_locale ? m_locale->monthName(month) : englishMonth(month);
}

QString DateNames::shortMonth(int month) const
{
    return m_locale ? m_locale->standaloneMonthName(month, QLocale::ShortFormat)
                    : englishMonth(month).left(3);
}

QString DateNames::apMonth(int month) const
{
    return m_locale ? m_locale->monthName(month, QLocale::ShortFormat)
                    : QLatin1String(monthNamesAp.at(month - 1));
}

QString DateNames::day(int dayOfWeek) const
{
    return m_locale ? m_locale->dayName(dayOfWeek) : englishDay(dayOfWeek);
}

QString DateNames::shortDay(int dayOfWeek) const
{
    return m_locale ? m_locale->dayName(dayOfWeek, QLocale::ShortFormat)
                    : englishDay(dayOfWeek).left(3);
}

QString DateNames::amPm(int hour) const
{
    // A locale has a single a.m. and p.m. text, so a and A write the same words there. Hours 12 to
    // 23 count as p.m.
    if (m_locale)
        return hour > 11 ? m_locale->pmText() : m_locale->amText();
    return hour > 11 ? QStringLiteral("p.m.") : QStringLiteral("a.m.");
}

QString DateNames::upperAmPm(int hour) const
{
    if (m_locale)
        return hour > 11 ? m_locale->pmText() : m_locale->amText();
    return hour > 11 ? QStringLiteral("PM") : QStringLiteral("AM");
}

std::optional<QString> DateNames::hourName(const QTime &time) const
{
    // Only English names, and only times exactly on the hour, get a name. Seconds are not looked
    // at, so 12:00:30 is still noon.
    if (m_locale || time.minute() != 0)
        return std::nullopt;
    if (time.hour() == 0)
        return QStringLiteral("midnight");
    if (time.hour() == 12)
        return QStringLiteral("noon");
    return std::nullopt;
}

DateFormat::DateFormat(const QVariant &value)
{
    // A string is parsed as ISO 8601 first, so its kind comes from its text. Any other type, or an
    // unparsable string, leaves the value Invalid.
    const QVariant typed
            = value.typeId() == QMetaType::QString ? parseIso(value.toString()) : value;
    switch (typed.typeId()) {
    case QMetaType::QDate:
        m_date = typed.toDate();
        m_kind = m_date.isValid() ? DateOnly : Invalid;
        // The parts are read once here for the numeric fast paths of appendPlain.
        m_date.getDate(&m_year, &m_month, &m_day);
        break;
    case QMetaType::QTime:
        m_time = typed.toTime();
        m_kind = m_time.isValid() ? TimeOnly : Invalid;
        break;
    case QMetaType::QDateTime:
        *this = DateFormat(typed.toDateTime());
        break;
    default:
        break;
    }
}

DateFormat::DateFormat(const QDateTime &dateTime)
    : m_kind(dateTime.isValid() ? DateAndTime : Invalid)
    , m_date(dateTime.date())
    , m_time(dateTime.time())
    , m_dateTime(dateTime)
{
    m_date.getDate(&m_year, &m_month, &m_day);
}

QDateTime DateFormat::dateTime() const
{
    switch (m_kind) {
    case DateAndTime:
        return m_dateTime;
    case DateOnly:
        // A date becomes its local midnight; a time alone or an invalid value gives a null
        // QDateTime.
        return m_date.startOfDay();
    default:
        return {};
    }
}

/*
 * Names of formats, with the English values Django gives them.
 */
QString DateFormat::namedFormat(const QString &name)
{
    static const QHash<QString, QString> formats = {
            {QStringLiteral("DATE_FORMAT"), QStringLiteral("N j, Y")},
            {QStringLiteral("DATETIME_FORMAT"), QStringLiteral("N j, Y, P")},
            {QStringLiteral("TIME_FORMAT"), QStringLiteral("P")},
            {QStringLiteral("YEAR_MONTH_FORMAT"), QStringLiteral("F Y")},
            {QStringLiteral("MONTH_DAY_FORMAT"), QStringLiteral("F j")},
            {QStringLiteral("SHORT_DATE_FORMAT"), QStringLiteral("m/d/Y")},
            {QStringLiteral("SHORT_DATETIME_FORMAT"), QStringLiteral("m/d/Y P")},
    };
    // Text without the suffix is already a format and skips the lookup; an unknown name ending in
    // "_FORMAT" also comes back unchanged.
    if (!name.endsWith(QLatin1String("_FORMAT")))
        return name;
    return formats.value(name, name);
}

std::optional<QString> DateFormat::format(const QString &format, const DateNames &names) const
{
    return formatWith(format, Mode::DateFormat, names);
}

std::optional<QString> DateFormat::formatTime(const QString &format, const DateNames &names) const
{
    return formatWith(format, Mode::TimeFormat, names);
}

/*
 * A format character preceded by a backslash is literal. In the literal
 * runs between format characters a backslash is dropped and the character
 * after it kept, so "\\d" gives a backslash and a "d", and a trailing
 * backslash stays.
 */
std::optional<QString> DateFormat::formatWith(const QString &format, Mode mode,
                                              const DateNames &names) const
{
    // An invalid value yields no result for any format, even an empty one.
    if (m_kind == Invalid)
        return std::nullopt;

    Text result;
    // The literal text since the last format character.
    qsizetype literalStart = 0;
    // Copies format from literalStart up to end. It drops each backslash that has a character
    // after it inside the run and keeps that character.
    const auto appendLiteral = [&](qsizetype end) {
        for (qsizetype i = literalStart; i < end; ++i) {
            if (format.at(i) == QLatin1Char('\\') && i + 1 < end)
                ++i;
            result.append(format.at(i));
        }
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A character right after a backslash stays literal and is left to appendLiteral. In
        // "j\\S" the S is not formatted, and the run "\\S" writes "S".
        const bool escaped = i > 0 && format.at(i - 1) == QLatin1Char('\\');
        if (escaped || !formatCharacters.contains(c))
            continue;
        appendLiteral(i);
        literalStart = i + 1;
        // A single character that the value cannot supply makes the whole result fail.
        if (!appendCharacter(c, mode, names, result))
            return std::nullopt;
    }
    appendLiteral(format.size());
    return QString(result.constData(), result.size());
}

bool DateFormat::hasTimeZone() const
{
    return m_kind == DateAndTime;
}

bool DateFormat::appendCharacter(QChar c, Mode mode, const DateNames &names, Text &out) const
{
    const bool isTimeCharacter = timeCharacters.contains(c);
    // The time filter accepts only time characters; any date character makes it fail.
    if (mode == Mode::TimeFormat && !isTimeCharacter)
        return false;
    // For a date under the date filter, every time character fails. Under the time filter only e,
    // O, T and Z pass, and they write nothing.
    if (isTimeCharacter && m_kind == DateOnly) {
        // A date has no time; as a time format, the time-zone characters
        // of a value without a zone are empty.
        return mode == Mode::TimeFormat && timeZoneCharacters.contains(c);
    }
    // For a time, date characters fail except c, which writes the ISO time, and I, which writes
    // nothing because there is no zone.
    if (!isTimeCharacter && m_kind == TimeOnly && c != QLatin1Char('c') && c != QLatin1Char('I'))
        return false;
    // The fast path writes numbers and English names straight into out. What it declines goes to
    // character(), which builds a string and may use localized names.
    if (appendPlain(c, names, out))
        return true;
    const std::optional<QString> piece = character(c, names);
    if (piece)
        out.append(piece->constData(), piece->size());
    return piece.has_value();
}

bool DateFormat::appendPlain(QChar c, const DateNames &names, Text &out) const
{
    const int hour = m_time.hour();
    // Midnight and noon both read 12 on the 12-hour clock: hour 0 gives 12, and hour 13 gives 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    // Writes the first length characters of name, or all of it when length is negative, as
    // Latin-1.
    const auto appendName = [&out](const char *name, qsizetype length) {
        for (const char *end = length < 0 ? name + std::strlen(name) : name + length; name < end;
             ++name)
            out.append(QLatin1Char(*name));
    };
    switch (c.unicode()) {
    case 'd':
        appendNumber(out, m_day, true);
        return true;
    case 'g':
        appendNumber(out, hour12);
        return true;
    case 'G':
        appendNumber(out, hour);
        return true;
    case 'h':
        appendNumber(out, hour12, true);
        return true;
    case 'H':
        appendNumber(out, hour, true);
        return true;
    case 'i':
        appendNumber(out, m_time.minute(), true);
        return true;
    case 'j':
        appendNumber(out, m_day);
        return true;
    case 'm':
        appendNumber(out, m_month, true);
        return true;
    case 'n':
        appendNumber(out, m_month);
        return true;
    case 's':
        appendNumber(out, m_time.second(), true);
        return true;
    case 'Y':
        appendNumber(out, m_year);
        return true;
    case 'D':
        // Localized names are left to character(), which asks the DateNames for them.
        if (!names.isEnglish())
            return false;
        // D and M take the first three letters of the English name, such as "Mon" and "Jan".
        appendName(dayNames.at(m_date.dayOfWeek() - 1), 3);
        return true;
    case 'l':
        if (!names.isEnglish())
            return false;
        appendName(dayNames.at(m_date.dayOfWeek() - 1), -1);
        return true;
    case 'F':
    case 'E':
        if (!names.isEnglish())
            return false;
        appendName(monthNames.at(m_month - 1), -1);
        return true;
    case 'M':
        if (!names.isEnglish())
            return false;
        appendName(monthNames.at(m_month - 1), 3);
        return true;
    case 'N':
        if (!names.isEnglish())
            return false;
        appendName(monthNamesAp.at(m_month - 1), -1);
        return true;
    default:
        return false;
    }
}

// Builds the text for c, or nothing when the value cannot supply it; each case reads only the
// parts it needs.
std::optional<QString> DateFormat::character(QChar c, const DateNames &names) const
{
    const int hour = m_time.hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const auto hourAndMinutes = [&] {
        // Minutes are dropped when they are zero: 14:00 gives "2", and 14:05 gives "2:05".
        return m_time.minute() == 0
                ? QString::number(hour12)
                : QString::number(hour12) + QLatin1Char(':') + twoDigits(m_time.minute());
    };

    switch (c.unicode()) {
    // Time
    case 'a':
        return names.amPm(hour);
    case 'A':
        return names.upperAmPm(hour);
    case 'e':
        // A naive value in local time, like a value with no zone at all, gives an empty
        // abbreviation.
        if (!hasTimeZone() || m_dateTime.timeSpec() == Qt::LocalTime)
            return QString();
        return m_dateTime.timeZoneAbbreviation();
    case 'f':
        return hourAndMinutes();
    case 'g':
        return QString::number(hour12);
    case 'G':
        return QString::number(hour);
    case 'h':
        return twoDigits(hour12);
    case 'H':
        return twoDigits(hour);
    case 'i':
        return twoDigits(m_time.minute());
    case 'O':
        // The offset in compact form, such as "+0200"; empty without a zone.
        return hasTimeZone() ? utcOffset(m_dateTime.offsetFromUtc(), true) : QString();
    case 'P':
        // English midnight and noon take their names; otherwise 14:30 gives "2:30 p.m.".
        if (const std::optional<QString> name = names.hourName(m_time))
            return name;
        return hourAndMinutes() + QLatin1Char(' ') + names.amPm(hour);
    case 's':
        return twoDigits(m_time.second());
    case 'T':
        return hasTimeZone() ? m_dateTime.timeZoneAbbreviation() : QString();
    case 'u':
        // Microseconds derived from milliseconds, six digits: 7 ms gives "007000".
        return QStringLiteral("%1").arg(m_time.msec() * 1000, 6, 10, QLatin1Char('0'));
    case 'Z':
        // The offset in seconds, for example 7200 for two hours east of UTC.
        return hasTimeZone() ? QString::number(m_dateTime.offsetFromUtc()) : QString();

    // Date
    case 'b':
        return names.shortMonth(m_date.month()).toLower();
    case 'c':
        switch (m_kind) {
        case DateOnly:
            return isoDate(m_date);
        case TimeOnly:
            return isoTime(m_time);
        default:
            // Date and time are joined by "T". The offset, such as "+02:00", is added only when
            // the value is not in local time.
            return isoDate(m_date) + QLatin1Char('T') + isoTime(m_time)
                    + (m_dateTime.timeSpec() == Qt::LocalTime
                               ? QString()
                               : utcOffset(m_dateTime.offsetFromUtc(), false));
        }
    case 'd':
        return twoDigits(m_date.day());
    case 'D':
        return names.shortDay(m_date.dayOfWeek());
    case 'E':
        return names.monthAfterDay(m_date.month());
    case 'F':
        return names.month(m_date.month());
    case 'I':
        if (!hasTimeZone())
            return QString();
        // "1" when the moment falls in daylight-saving time, else "0"; empty without a zone.
        return m_dateTime.isDaylightTime() ? QStringLiteral("1") : QStringLiteral("0");
    case 'j':
        return QString::number(m_date.day());
    case 'l':
        return names.day(m_date.dayOfWeek());
    case 'L':
        return QDate::isLeapYear(m_date.year()) ? QStringLiteral("true") : QStringLiteral("false");
    case 'm':
        return twoDigits(m_date.month());
    case 'M':
        return names.shortMonth(m_date.month());
    case 'n':
        return QString::number(m_date.month());
    case 'N':
        return names.apMonth(m_date.month());
    case 'o': {
        int year = 0;
        // The ISO week-numbering year, which differs from the calendar year near New Year:
        // 2008-12-29 is in week 1 of 2009.
        m_date.weekNumber(&year);
        return QString::number(year);
    }
    case 'r':
        // RFC 5322 needs a date, a time and an offset, so only a date and time qualifies.
        if (m_kind != DateAndTime)
            return std::nullopt;
        // Always English, for example "Wed, 02 Jan 2008 10:30:00 +0200".
        return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8")
                .arg(englishDay(m_date.dayOfWeek()).left(3), twoDigits(m_date.day()),
                     englishMonth(m_date.month()).left(3))
                .arg(m_date.year(), 4, 10, QLatin1Char('0'))
                .arg(twoDigits(hour), twoDigits(m_time.minute()), twoDigits(m_time.second()),
                     utcOffset(m_dateTime.offsetFromUtc(), true));
    case 'S': {
        const int d = m_date.day();
        // 11, 12 and 13 take "th" despite their last digit, while 1, 21 and 31 take "st", and 22
        // takes "nd".
        if (d >= 11 && d <= 13)
            return QStringLiteral("th");
        switch (d % 10) {
        case 1:
            return QStringLiteral("st");
        case 2:
            return QStringLiteral("nd");
        case 3:
            return QStringLiteral("rd");
        default:
            return QStringLiteral("th");
        }
    }
    case 't':
        // The number of days in the month, two digits: "29" for February 2008.
        return twoDigits(m_date.daysInMonth());
    case 'U':
        // Seconds since the epoch; a date counts from its local midnight.
        return QString::number(dateTime().toSecsSinceEpoch());
    case 'w':
        // Sunday, which QDate numbers 7, becomes 0, so the days run from Sunday 0 to Saturday 6.
        return QString::number(m_date.dayOfWeek() % 7);
    case 'W':
        // The ISO week number, from 1 to 53.
        return QString::number(m_date.weekNumber());
    case 'y':
        // The last two digits of the year: 2008 gives "08".
        return twoDigits(m_date.year() % 100);
    case 'Y':
        return QString::number(m_date.year());
    case 'z':
        // The day of the year, counting from 1.
        return QString::number(m_date.dayOfYear());
    default:
        // Characters outside these cases give empty text.
        return QString();
    }
}

} // namespace Torvo::PluginSupport
