// SPDX-License-Identifier: MIT
#ifndef TORVO_NULLLOCALIZER_P_H
#define TORVO_NULLLOCALIZER_P_H

#include <torvo/abstractlocalizer.h>

namespace Torvo {

/*
 * The localizer of a context that was given none: formats without any
 * locale (numbers in C form, dates and times in Qt::TextDate form), never
 * translates, and has no locale to push or catalog to load.
 */
class NullLocalizer final : public AbstractLocalizer
{
public:
    NullLocalizer();
    ~NullLocalizer() override;

    /// One null localizer for every context that has no other: it has no
    /// state, so they can share it.
    [[nodiscard]] static QSharedPointer<AbstractLocalizer> shared();

    [[nodiscard]] QString currentLocale() const override;
    void pushLocale(const QString &localeName) override;
    void popLocale() override;
    void loadCatalog(const QString &path, const QString &catalog) override;
    void unloadCatalog(const QString &catalog) override;

    [[nodiscard]] QString localizeNumber(int number) const override;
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
    [[nodiscard]] QString localizePluralString(const QString &text, const QString &pluralText,
                                               const QVariantList &arguments) const override;
    [[nodiscard]] QString localizePluralContextString(const QString &text,
                                                      const QString &pluralText,
                                                      const QString &context,
                                                      const QVariantList &arguments) const override;
};

} // namespace Torvo

#endif // TORVO_NULLLOCALIZER_P_H
