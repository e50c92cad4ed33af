// SPDX-License-Identifier: MIT
#include "l10n/nulllocalizer_p.h"

#include "l10n/substitution_p.h"

#include <QtCore/qdatetime.h>

namespace Torvo {

NullLocalizer::NullLocalizer() = default;

NullLocalizer::~NullLocalizer() = default;

QSharedPointer<AbstractLocalizer> NullLocalizer::shared()
{
    static const QSharedPointer<AbstractLocalizer> localizer(new NullLocalizer);
    return localizer;
}

QString NullLocalizer::currentLocale() const
{
    return {};
}

void NullLocalizer::pushLocale(const QString &localeName)
{
    Q_UNUSED(localeName)
}

void NullLocalizer::popLocale() { }

void NullLocalizer::loadCatalog(const QString &path, const QString &catalog)
{
    Q_UNUSED(path)
    Q_UNUSED(catalog)
}

void NullLocalizer::unloadCatalog(const QString &catalog)
{
    Q_UNUSED(catalog)
}

QString NullLocalizer::localizeNumber(int number) const
{
    return QString::number(number, 10);
}

QString NullLocalizer::localizeNumber(double number) const
{
    return QString::number(number, 'g', 6);
}

QString NullLocalizer::localizeMonetaryValue(double value, const QString &currencyCode) const
{
    Q_UNUSED(currencyCode)
    return QString::number(value, 'g', 6);
}

QString NullLocalizer::localizeDate(const QDate &date, QLocale::FormatType formatType) const
{
    Q_UNUSED(formatType)
    return date.toString(Qt::TextDate);
}

QString NullLocalizer::localizeTime(const QTime &time, QLocale::FormatType formatType) const
{
    Q_UNUSED(formatType)
    return time.toString(Qt::TextDate);
}

QString NullLocalizer::localizeDateTime(const QDateTime &dateTime,
                                        QLocale::FormatType formatType) const
{
    Q_UNUSED(formatType)
    return dateTime.toString(Qt::TextDate);
}

QString NullLocalizer::localizeString(const QString &text, const QVariantList &arguments) const
{
    return Substitution::substituteArguments(text, arguments);
}

QString NullLocalizer::localizeContextString(const QString &text, const QString &context,
                                             const QVariantList &arguments) const
{
    Q_UNUSED(context)
    return Substitution::substituteArguments(text, arguments);
}

/*
 * Without a language there are two forms, chosen by the count, the first
 * argument: the singular text for exactly 1, the plural text for every other
 * count (0 files, 1 file, 2 files, -1 files). When the singular text has a
 * %n marker the count fills %n and %Ln and leaves the argument list;
 * otherwise it stays the first argument for %1. An argument that does not
 * convert to int counts as 0. An empty argument list has no count to choose
 * by: the plural text comes back as it is, markers included.
 */
QString NullLocalizer::localizePluralString(const QString &text, const QString &pluralText,
                                            const QVariantList &arguments) const
{
    if (arguments.isEmpty())
        return pluralText;
    const int count = arguments.constFirst().toInt();
    const QString &form = count == 1 ? text : pluralText;
    if (!text.contains(QLatin1String("%n")))
        return Substitution::substituteArguments(form, arguments);
    return Substitution::substituteArguments(Substitution::substituteCount(form, count),
                                             arguments.sliced(1));
}

QString NullLocalizer::localizePluralContextString(const QString &text, const QString &pluralText,
                                                   const QString &context,
                                                   const QVariantList &arguments) const
{
    Q_UNUSED(context)
    return localizePluralString(text, pluralText, arguments);
}

} // namespace Torvo
