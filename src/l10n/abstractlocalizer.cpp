// SPDX-License-Identifier: MIT
#include <torvo/abstractlocalizer.h>

#include <torvo/safestring.h>
#include <torvo/util.h>

#include <QtCore/qdatetime.h>

#include <limits>

namespace Torvo {

AbstractLocalizer::AbstractLocalizer() = default;

AbstractLocalizer::~AbstractLocalizer() = default;

/*
 * The first matching row decides:
 *
 *   QDate, QTime, QDateTime        localizeDate/Time/DateTime, short format
 *   QString, SafeString            localizeString of the text, no arguments
 *                                  (digits in a string stay a string)
 *   double, float                  localizeNumber(double)
 *   anything convertible to int    localizeNumber(int): integers, bool, ...
 *   anything else, invalid values  an empty string
 */
QString AbstractLocalizer::localize(const QVariant &value) const
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return localizeDate(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return localizeTime(value.toTime(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return localizeDateTime(value.toDateTime(), QLocale::ShortFormat);
    default:
        break;
    }
    if (isSafeString(value))
        return localizeString(getSafeString(value).nested(), {});
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return localizeNumber(value.toDouble());
    if (value.isValid() && QMetaType::canConvert(value.metaType(), QMetaType::fromType<int>()))
        return localizeNumber(value.toInt());
    return {};
}

/*
 * Integers are localized through localizeNumber(int), so only those that
 * it can hold: a larger one would come out as some other number.
 */
bool AbstractLocalizer::isLocalizable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toULongLong() <= quint64(std::numeric_limits<int>::max());
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        return number >= std::numeric_limits<int>::min()
                && number <= std::numeric_limits<int>::max();
    }
    default:
        return false;
    }
}

QVariant AbstractLocalizer::localizeValue(const QVariant &value) const
{
    if (!isLocalizable(value))
        return value;
    return localize(value);
}

QSharedPointer<AbstractLocalizer> AbstractLocalizer::clone() const
{
    return {};
}

} // namespace Torvo
