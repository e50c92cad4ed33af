// SPDX-License-Identifier: MIT
#ifndef TORVO_TESTS_STUBLOCALIZER_H
#define TORVO_TESTS_STUBLOCALIZER_H

#include <torvo/abstractlocalizer.h>

#include <QtCore/qdatetime.h>

// A localizer that does nothing and formats everything as empty text; tests
// derive from it and override what they observe.
class StubLocalizer : public Torvo::AbstractLocalizer
{
public:
    // Answers an empty QString, as every formatting method below does, so a derived test class
    // only overrides what it checks.
    QString currentLocale() const override { return {}; }
    // Locale pushes and pops are ignored, so the stub keeps no locale stack and unbalanced calls
    // change nothing.
    void pushLocale(const QString &) override { }
    void popLocale() override { }
    // Catalogs are neither loaded nor tracked; unloading a name that was never loaded does nothing
    // either.
    void loadCatalog(const QString &, const QString &) override { }
    void unloadCatalog(const QString &) override { }
    // Numbers, money, dates and times all come out empty whatever their value or format type.
    QString localizeNumber(int) const override { return {}; }
    QString localizeNumber(double) const override { return {}; }
    QString localizeMonetaryValue(double, const QString &) const override { return {}; }
    QString localizeDate(const QDate &, QLocale::FormatType) const override { return {}; }
    QString localizeTime(const QTime &, QLocale::FormatType) const override { return {}; }
    QString localizeDateTime(const QDateTime &, QLocale::FormatType) const override { return {}; }
    // The argument list is never substituted into anything, since the result is empty before any
    // placeholder could be read.
    QString localizeString(const QString &, const QVariantList &) const override { return {}; }
    QString localizeContextString(const QString &, const QString &,
                                  const QVariantList &) const override
    {
        return {};
    }
    // The count that would pick singular or plural is never read.
    QString localizePluralString(const QString &, const QString &,
                                 const QVariantList &) const override
    {
        return {};
    }
    QString localizePluralContextString(const QString &, const QString &, const QString &,
                                        const QVariantList &) const override
    {
        return {};
    }
};

#endif // TORVO_TESTS_STUBLOCALIZER_H
