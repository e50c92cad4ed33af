// SPDX-License-Identifier: MIT
#include <torvo/qtlocalizer.h>

#include "l10n/catalogcheck_p.h"
#include "l10n/substitution_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmutex.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtranslator.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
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

// A catalog as loadCatalog() was given it.
struct Catalog
{
    QString path;
    QString name;
};

// Catalog files larger than this are refused unread.
constexpr qint64 maxCatalogSize = 256 * 1024 * 1024;

// A translator that reads its catalog from data it keeps for its lifetime.
class CatalogTranslator : public QTranslator
{
public:
    explicit CatalogTranslator(QByteArray data)
        : m_data(std::move(data))
    { }

    bool loadData()
    {
        return load(reinterpret_cast<const uchar *>(m_data.constData()), int(m_data.size()));
    }

private:
    const QByteArray m_data;
};

/*
 * The file QTranslator::load(fileName, directory) would read, by its own
 * search: the name with ".qm", then as it is, then cut at its last '_' or
 * '.' and tried again; null when none is a readable file.
 */
QString catalogFilePath(const QString &fileName, const QString &directory)
{
    QString prefix;
    if (QFileInfo(fileName).isRelative() && !directory.isEmpty())
        prefix = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    QString name = fileName;
    for (;;) {
        for (const QString &candidate : {prefix + name + QStringLiteral(".qm"), prefix + name}) {
            const QFileInfo info(candidate);
            if (info.isReadable() && info.isFile())
                return candidate;
        }
        const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('_')),
                                       name.lastIndexOf(QLatin1Char('.')));
        if (cut <= 0)
            return {};
        name.truncate(cut);
    }
}

/*
 * Loads the catalog's file for the locale registered under name (found as
 * QTranslator finds it) and makes it the first catalog the record asks. A
 * file that is missing or fails the checks of loadCatalogFile() is not
 * kept; one that fails them is reported.
 */
void loadCatalogInto(LocaleRecord &record, const QString &name, const Catalog &catalog)
{
    const QString file = catalogFilePath(name + QLatin1Char('/') + catalog.name, catalog.path);
    if (file.isNull())
        return;
    QString error;
    std::unique_ptr<QTranslator> translator = QtLocalizer::loadCatalogFile(file, &error);
    if (!translator) {
        qCWarning(lcQtLocalizer, "Skipped the catalog %s: %s", qUtf8Printable(file),
                  qUtf8Printable(error));
        return;
    }
    translator->setObjectName(catalog.name);
    record.catalogTranslators.insert(record.catalogTranslators.begin(), std::move(translator));
}

/*
 * What a localizer shares with its clones: the locales met so far with
 * their translators, the catalogs loaded and not unloaded since, and where
 * the application's translations are. Each localizer keeps only its locale
 * stack to itself.
 *
 * The mutex guards the registration of locales, which clones do while
 * other clones render. Everything else changes only while no render uses
 * the localizer (the rule in AbstractLocalizer), so translating reads the
 * records without a lock; registration never moves a record.
 */
class LocaleStore
{
public:
    // All three with the mutex held.
    [[nodiscard]] LocaleRecord *find(const QString &name) const;
    LocaleRecord *registerLocale(const QString &name, const QLocale &locale);
    void loadOwnTranslations(LocaleRecord &record, const QString &name) const;

    QMutex mutex;
    std::map<QString, std::unique_ptr<LocaleRecord>> knownLocales;
    // Oldest first; a locale registered later loads them in this order.
    QList<Catalog> catalogs;
    QString appTranslatorPath;
    QString appTranslatorPrefix;
};

LocaleRecord *LocaleStore::find(const QString &name) const
{
    const auto known = knownLocales.find(name);
    return known != knownLocales.end() ? known->second.get() : nullptr;
}

// A new record starts with every catalog loaded so far, in loading order,
// as if it had been known when they were loaded.
LocaleRecord *LocaleStore::registerLocale(const QString &name, const QLocale &locale)
{
    auto &record = knownLocales[name];
    record = std::make_unique<LocaleRecord>(locale);
    for (const Catalog &catalog : std::as_const(catalogs))
        loadCatalogInto(*record, name, catalog);
    return record.get();
}

/*
 * The Qt translation ("qt_" and the locale name, from Qt's translations
 * directory), then the application translation (prefix and locale name,
 * from the application's directory). Both are kept even when their file is
 * missing: an empty translator translates nothing.
 */
void LocaleStore::loadOwnTranslations(LocaleRecord &record, const QString &name) const
{
    auto qtTranslation = std::make_unique<QTranslator>();
    loadFile(*qtTranslation, QStringLiteral("qt_") + name,
             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    record.ownTranslators.push_back(std::move(qtTranslation));

    auto appTranslation = std::make_unique<QTranslator>();
    loadFile(*appTranslation, appTranslatorPrefix + name, appTranslatorPath);
    record.ownTranslators.push_back(std::move(appTranslation));
}

/*
 * The source's own form of a text that nothing translates: for a plural
 * text, the singular for the count 1 and the plural text for every other
 * count, as English chooses; otherwise the text.
 */
QString sourceForm(const QString &text, const QString &pluralText, int count)
{
    return pluralText.isEmpty() || count == 1 ? text : pluralText;
}

} // namespace

class QtLocalizerPrivate
{
public:
    [[nodiscard]] QLocale currentQLocale() const;
    [[nodiscard]] std::optional<QString> lookUp(const QString &text, const QString &disambiguation,
                                                int count) const;
    [[nodiscard]] QString translate(const QString &text, const QString &pluralText,
                                    const QString &disambiguation,
                                    const QVariant &count = QVariant()) const;
    [[nodiscard]] QString translatePlural(const QString &text, const QString &pluralText,
                                          const QString &disambiguation,
                                          const QVariantList &arguments) const;

    std::shared_ptr<LocaleStore> store;
    // The last record is the current locale; a record may stand here twice.
    QList<LocaleRecord *> localeStack;
};

QLocale QtLocalizerPrivate::currentQLocale() const
{
    if (localeStack.isEmpty()) {
        qCWarning(lcQtLocalizer, "Invalid Locale");
        return QLocale();
    }
    return localeStack.constLast()->locale;
}

/*
 * The first translator of the current locale that has a text for
 * (context, text, disambiguation, count) decides, asked in this order:
 *
 *   1. the catalogs, newest first;
 *   2. the installed translators, newest first, then the own translators
 *      (Qt translation, application translation).
 *
 * A locale that has no translators besides catalogs (one only ever given
 * to the constructor) leaves step 2 to QCoreApplication::translate, which
 * asks the translators installed in the application and fills %n itself;
 * what it gives back is a translation when it differs from the source text
 * with the count filled in.
 *
 * QTranslator::translate is const and safe to call from several threads at
 * once (QCoreApplication::translate does so itself), which is what lets
 * renders share a localizer.
 */
std::optional<QString> QtLocalizerPrivate::lookUp(const QString &text,
                                                  const QString &disambiguation, int count) const
{
    const LocaleRecord &record = *localeStack.constLast();
    const QByteArray source = text.toUtf8();
    const QByteArray comment = disambiguation.toUtf8();
    const auto ask = [&](const QTranslator &translator) {
        return translator.translate(translationContext, cString(source), cString(comment), count);
    };

    for (const auto &catalog : record.catalogTranslators) {
        QString translated = ask(*catalog);
        if (!translated.isEmpty())
            return translated;
    }

    QList<const QTranslator *> translators;
    for (const QPointer<QTranslator> &installed : record.installedTranslators) {
        if (installed)
            translators.append(installed.data());
    }
    for (const auto &own : record.ownTranslators)
        translators.append(own.get());

    if (translators.isEmpty()) {
        QString translated = QCoreApplication::translate(translationContext, cString(source),
                                                         cString(comment), count);
        if (translated == Substitution::substituteCount(text, count))
            return std::nullopt;
        return translated;
    }

    for (const QTranslator *translator : std::as_const(translators)) {
        QString translated = ask(*translator);
        if (!translated.isEmpty())
            return translated;
    }
    return std::nullopt;
}

/*
 * The translation, or the source's own form when nothing translates the
 * text or no locale is current. A count, as it was given, chooses the form
 * (clamped to an int) and fills %n and %Ln; the non-plural operations have
 * none (-1 for the translators), so markers in their texts stay for
 * argument substitution, as they do for a negative count.
 */
QString QtLocalizerPrivate::translate(const QString &text, const QString &pluralText,
                                      const QString &disambiguation, const QVariant &count) const
{
    const int number = count.isValid() ? Substitution::pluralNumber(count) : -1;
    std::optional<QString> translated;
    if (!localeStack.isEmpty())
        translated = lookUp(text, disambiguation, number);
    const QString form = translated.value_or(sourceForm(text, pluralText, number));
    return count.isValid() ? Substitution::substituteCount(form, count) : form;
}

/*
 * The first argument is the count; the rest fill the place markers. An
 * empty argument list, a caller error, has no count: the text is then
 * translated as a non-plural one (count -1), which leaves %n in place.
 */
QString QtLocalizerPrivate::translatePlural(const QString &text, const QString &pluralText,
                                            const QString &disambiguation,
                                            const QVariantList &arguments) const
{
    if (arguments.isEmpty())
        return translate(text, QString(), disambiguation);
    return Substitution::substituteArguments(
            translate(text, pluralText, disambiguation, arguments.constFirst()),
            arguments.sliced(1));
}

QtLocalizer::QtLocalizer(const QLocale &locale)
    : d_ptr(std::make_unique<QtLocalizerPrivate>())
{
    Q_D(QtLocalizer);
    d->store = std::make_shared<LocaleStore>();
    d->localeStack.append(d->store->registerLocale(locale.name(), locale));
}

QtLocalizer::QtLocalizer(std::unique_ptr<QtLocalizerPrivate> d)
    : d_ptr(std::move(d))
{ }

// The records delete their own and catalog translators with them, when the
// last of the localizer and its clones goes.
QtLocalizer::~QtLocalizer() = default;

void QtLocalizer::setAppTranslatorPath(const QString &path)
{
    Q_D(QtLocalizer);
    const QMutexLocker lock(&d->store->mutex);
    d->store->appTranslatorPath = path;
}

void QtLocalizer::setAppTranslatorPrefix(const QString &prefix)
{
    Q_D(QtLocalizer);
    const QMutexLocker lock(&d->store->mutex);
    d->store->appTranslatorPrefix = prefix;
}

// A null translator could only ever be skipped, so it is not recorded, and
// the call does nothing.
void QtLocalizer::installTranslator(QTranslator *translator, const QString &localeName)
{
    Q_D(QtLocalizer);
    if (!translator)
        return;
    LocaleStore &store = *d->store;
    const QMutexLocker lock(&store.mutex);
    LocaleRecord *record = store.find(localeName);
    if (!record)
        record = store.registerLocale(localeName, QLocale(localeName));
    record->installedTranslators.prepend(translator);
}

QString QtLocalizer::currentLocale() const
{
    Q_D(const QtLocalizer);
    return d->currentQLocale().name();
}

/*
 * A known name pushes its record again as it is: nothing is reloaded. A new
 * one is loaded into the records this localizer shares with its clones, so
 * that it is loaded once for all of them.
 */
void QtLocalizer::pushLocale(const QString &localeName)
{
    Q_D(QtLocalizer);
    LocaleStore &store = *d->store;
    const QMutexLocker lock(&store.mutex);
    LocaleRecord *record = store.find(localeName);
    if (!record) {
        record = store.registerLocale(localeName, QLocale(localeName));
        store.loadOwnTranslations(*record, localeName);
    }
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

std::unique_ptr<QTranslator> QtLocalizer::loadCatalogFile(const QString &filePath,
                                                          QString *errorString)
{
    const auto fail = [errorString](const QString &reason) {
        if (errorString)
            *errorString = reason;
        return nullptr;
    };
    if (!QFileInfo(filePath).isFile())
        return fail(QFileInfo::exists(filePath) ? QStringLiteral("not a regular file")
                                                : QStringLiteral("No such file"));
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QString tooLarge =
            QStringLiteral("larger than %1 MiB").arg(maxCatalogSize / (1024 * 1024));
    if (file.size() > maxCatalogSize)
        return fail(tooLarge);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (data.size() > maxCatalogSize) // grown since
        return fail(tooLarge);
    QString fault;
    QByteArray checked = checkedCatalog(data, &fault);
    if (checked.isNull())
        return fail(fault);
    auto translator = std::make_unique<CatalogTranslator>(std::move(checked));
    if (!translator->loadData())
        return fail(QStringLiteral("not a translation catalog (.qm file)"));
    return translator;
}

/*
 * Every known locale tries the file <locale name>/<catalog> (with
 * QTranslator's search for a suffix and shorter names) under path; only the
 * translators that load are kept, and a file that fails the checks of
 * loadCatalogFile() is skipped with a warning. The catalog is remembered until it is
 * unloaded, and locales registered later load it too.
 */
void QtLocalizer::loadCatalog(const QString &path, const QString &catalog)
{
    Q_D(QtLocalizer);
    LocaleStore &store = *d->store;
    const QMutexLocker lock(&store.mutex);
    const Catalog loaded {path, catalog};
    store.catalogs.append(loaded);
    for (const auto &[name, record] : store.knownLocales)
        loadCatalogInto(*record, name, loaded);
}

void QtLocalizer::unloadCatalog(const QString &catalog)
{
    Q_D(QtLocalizer);
    LocaleStore &store = *d->store;
    const QMutexLocker lock(&store.mutex);
    store.catalogs.removeIf([&catalog](const Catalog &loaded) { return loaded.name == catalog; });
    for (const auto &entry : store.knownLocales) {
        auto &catalogs = entry.second->catalogTranslators;
        catalogs.erase(std::remove_if(catalogs.begin(), catalogs.end(),
                                      [&catalog](const std::unique_ptr<QTranslator> &translator) {
                                          return translator->objectName() == catalog;
                                      }),
                       catalogs.end());
    }
}

/*
 * The clone shares the records and the catalog list and starts with a copy
 * of the locale stack. That costs a few allocations, whatever has been
 * loaded.
 */
QSharedPointer<AbstractLocalizer> QtLocalizer::clone() const
{
    Q_D(const QtLocalizer);
    auto copy = std::make_unique<QtLocalizerPrivate>();
    copy->store = d->store;
    copy->localeStack = d->localeStack;
    return QSharedPointer<AbstractLocalizer>(new QtLocalizer(std::move(copy)));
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
    return Substitution::substituteArguments(d->translate(text, QString(), QString()), arguments);
}

QString QtLocalizer::localizeContextString(const QString &text, const QString &context,
                                           const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    return Substitution::substituteArguments(d->translate(text, QString(), context), arguments);
}

QString QtLocalizer::localizePluralString(const QString &text, const QString &pluralText,
                                          const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    return d->translatePlural(text, pluralText, QString(), arguments);
}

QString QtLocalizer::localizePluralContextString(const QString &text, const QString &pluralText,
                                                 const QString &context,
                                                 const QVariantList &arguments) const
{
    Q_D(const QtLocalizer);
    return d->translatePlural(text, pluralText, context, arguments);
}

} // namespace Torvo
