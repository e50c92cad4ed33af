// SPDX-License-Identifier: MIT
#include <torvo/abstractlocalizer.h>

#include <torvo/safestring.h>
#include <torvo/util.h>

#include <QtCore/qdatetime.h>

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

} // namespace Torvo
