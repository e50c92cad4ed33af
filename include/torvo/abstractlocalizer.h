// SPDX-License-Identifier: MIT
#ifndef TORVO_ABSTRACTLOCALIZER_H
#define TORVO_ABSTRACTLOCALIZER_H

#include <torvo/torvo_export.h>

#include <QtCore/qlocale.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

QT_BEGIN_NAMESPACE
class QDate;
class QDateTime;
class QTime;
QT_END_NAMESPACE

namespace Torvo {

/*
 * Turns values into display text for one locale and translates template
 * strings. Every Context holds one, shared by QSharedPointer; without an
 * application's own localizer it formats without any locale and translates
 * nothing.
 *
 * The string operations substitute their arguments into the text as
 * QString::arg numbers its place markers (%1, %2, ..., %L1 for a number in
 * the default locale's form). The plural operations take the count as their
 * first argument; %n in the text stands for the count.
 *
 * Threads: a localizer may be shared by renders in several threads as long
 * as its locale and catalogs are not changed meanwhile: pushLocale(),
 * popLocale(), loadCatalog(), unloadCatalog() (and a QtLocalizer's
 * configuration calls) must not run while another thread renders with it.
 * The {% language %} tag keeps to that rule: it renders its body with a
 * clone() of the context's localizer, pushes the locale on the clone, and
 * gives the context its own localizer back afterwards, also when the body
 * fails. Only a localizer that cannot be cloned (clone() returns null) is
 * pushed and popped itself; each render that may run at the same time as
 * another then needs a localizer of its own.
 */
class TORVO_EXPORT AbstractLocalizer
{
public:
    AbstractLocalizer();
    virtual ~AbstractLocalizer();

    /// Dates, times, strings and numbers through the operation for their
    /// kind; an empty string for anything else.
    [[nodiscard]] virtual QString localize(const QVariant &value) const;

    /*
     * Whether localizeValue() writes the value in the locale's form:
     * numbers (integers that fit in an int, double, float), dates, times
     * and date-times. Strings, booleans and all other values are not.
     */
    [[nodiscard]] static bool isLocalizable(const QVariant &value);
    /*
     * A localizable value as text in the locale's form (localizeNumber(),
     * localizeDate() ... with the short format); every other value as it
     * is, so that strings are never translated here. This is what
     * {% localize on %} and the localize filter do to values.
     */
    [[nodiscard]] QVariant localizeValue(const QVariant &value) const;

    [[nodiscard]] virtual QString currentLocale() const = 0;
    /// Makes the named locale current until the matching popLocale().
    virtual void pushLocale(const QString &localeName) = 0;
    virtual void popLocale() = 0;

    /// Makes the translations of a catalog found under path available.
    virtual void loadCatalog(const QString &path, const QString &catalog) = 0;
    virtual void unloadCatalog(const QString &catalog) = 0;

    [[nodiscard]] virtual QString localizeNumber(int number) const = 0;
    [[nodiscard]] virtual QString localizeNumber(double number) const = 0;
    /// The value as an amount of the currency with the ISO code (such as EUR).
    [[nodiscard]] virtual QString localizeMonetaryValue(double value,
                                                        const QString &currencyCode) const = 0;
    [[nodiscard]] virtual QString localizeDate(const QDate &date,
                                               QLocale::FormatType formatType) const = 0;
    [[nodiscard]] virtual QString localizeTime(const QTime &time,
                                               QLocale::FormatType formatType) const = 0;
    [[nodiscard]] virtual QString localizeDateTime(const QDateTime &dateTime,
                                                   QLocale::FormatType formatType) const = 0;

    [[nodiscard]] virtual QString localizeString(const QString &text,
                                                 const QVariantList &arguments) const = 0;
    [[nodiscard]] virtual QString localizeContextString(const QString &text,
                                                        const QString &context,
                                                        const QVariantList &arguments) const = 0;
    [[nodiscard]] virtual QString localizePluralString(const QString &text,
                                                       const QString &pluralText,
                                                       const QVariantList &arguments) const = 0;
    [[nodiscard]] virtual QString
    localizePluralContextString(const QString &text, const QString &pluralText,
                                const QString &context, const QVariantList &arguments) const = 0;

    /*
     * A localizer for one render that formats and translates as this one
     * does, but has a locale stack of its own: pushing and popping on it
     * leaves this localizer alone. It should be cheap, sharing what this
     * one has loaded. Null, the default, for a localizer that cannot be
     * cloned.
     */
    [[nodiscard]] virtual QSharedPointer<AbstractLocalizer> clone() const;

private:
    Q_DISABLE_COPY(AbstractLocalizer)
};

} // namespace Torvo

#endif // TORVO_ABSTRACTLOCALIZER_H
