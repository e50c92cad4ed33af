// SPDX-License-Identifier: MIT
#include <torvo/qtlocalizer.h>

#include "l10n/substitution_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtranslator.h>

#include <algorithm>
#include <map>
#include <vector>

namespace Torvo {

namespace {

Q_LOGGING_CATEGORY(lcQtLocalizer, "vx.torvo.qtlocalizer")

// Every template string is looked up in this one translation context.
constexpr char translationContext[] = "ZD_FILENAME";

/*
 * One locale with the translators that apply to it.
 *
 *   installed  given by the application, most recently installed first;
 *              not owned, and skipped once their owner deleted them
 *   own        loaded when the locale was first pushed: the Qt translation,
 *              then the application translation, loaded or not
 *   catalogs   loaded by loadCatalog, most recently loaded first; each is
 *              named (QObject::objectName) after its catalog
 */
struct LocaleRecord
{
    explicit LocaleRecord(const QLocale &locale)
        : locale(locale)
    { }

    QLocale locale;
    QList<QPointer<QTranslator>> installedTranslators;
    std::vector<std::unique_ptr<QTranslator>> ownTranslators;
    std::vector<std::unique_ptr<QTranslator>> catalogTranslators;
};

// Loads through QTranslator's own search: the null delimiters and suffix
// stand for its defaults ("_." and ".qm").
bool loadFile(QTranslator &translator, const QString &fileName, const QString &directory)
{
    return translator.load(fileName, directory, QString(), QString());
}

// Translators receive texts as C strings; an empty text is "", never null.
const char *cString(const QByteArray &utf8)
{
    return utf8.isNull() ? "" : utf8.constData();
}

} // namespace

class QtLocalizerPrivate
{
public:
    LocaleRecord *registerLocale(const QString &name, const QLocale &locale);
    void loadOwnTranslations(LocaleRecord *record, const QString &name) const;
    [[nodiscard]] QLocale currentQLocale() const;
    [[nodiscard]] QString translate(const QString &text, const QString &disambiguation,
                                    int count) const;
    [[nodiscard]] QString translatePlural(const QString &text, const QString &disambiguation,
                                          const QVariantList &arguments) const;

    // Records by the name they were registered under; they live as long as
    // the localizer, so the stack can point at them.
    std::map<QString, std::unique_ptr<LocaleRecord>> knownLocales;
    // The last record is the current locale; a record may stand here twice.
    QList<LocaleRecord *> localeStack;
    QString appTranslatorPath;
    QString appTranslatorPrefix;
};

LocaleRecord *QtLocalizerPrivate::registerLocale(const QString &name, const QLocale &locale)
{
    auto &record = knownLocales[name];
    record = std::make_unique<LocaleRecord>(locale);
    return record.get();
}

/*
 * The Qt translation ("qt_" and the locale name, from Qt's translations
 * directory), then the application translation (prefix and locale name,
 * from the application's directory). Both are kept even when their file is
 * missing: an empty translator translates nothing.
 */
void QtLocalizerPrivate::loadOwnTranslations(LocaleRecord *record, const QString &name) const
{
    auto qtTranslation = std::make_unique<QTranslator>();
    loadFile(*qtTranslation, QStringLiteral("qt_") + name,
             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    record->ownTranslators.push_back(std::move(qtTranslation));

    auto appTranslation = std::make_unique<QTranslator>();
    loadFile(*appTranslation, appTranslatorPrefix + name, appTranslatorPath);
    record->ownTranslators.push_back(std::move(appTranslation));
}

QLocale QtLocalizerPrivate::currentQLocale() const
{
    if (localeStack.isEmpty()) {
        qCWarning(lcQtLocalizer, "Invalid Locale");
        return QLocale();
    }
    return localeStack.constLast()->locale;
}

/*
 * The first translator that has a text for (context, text, disambiguation,
 * count) decides, asked in this order:
 *
 *   1. the current locale's catalogs, newest first;
 *   2. its installed translators, newest first, then its own translators
 *      (Qt translation, application translation); the source text when
 *      none of them has one.
 *
 * The count then fills %n and %Ln. A locale that has no translators
 * besides catalogs (one only ever given to the constructor) leaves step 2
 * to QCoreApplication::translate, which asks the translators installed in
 * the application, falls back to the source text and fills %n itself.
 * Without a current locale nothing is translated.
 */
QString QtLocalizerPrivate::translate(const QString &text, const QString &disambiguation,
                                      int count) const
{
    if (localeStack.isEmpty())
        return Substitution::substituteCount(text, count);

    const LocaleRecord &record = *localeStack.constLast();
    const QByteArray source = text.toUtf8();
    const QByteArray comment = disambiguation.toUtf8();
    const auto ask = [&](const QTranslator &translator) {
        return translator.translate(translationContext, cString(source), cString(comment), count);
    };

    for (const auto &catalog : record.catalogTranslators) {
        const QString translated = ask(*catalog);
        if (!translated.isEmpty())
            return Substitution::substituteCount(translated, count);
    }

    QList<const QTranslator *> translators;
    for (const QPointer<QTranslator> &installed : record.installedTranslators) {
        if (installed)
            translators.append(installed.data());
    }
    for (const auto &own : record.ownTranslators)
        translators.append(own.get());

    if (translators.isEmpty())
        return QCoreApplication::translate(translationContext, cString(source), cString(comment),
                                           count);

    for (const QTranslator *translator : std::as_const(translators)) {
        const QString translated = ask(*translator);
        if (!translated.isEmpty())
            return Substitution::substituteCount(translated, count);
    }
    return Substitution::substituteCount(text, count);
}

/*
 * The first argument is the count; the rest fill the place markers. An
 * empty argument list, a caller error, has no count: the text is then
 * translated as a non-plural one (count -1), which leaves %n in place.
 */
QString QtLocalizerPrivate::translatePlural(const QString &text, const QString &disambiguation,
                                            const QVariantList &arguments) const
{
    if (arguments.isEmpty())
        return translate(text, disambiguation, -1);
    const int count = arguments.constFirst().toInt();
    return Substitution::substituteArguments(translate(text, disambiguation, count),
                                             arguments.sliced(1));
}

QtLocalizer::QtLocalizer(const QLocale &locale)
    : d_ptr(std::make_unique<QtLocalizerPrivate>())
{
    Q_D(QtLocalizer);
    d->localeStack.append(d->registerLocale(locale.name(), locale));
}

// The records delete their own and catalog translators with them.
QtLocalizer::~QtLocalizer() = default;

void QtLocalizer::setAppTranslatorPath(const QString &path)
{
    Q_D(QtLocalizer);
    d->appTranslatorPath = path;
}

void QtLocalizer::setAppTranslatorPrefix(const QString &prefix)
{
    Q_D(QtLocalizer);
    d->appTranslatorPrefix = prefix;
}

// A null translator could only ever be skipped, so it is not recorded, and
// the call does nothing.
void QtLocalizer::installTranslator(QTranslator *translator, const QString &localeName)
{
    Q_D(QtLocalizer);
    if (!translator)
        return;
    const auto known = d->knownLocales.find(localeName);
    LocaleRecord *record = known != d->knownLocales.end()
            ? known->second.get()
            : d->registerLocale(localeName, QLocale(localeName));
    record->installedTranslators.prepend(translator);
}

QString QtLocalizer::currentLocale() const
{
    Q_D(const QtLocalizer);
    return d->currentQLocale().name();
}

// A known name pushes its record again as it is: nothing is reloaded.
void QtLocalizer::pushLocale(const QString &localeName)
{
    Q_D(QtLocalizer);
    const auto known = d->knownLocales.find(localeName);
    if (known != d->knownLocales.end()) {
        d->localeStack.append(known->second.get());
        return;
    }
    LocaleRecord *record = d->registerLocale(localeName, QLocale(localeName));
    d->loadOwnTranslations(record, localeName);
    d->localeStack.append(record);
}

// An unbalanced pop on an empty stack does nothing; formatting then warns
// and uses the default locale until a locale is pushed.
void QtLocalizer::popLocale()
{
    Q_D(QtLocalizer);
    if (!d->localeStack.isEmpty())
        d->localeStack.removeLast();
}

/*
 * Every known locale tries the file <locale name>/<catalog> (with
 * QTranslator's search for a suffix and shorter names) under path; only the
 * translators that load are kept. Locales registered later do not get
 * this catalog.
 */
void QtLocalizer::loadCatalog(const QString &path, const QString &catalog)
{
    Q_D(QtLocalizer);
    for (const auto &[name, record] : d->knownLocales) {
        auto translator = std::make_unique<QTranslator>();
        if (!loadFile(*translator, name + QLatin1Char('/') + catalog, path))
            continue;
        translator->setObjectName(catalog);
        record->catalogTranslators.insert(record->catalogTranslators.begin(),
                                          std::move(translator));
    }
}

void QtLocalizer::unloadCatalog(const QString &catalog)
{
    Q_D(QtLocalizer);
    for (const auto &entry : d->knownLocales) {
        auto &catalogs = entry.second->catalogTranslators;
        catalogs.erase(std::remove_if(catalogs.begin(), catalogs.end(),
                                      [&catalog](const std::unique_ptr<QTranslator> &translator) {
                                          return translator->objectName() == catalog;
                                      }),
                       catalogs.end());
    }
}

QString QtLocalizer::localizeNumber(int number) const
{
    Q_D(const QtLocalizer);
    return d->currentQLocale().toString(qlonglong(number));
}

QString QtLocalizer::localizeNumber(double number) const
{
    Q_D(const QtLocalizer);
    return d->currentQLocale().toString(number, 'f', 2);
}

/*
 * The currency sign by code:
 *
 *   EUR          the euro sign
 *   GBP          the pound sign
 *   other codes  the code itself
 *
 * The number of decimals is the locale's own for its currency.
 */
QString QtLocalizer::localizeMonetaryValue(double value, const QString &currencyCode) const
{
    Q_D(const QtLocalizer);
    QString sign = currencyCode;
    if (currencyCode == QLatin1String("EUR"))
        sign = QString(QChar(0x20AC));
    else if (currencyCode == QLatin1String("GBP"))
        sign = QString(QChar(0x00A3));
    return d->currentQLocale().toCurrencyString(value, sign, -1);
}

QString QtLocalizer::localizeDate(const QDate &date, QLocale::FormatType formatType) const
{
    Q_D(const QtLocalizer);
    return d->currentQLocale().toString(date, formatType);
}

QString QtLocalizer::localizeTime(const QTime &time, QLocale::FormatType formatType) const
{
    Q_D(const QtLocalizer);
    return d->currentQLocale().toString(time, formatType);
}

QString QtLocalizer::localizeDateTime(const QDateTime &dateTime,
                                      QLocale::FormatType formatType) const
{
    Q_D(const QtLocalizer);
    return d->currentQLocale().toString(dateTime, formatType);
}

QString QtLocalizer::localizeString(const QString &text, const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    return Substitution::substituteArguments(d->translate(text, QString(), -1), arguments);
}

QString QtLocalizer::localizeContextString(const QString &text, const QString &context,
                                           const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    return Substitution::substituteArguments(d->translate(text, context, -1), arguments);
}

QString QtLocalizer::localizePluralString(const QString &text, const QString &pluralText,
                                          const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    Q_UNUSED(pluralText)
    return d->translatePlural(text, QString(), arguments);
}

QString QtLocalizer::localizePluralContextString(const QString &text, const QString &pluralText,
                                                 const QString &context,
                                                 const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    Q_UNUSED(pluralText)
    return d->translatePlural(text, context, arguments);
}

} // namespace Torvo
