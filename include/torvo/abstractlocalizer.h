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

/**
 * Turns values into display text for one locale and translates template
 * strings.
 *
 * Every Context holds one, shared by QSharedPointer; without an
 * application's own localizer it formats without any locale and translates
 * nothing. QtLocalizer is the implementation to use; derive from this
 * class to translate through something other than Qt's catalogs.
 *
 * \par Arguments
 * The string operations substitute their \p arguments into the text as
 * QString::arg() numbers its place markers (\c %1, \c %2, ..., \c %L1 for
 * a number in the default locale's form). The plural operations take the
 * count as their first argument; \c %n in the text stands for the count,
 * and \c %1 on for the arguments after it.
 *
 * \par Threads
 * A localizer may be shared by renders in several threads as long as its
 * locale and catalogs are not changed meanwhile: pushLocale(), popLocale(),
 * loadCatalog(), unloadCatalog() (and a QtLocalizer's configuration calls)
 * must not run while another thread renders with it. The
 * <tt>{% language %}</tt> tag keeps to that rule: it renders its body with a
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

    /**
     * A value as display text, through the operation for its kind.
     *
     * Dates, times and date-times go through localizeDate(), localizeTime()
     * and localizeDateTime() with the short format; strings (QString and
     * SafeString) through localizeString() without arguments, so that
     * digits in a string stay a string; \c double and \c float through
     * localizeNumber(double); anything else that converts to \c int
     * (integers, \c bool ...) through localizeNumber(int). An empty string
     * for every other value and for an invalid one.
     */
    [[nodiscard]] virtual QString localize(const QVariant &value) const;

    /**
     * Whether localizeValue() writes \p value in the locale's form.
     *
     * These are numbers (integers that fit in an \c int, \c double,
     * \c float), dates, times and date-times. Strings, booleans and all other values are not; nor is an integer too
     * large for an \c int, which localizeNumber(int) could not hold.
     */
    [[nodiscard]] static bool isLocalizable(const QVariant &value);
    /**
     * A localizable value as text in the locale's form; every other value
     * as it is.
     *
     * Localizable values (see isLocalizable()) go through localizeNumber(),
     * localizeDate() ... with the short format; strings are never
     * translated here. This is what <tt>{% localize on %}</tt> and the \c localize filter do
     * to values.
     */
    [[nodiscard]] QVariant localizeValue(const QVariant &value) const;

    /// The name of the current locale (such as \c de_DE).
    [[nodiscard]] virtual QString currentLocale() const = 0;
    /// Makes the locale named \p localeName current until the matching popLocale().
    virtual void pushLocale(const QString &localeName) = 0;
    /// Makes the locale current again that was current before the last pushLocale().
    virtual void popLocale() = 0;

    /// Makes the translations of the catalog named \p catalog, found under
    /// \p path, available.
    virtual void loadCatalog(const QString &path, const QString &catalog) = 0;
    /// Drops the translations of the catalog named \p catalog.
    virtual void unloadCatalog(const QString &catalog) = 0;

    /// An integer in the current locale's form.
    [[nodiscard]] virtual QString localizeNumber(int number) const = 0;
    /// A number with decimals in the current locale's form.
    [[nodiscard]] virtual QString localizeNumber(double number) const = 0;
    /// \p value as an amount of the currency with the ISO code
    /// \p currencyCode (such as \c EUR).
    [[nodiscard]] virtual QString localizeMonetaryValue(double value,
                                                        const QString &currencyCode) const = 0;
    /// A date in the current locale's form of the length \p formatType.
    [[nodiscard]] virtual QString localizeDate(const QDate &date,
                                               QLocale::FormatType formatType) const = 0;
    /// A time of day in the current locale's form of the length \p formatType.
    [[nodiscard]] virtual QString localizeTime(const QTime &time,
                                               QLocale::FormatType formatType) const = 0;
    /// A date and time in the current locale's form of the length \p formatType.
    [[nodiscard]] virtual QString localizeDateTime(const QDateTime &dateTime,
                                                   QLocale::FormatType formatType) const = 0;

    /// The translation of \p text, with the \p arguments filled in.
    [[nodiscard]] virtual QString localizeString(const QString &text,
                                                 const QVariantList &arguments) const = 0;
    /// The translation of \p text with the disambiguation \p context (which
    /// tells apart the same text in different meanings), with the
    /// \p arguments filled in.
    [[nodiscard]] virtual QString localizeContextString(const QString &text,
                                                        const QString &context,
                                                        const QVariantList &arguments) const = 0;
    /// The translation of the singular \p text or the plural \p pluralText,
    /// as the count (the first of \p arguments) asks, with the arguments
    /// filled in.
    [[nodiscard]] virtual QString localizePluralString(const QString &text,
                                                       const QString &pluralText,
                                                       const QVariantList &arguments) const = 0;
    /// As localizePluralString(), with the disambiguation \p context.
    [[nodiscard]] virtual QString
    localizePluralContextString(const QString &text, const QString &pluralText,
                                const QString &context, const QVariantList &arguments) const = 0;

    /**
     * A localizer for one render that formats and translates as this one
     * does, but has a locale stack of its own.
     *
     * Pushing and popping on it leaves this localizer alone. It should be
     * cheap, sharing what this one has loaded. Null, the default, for a
     * localizer that cannot be cloned.
     */
    [[nodiscard]] virtual QSharedPointer<AbstractLocalizer> clone() const;

private:
    Q_DISABLE_COPY(AbstractLocalizer)
};

} // namespace Torvo

#endif // TORVO_ABSTRACTLOCALIZER_H
