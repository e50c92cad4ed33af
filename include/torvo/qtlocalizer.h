// SPDX-License-Identifier: MIT
#ifndef TORVO_QTLOCALIZER_H
#define TORVO_QTLOCALIZER_H

#include <torvo/abstractlocalizer.h>
#include <torvo/torvo_export.h>

#include <memory>

QT_BEGIN_NAMESPACE
class QTranslator;
QT_END_NAMESPACE

namespace Torvo {

class QtLocalizerPrivate;

/**
 * The locale-aware localizer: formats numbers, money, dates and times with
 * QLocale and translates template strings with QTranslator catalogs.
 *
 * \code
 * auto localizer = QSharedPointer<Torvo::QtLocalizer>::create(QLocale(QStringLiteral("en_US")));
 * localizer->setAppTranslatorPath(QStringLiteral("/usr/share/myapp/translations"));
 * localizer->setAppTranslatorPrefix(QStringLiteral("myapp_"));
 * localizer->pushLocale(QStringLiteral("de_DE")); // loads qt_de_DE and myapp_de_DE
 *
 * Torvo::Context context;
 * context.setLocalizer(localizer);
 * // {% load i18n %}{% translate "Hello" %} gives the German text, {{ _(1234.5) }} 1.234,50
 * \endcode
 *
 * It keeps a stack of locales; the last one pushed is current until it is
 * popped. Each locale the localizer has met keeps its own translators, asked
 * in this order: the catalogs (such as the catalogs of template themes),
 * newest first; those the application installs for it
 * (installTranslator()), newest first; the Qt and application translations
 * loaded when it is first pushed. A locale without any of these, such as
 * the one given to the constructor, asks the translators installed in the
 * application (QCoreApplication::translate()). A catalog is loaded for every
 * locale known when loadCatalog() is called, and is remembered until it is
 * unloaded, so that locales met later load it too.
 *
 * Strings are looked up in the translation context \c "ZD_FILENAME", with
 * the template's context as the disambiguation. A text that nothing
 * translates comes back in its own form: for a plural text, the plural
 * text for every count but 1.
 *
 * \par Threads
 * Renders in several threads may share a QtLocalizer while its locale and
 * catalogs stay as they are; pushLocale(), popLocale(), loadCatalog(),
 * unloadCatalog(), installTranslator() and the setAppTranslator...() calls
 * change it and must not run while another thread renders with it. clone()
 * gives a copy for one render, as <tt>{% language %}</tt> uses: the copy
 * shares the locales, translators and catalogs loaded (nothing is loaded
 * again) and has a locale stack of its own, which it may push and pop while
 * others render. A locale first pushed on a copy is loaded once, under a
 * lock, into what all the copies and the original share.
 */
class TORVO_EXPORT QtLocalizer : public AbstractLocalizer
{
public:
    /// A localizer whose only locale, current from the start, is \p locale,
    /// registered under its name (such as \c en_US) without any translators.
    explicit QtLocalizer(const QLocale &locale);
    /// Deletes the translators the localizer loaded, when no clone shares
    /// them any more; installed translators stay the application's.
    ~QtLocalizer() override;

    /// Directory of the application's translation files, for locales pushed
    /// for the first time from now on.
    void setAppTranslatorPath(const QString &path);
    /// File name prefix of the application's translation files (the locale
    /// name follows it), for locales pushed for the first time from now on.
    void setAppTranslatorPrefix(const QString &prefix);

    /**
     * Makes \p translator the first one asked, after the catalogs, among
     * those the application installed for the locale named \p localeName,
     * registering the locale when it is new.
     *
     * A locale registered here loads no translations of its own when
     * pushed. The translator stays the caller's: a deleted translator is
     * no longer asked (but must not be deleted while a render uses it). A
     * null translator is ignored.
     */
    void installTranslator(QTranslator *translator, const QString &localeName);

    /**
     * A translator for the compiled translation catalog (\c .qm file) at
     * \p filePath, or nullptr when the file cannot be used.
     *
     * The file is read and checked before QTranslator sees it (QTranslator
     * trusts the lengths and offsets inside a catalog): its sections, the
     * hash table, the message records it points to and the context table
     * must lie within the file, and it must not depend on other catalogs.
     * Gives nullptr, with the reason in \p *errorString when \p errorString
     * is given, for a file that is missing, not a regular file, unreadable,
     * larger than 256 MiB or fails the check. loadCatalog() loads its files
     * through this and logs a warning for a file it skips.
     *
     * Safe to call from any thread.
     */
    [[nodiscard]] static std::unique_ptr<QTranslator> loadCatalogFile(const QString &filePath,
                                                                      QString *errorString = nullptr);

    /// The name of the current locale (such as \c de_DE).
    [[nodiscard]] QString currentLocale() const override;
    /// Makes the locale named \p localeName current until the matching
    /// popLocale(); a locale met for the first time loads its Qt translation
    /// (\c qt_ and the name), its application translation and the catalogs.
    void pushLocale(const QString &localeName) override;
    /// Returns to the locale pushed before. With no locale left, popping
    /// does nothing; the formatting operations then log a warning and use
    /// the default QLocale until a locale is pushed.
    void popLocale() override;

    /**
     * Loads the catalog \p catalog from \p path for every locale the
     * localizer knows, and for every locale it meets later.
     *
     * The file of a locale is <tt>path/\<locale\>/\<catalog\>.qm</tt>, looked for
     * as QTranslator::load() looks for files. A locale without the file goes
     * without; a file that fails loadCatalogFile()'s checks is skipped with
     * a warning. The catalog loaded last is asked first.
     */
    void loadCatalog(const QString &path, const QString &catalog) override;
    /// Drops the translations of \p catalog for every locale and forgets it.
    void unloadCatalog(const QString &catalog) override;

    /// An integer in the current locale's form, with group separators.
    [[nodiscard]] QString localizeNumber(int number) const override;
    /// A number in the current locale's form, always with two decimals.
    [[nodiscard]] QString localizeNumber(double number) const override;
    /// \p value in the current locale's currency format, with the locale's
    /// number of decimals; the sign is € for \c EUR, £ for \c GBP and the
    /// code itself for every other currency.
    [[nodiscard]] QString localizeMonetaryValue(double value,
                                                const QString &currencyCode) const override;
    /// The date as QLocale::toString() gives it in the current locale.
    [[nodiscard]] QString localizeDate(const QDate &date,
                                       QLocale::FormatType formatType) const override;
    /// The time as QLocale::toString() gives it in the current locale.
    [[nodiscard]] QString localizeTime(const QTime &time,
                                       QLocale::FormatType formatType) const override;
    /// The date and time as QLocale::toString() gives them in the current locale.
    [[nodiscard]] QString localizeDateTime(const QDateTime &dateTime,
                                           QLocale::FormatType formatType) const override;

    /// The translation of \p text in the current locale, or \p text itself,
    /// with the \p arguments filled in.
    [[nodiscard]] QString localizeString(const QString &text,
                                         const QVariantList &arguments) const override;
    /// As localizeString(), with \p context as the disambiguation.
    [[nodiscard]] QString localizeContextString(const QString &text, const QString &context,
                                                const QVariantList &arguments) const override;
    /// The translations supply the plural forms; the plural text is the
    /// form for counts other than 1 when nothing translates the text.
    [[nodiscard]] QString localizePluralString(const QString &text, const QString &pluralText,
                                               const QVariantList &arguments) const override;
    /// As localizePluralString(), with \p context as the disambiguation.
    [[nodiscard]] QString localizePluralContextString(const QString &text,
                                                      const QString &pluralText,
                                                      const QString &context,
                                                      const QVariantList &arguments) const override;

    /// A copy with the same locale stack that shares everything loaded and
    /// may push and pop locales while others render; never null.
    [[nodiscard]] QSharedPointer<AbstractLocalizer> clone() const override;

private:
    explicit QtLocalizer(std::unique_ptr<QtLocalizerPrivate> d);

    Q_DECLARE_PRIVATE(QtLocalizer)
    std::unique_ptr<QtLocalizerPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_QTLOCALIZER_H
