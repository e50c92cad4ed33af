// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_SWITCHABLELOCALIZER_H
#define TORVO_TOOL_SWITCHABLELOCALIZER_H

#include <torvo/abstractlocalizer.h>

namespace Torvo {
class QtLocalizer;
}

/*
 * The localizer of a render without --locale. Outside any {% language %} it
 * formats and translates as a context without a localizer of its own does
 * (no locale); a language pushed makes it a QtLocalizer for that language
 * until popped, so that {% language "de" %}{{ d|date:"F" }} writes "Mai"
 * as Django does. Catalogs go to the language part, which is the only part
 * that translates.
 */
class SwitchableLocalizer : public Torvo::AbstractLocalizer
{
public:
    SwitchableLocalizer();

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
    /// A copy with a language stack of its own, for one {% language %} body.
    [[nodiscard]] QSharedPointer<Torvo::AbstractLocalizer> clone() const override;

private:
    SwitchableLocalizer(const QSharedPointer<Torvo::AbstractLocalizer> &plain,
                        const QSharedPointer<Torvo::AbstractLocalizer> &languages, int pushed);

    /// The part that formats now: the languages while one is pushed.
    [[nodiscard]] const Torvo::AbstractLocalizer &active() const;

    QSharedPointer<Torvo::AbstractLocalizer> m_plain;
    // Pushed on and popped; it shares what it loads with its clones.
    QSharedPointer<Torvo::AbstractLocalizer> m_languages;
    int m_pushed = 0;
};

#endif // TORVO_TOOL_SWITCHABLELOCALIZER_H
