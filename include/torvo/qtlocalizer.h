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

/*
 * The locale-aware localizer: formats numbers, money, dates and times with
 * QLocale and translates template strings with QTranslator catalogs.
 *
 * It keeps a stack of locales; the last one pushed is current until it is
 * popped. Each locale the localizer has met keeps its own translators:
 * those the application installs for it, the Qt and application
 * translations loaded when it is first pushed, and catalogs (such as the
 * catalogs of template themes). A catalog is loaded for every locale known
 * when loadCatalog() is called, and is remembered until it is unloaded, so
 * that locales met later load it too. Strings are looked up in the
 * translation context "ZD_FILENAME", with the template's context as the
 * disambiguation. A text that nothing translates comes back in its own
 * form: for a plural text, the plural text for every count but 1.
 *
 * Threads: renders in several threads may share a QtLocalizer while its
 * locale and catalogs stay as they are; pushLocale(), popLocale(),
 * loadCatalog(), unloadCatalog(), installTranslator() and the
 * setAppTranslator...() calls change it and must not run while another
 * thread renders with it. clone() gives a copy for one render, as
 * {% language %} uses: the copy shares the locales, translators and
 * catalogs loaded (nothing is loaded again) and has a locale stack of its
 * own, which it may push and pop while others render. A locale first
 * pushed on a copy is loaded once, under a lock, into what all the copies
 * and the original share.
 */
class TORVO_EXPORT QtLocalizer : public AbstractLocalizer
{
public:
    /// A localizer whose only locale, current from the start, is locale,
    /// registered under its name (such as en_US) without any translators.
    explicit QtLocalizer(const QLocale &locale);
    ~QtLocalizer() override;

    /// Directory of the application's translation files, for locales pushed
    /// for the first time from now on.
    void setAppTranslatorPath(const QString &path);
    /// File name prefix of the application's translation files (the locale
    /// name follows it), for locales pushed for the first time from now on.
    void setAppTranslatorPrefix(const QString &prefix);

    /*
     * Makes translator the first one asked among those the application
     * installed for the named locale, registering the locale when it is
     * new; a locale registered here loads no translations of its own when
     * pushed. The translator stays the caller's: a deleted translator is
     * no longer asked.
     */
    void installTranslator(QTranslator *translator, const QString &localeName);

    /*
     * A translator for the compiled translation catalog (.qm file) at
     * filePath. The file is read and checked before QTranslator sees it
     * (QTranslator trusts the lengths and offsets inside a catalog): its
     * sections, the hash table, the message records it points to and the
     * context table must lie within the file, and it must not depend on
     * other catalogs. Gives nullptr, with the reason in *errorString when
     * given, for a file that is missing, not a regular file, unreadable,
     * larger than 256 MiB or fails the check. loadCatalog() loads its
     * files through this and logs a warning for a file it skips.
     */
    [[nodiscard]] static std::unique_ptr<QTranslator> loadCatalogFile(const QString &filePath,
                                                                      QString *errorString = nullptr);

    [[nodiscard]] QString currentLocale() const override;
    void pushLocale(const QString &localeName) override;
    void popLocale() override;

    void loadCatalog(const QString &path, const QString &catalog) override;
    void unloadCatalog(const QString &catalog) override;

    [[nodiscard]] QString localizeNumber(int number) const override;
    /// Always with two decimals.
    [[nodiscard]] QString localizeNumber(double number) const override;
    [[nodiscard]] QString localizeMonetaryValue(double value,
                                                const QString &currencyCode) const override;
    [[nodiscard]] QString localizeDate(const QDate &date,
                                       QLocale::FormatType formatType) const override;
    [[nodiscard]] QString localizeTime(const QTime &time,
                                       QLocale::FormatType formatType) const override;
    [[nodiscard]] QString localizeDateTime(const QDateTime &dateTime,
                                           QLocale::FormatType formatType) const override;

    [[nodiscard]] QString localizeString(const QString &text,
                                         const QVariantList &arguments) const override;
    [[nodiscard]] QString localizeContextString(const QString &text, const QString &context,
                                                const QVariantList &arguments) const override;
    /// The translations supply the plural forms; the plural text is the
    /// form for counts other than 1 when nothing translates the text.
    [[nodiscard]] QString localizePluralString(const QString &text, const QString &pluralText,
                                               const QVariantList &arguments) const override;
    [[nodiscard]] QString localizePluralContextString(const QString &text,
                                                      const QString &pluralText,
                                                      const QString &context,
                                                      const QVariantList &arguments) const override;

    [[nodiscard]] QSharedPointer<AbstractLocalizer> clone() const override;

private:
    explicit QtLocalizer(std::unique_ptr<QtLocalizerPrivate> d);

    Q_DECLARE_PRIVATE(QtLocalizer)
    std::unique_ptr<QtLocalizerPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_QTLOCALIZER_H
