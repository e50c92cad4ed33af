// SPDX-License-Identifier: MIT
#include "switchablelocalizer.h"

#include <torvo/context.h>
#include <torvo/qtlocalizer.h>

// The default pairs the plain localizer of a fresh Torvo::Context with a QtLocalizer on the C
// locale for languages, and starts at depth 0, so every call goes to the plain part until
// pushLocale().
SwitchableLocalizer::SwitchableLocalizer()
    : SwitchableLocalizer(Torvo::Context().localizer(),
                          QSharedPointer<Torvo::QtLocalizer>::create(QLocale::c()), 0)
{
}

// pushed is how many locales the language part holds above its start; clone() passes the current
// depth so that the copy routes calls as its source does.
SwitchableLocalizer::SwitchableLocalizer(const QSharedPointer<Torvo::AbstractLocalizer> &plain,
                                         const QSharedPointer<Torvo::AbstractLocalizer> &languages,
                                         int pushed)
    : m_plain(plain)
    , m_languages(languages)
    , m_pushed(pushed)
{
}

const Torvo::AbstractLocalizer &SwitchableLocalizer::active() const
{
    // Any positive depth picks the language part: after pushLocale("de") m_pushed is 1 and dates
    // come from m_languages, and after the matching popLocale() it is 0 and the plain part formats
    // again.
    return m_pushed > 0 ? *m_languages : *m_plain;
}

QString SwitchableLocalizer::currentLocale() const
{
    return active().currentLocale();
}

void SwitchableLocalizer::pushLocale(const QString &localeName)
{
    // Pushes go only to the language part, so the plain part's formatting stays the same at any
    // depth.
    m_languages->pushLocale(localeName);
    ++m_pushed;
}

void SwitchableLocalizer::popLocale()
{
    // A pop with nothing pushed is ignored, which keeps m_pushed at zero or above and leaves the
    // language part's stack untouched.
    if (m_pushed == 0)
        return;
    m_languages->popLocale();
    --m_pushed;
}

void SwitchableLocalizer::loadCatalog(const QString &path, const QString &catalog)
{
    // Catalogs load into the language part at any depth, so they are in place once a language is
    // pushed; the plain part never receives them.
    m_languages->loadCatalog(path, catalog);
}

void SwitchableLocalizer::unloadCatalog(const QString &catalog)
{
    m_languages->unloadCatalog(catalog);
}

QString SwitchableLocalizer::localizeNumber(int number) const
{
    return active().localizeNumber(number);
}

QString SwitchableLocalizer::localizeNumber(double number) const
{
    return active().localizeNumber(number);
}

QString SwitchableLocalizer::localizeMonetaryValue(double value, const QString &currencyCode) const
{
    return active().localizeMonetaryValue(value, currencyCode);
}

QString SwitchableLocalizer::localizeDate(const QDate &date, QLocale::FormatType formatType) const
{
    return active().localizeDate(date, formatType);
}

QString SwitchableLocalizer::localizeTime(const QTime &time, QLocale::FormatType formatType) const
{
    return active().localizeTime(time, formatType);
}

QString SwitchableLocalizer::localizeDateTime(const QDateTime &dateTime,
                                              QLocale::FormatType formatType) const
{
    return active().localizeDateTime(dateTime, formatType);
}

QString SwitchableLocalizer::localizeString(const QString &text,
                                            const QVariantList &arguments) const
{
    return active().localizeString(text, arguments);
}

QString SwitchableLocalizer::localizeContextString(const QString &text, const QString &context,
                                                   const QVariantList &arguments) const
{
    return active().localizeContextString(text, context, arguments);
}

QString SwitchableLocalizer::localizePluralString(const QString &text, const QString &pluralText,
                                                  const QVariantList &arguments) const
{
    return active().localizePluralString(text, pluralText, arguments);
}

QString SwitchableLocalizer::localizePluralContextString(const QString &text,
                                                         const QString &pluralText,
                                                         const QString &context,
                                                         const QVariantList &arguments) const
{
    return active().localizePluralContextString(text, pluralText, context, arguments);
}

QSharedPointer<Torvo::AbstractLocalizer> SwitchableLocalizer::clone() const
{
    // The copy shares m_plain, gets a clone of the language part and starts at the current depth,
    // so its pops can undo pushes made before cloning while its own counter moves apart from this
    // one's.
    return QSharedPointer<Torvo::AbstractLocalizer>(
            new SwitchableLocalizer(m_plain, m_languages->clone(), m_pushed));
}
