// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/qtlocalizer.h>
#include <torvo/template.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>
#include <QtTest/QtTest>

using Torvo::QtLocalizer;

namespace {

// Built from the .ts files under tests/translations:
//   app_de_DE.qm                  the application translation of de_DE
//   catalogs/<locale>/older.qm    the catalog "older"
//   catalogs/<locale>/newer.qm    the catalog "newer"
//   themes/<dir>/<theme>/...      template directories a and b with the
//                                 catalogs of their themes "old" and "new"
const QString translationsDir = QStringLiteral(TORVO_TEST_TRANSLATIONS);
const QString catalogsDir = translationsDir + QStringLiteral("/catalogs");
const QString older = QStringLiteral("older");
const QString newer = QStringLiteral("newer");

const QString themesDir = translationsDir + QStringLiteral("/themes");

const QLocale german(QLocale::German, QLocale::Germany);
const QLocale english(QLocale::English, QLocale::UnitedStates);

// What a translator was asked, as it received it.
struct Question
{
    QByteArray context;
    QByteArray source;
    QByteArray disambiguation;
    bool nullDisambiguation = false;
    int count = -2;
};

// A translator whose texts come from a table; it remembers its last question.
class TableTranslator : public QTranslator
{
public:
    explicit TableTranslator(QHash<QString, QString> table = {})
        : table(std::move(table))
    { }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        last = {context, sourceText, disambiguation, disambiguation == nullptr, n};
        return table.value(QString::fromUtf8(sourceText));
    }

    bool isEmpty() const override { return table.isEmpty(); }

    QHash<QString, QString> table;
    mutable Question last;
};

// An engine that compiles plain templates without loading any library.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A section of a compiled catalog: its tag, a 32-bit length, the bytes.
QByteArray section(uchar tag, const QByteArray &content)
{
    QByteArray bytes(1, char(tag));
    const quint32 length = qToBigEndian(quint32(content.size()));
    bytes.append(reinterpret_cast<const char *>(&length), 4);
    return bytes + content;
}

std::unique_ptr<Torvo::Engine> engineWithoutLibraries()
{
    auto engine = std::make_unique<Torvo::Engine>();
    engine->setPluginPaths({});
    for (const char *library : {"torvo_defaulttags", "torvo_loadertags", "torvo_defaultfilters"})
        engine->removeDefaultLibrary(QString::fromLatin1(library));
    return engine;
}

} // namespace

class tst_QtLocalizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void numbers_data();
    void numbers();
    void dates_data();
    void dates();
    void stack();
    void pushingKnownLocale();
    void emptyStack();
    void warningCategory();
    void strings_data();
    void strings();
    void catalogOrder();
    void catalogsOfLaterLocales();
    void clones();
    void translationOrder();
    void installedLocaleLoadsNothing_data();
    void installedLocaleLoadsNothing();
    void constructorLocaleUsesApplicationTranslation();
    void plurals_data();
    void plurals();
    void translatorQuestions_data();
    void translatorQuestions();
    void installedTranslatorsStayTheCallers();
    void templateRendering();
    void themeCatalogs();
    void corruptedCatalogs_data();
    void corruptedCatalogs();
    void randomlyCorruptedCatalogs();
};

// Without a current locale the localizer formats in the default locale;
// English is chosen so that it differs from the German the tests start in.
void tst_QtLocalizer::initTestCase()
{
    QLocale::setDefault(english);
}

void tst_QtLocalizer::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void tst_QtLocalizer::numbers_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("integer");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QString>("euros");
    QTest::addColumn<QString>("pounds");
    QTest::addColumn<QString>("dollars");

    // Doubles always get two decimals; EUR and GBP get their signs, any other
    // code stands for itself.
    QTest::newRow("de_DE") << german << QStringLiteral("de_DE") << QStringLiteral("1.234.567")
                           << QStringLiteral("1.234,50") << QStringLiteral("2,00")
                           << QStringLiteral("1.234,50\u00A0€") << QStringLiteral("1.234,50\u00A0£")
                           << QStringLiteral("1.234,50\u00A0USD");
    QTest::newRow("en_US") << english << QStringLiteral("en_US") << QStringLiteral("1,234,567")
                           << QStringLiteral("1,234.50") << QStringLiteral("2.00")
                           << QStringLiteral("€1,234.50") << QStringLiteral("£1,234.50")
                           << QStringLiteral("USD1,234.50");
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << QStringLiteral("fr_FR")
                           << QStringLiteral("1\u202F234\u202F567")
                           << QStringLiteral("1\u202F234,50") << QStringLiteral("2,00")
                           << QStringLiteral("1\u202F234,50\u00A0€")
                           << QStringLiteral("1\u202F234,50\u00A0£")
                           << QStringLiteral("1\u202F234,50\u00A0USD");
}

void tst_QtLocalizer::numbers()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QFETCH(QString, integer);
    QFETCH(QString, decimal);
    QFETCH(QString, whole);
    QFETCH(QString, euros);
    QFETCH(QString, pounds);
    QFETCH(QString, dollars);

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QtLocalizer localizer(locale);
    QCOMPARE(localizer.currentLocale(), name);
    QCOMPARE(localizer.localizeNumber(1234567), integer);
    QCOMPARE(localizer.localizeNumber(1234.5), decimal);
    QCOMPARE(localizer.localizeNumber(2.0), whole);
    QCOMPARE(localizer.localize(1234.5), decimal);
    QCOMPARE(localizer.localizeMonetaryValue(1234.5, QStringLiteral("EUR")), euros);
    QCOMPARE(localizer.localizeMonetaryValue(1234.5, QStringLiteral("GBP")), pounds);
    QCOMPARE(localizer.localizeMonetaryValue(1234.5, QStringLiteral("USD")), dollars);
}

void tst_QtLocalizer::dates_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longDate");
    QTest::addColumn<QString>("shortTime");
    QTest::addColumn<QString>("shortDateTime");

    QTest::newRow("de_DE") << german << QStringLiteral("07.03.24")
                           << QStringLiteral("Donnerstag, 7. März 2024") << QStringLiteral("13:05")
                           << QStringLiteral("07.03.24 13:05");
    QTest::newRow("en_US") << english << QStringLiteral("3/7/24")
                           << QStringLiteral("Thursday, March 7, 2024") << QStringLiteral("1:05 PM")
                           << QStringLiteral("3/7/24 1:05 PM");
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                           << QStringLiteral("07/03/2024")
                           << QStringLiteral("Thursday, 7 March 2024") << QStringLiteral("13:05")
                           << QStringLiteral("07/03/2024 13:05");
}

void tst_QtLocalizer::dates()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shortDate);
    QFETCH(QString, longDate);
    QFETCH(QString, shortTime);
    QFETCH(QString, shortDateTime);

    const QDate date(2024, 3, 7);
    const QTime time(13, 5, 9);
    const QtLocalizer localizer(locale);
    QCOMPARE(localizer.localizeDate(date, QLocale::ShortFormat), shortDate);
    QCOMPARE(localizer.localizeDate(date, QLocale::LongFormat), longDate);
    QCOMPARE(localizer.localizeTime(time, QLocale::ShortFormat), shortTime);
    QCOMPARE(localizer.localizeDateTime(QDateTime(date, time), QLocale::ShortFormat),
             shortDateTime);
    // localize() formats dates in the short format.
    QCOMPARE(localizer.localize(date), shortDate);
}

void tst_QtLocalizer::stack()
{
    QtLocalizer localizer(german);
    localizer.pushLocale(QStringLiteral("en_US"));
    QCOMPARE(localizer.currentLocale(), QStringLiteral("en_US"));
    QCOMPARE(localizer.localizeNumber(1234.5), QStringLiteral("1,234.50"));

    // A name is what QLocale makes of it.
    localizer.pushLocale(QStringLiteral("fr"));
    QCOMPARE(localizer.currentLocale(), QStringLiteral("fr_FR"));

    localizer.popLocale();
    QCOMPARE(localizer.currentLocale(), QStringLiteral("en_US"));
    localizer.popLocale();
    QCOMPARE(localizer.currentLocale(), QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeNumber(1234.5), QStringLiteral("1.234,50"));
}

// A catalog loaded once fr_FR is known shows that pushing fr_FR again
// reuses its record: a new record would not have the catalog.
void tst_QtLocalizer::pushingKnownLocale()
{
    QtLocalizer localizer(german);
    localizer.pushLocale(QStringLiteral("fr_FR"));
    localizer.loadCatalog(catalogsDir, older);

    localizer.pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}), QStringLiteral("Bonjour"));
    localizer.popLocale();
    QCOMPARE(localizer.currentLocale(), QStringLiteral("fr_FR"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}), QStringLiteral("Bonjour"));

    // Popped records stay known with their translators.
    localizer.popLocale();
    QCOMPARE(localizer.currentLocale(), QStringLiteral("de_DE"));
    localizer.pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}), QStringLiteral("Bonjour"));
}

// Popping the constructor's locale, or more, is a caller error: formatting
// warns once per call and uses the default locale; translation warns not
// and translates nothing.
void tst_QtLocalizer::emptyStack()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QString invalid = QStringLiteral("Invalid Locale");
    QtLocalizer localizer(german);
    localizer.loadCatalog(catalogsDir, older);
    localizer.popLocale();
    localizer.popLocale(); // unbalanced

    QTest::ignoreMessage(QtWarningMsg, qPrintable(invalid));
    QCOMPARE(localizer.currentLocale(), QStringLiteral("en_US"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(invalid));
    QCOMPARE(localizer.localizeNumber(1234), QStringLiteral("1,234"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(invalid));
    QCOMPARE(localizer.localizeNumber(1234.5), QStringLiteral("1,234.50"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(invalid));
    QCOMPARE(localizer.localizeMonetaryValue(2, QStringLiteral("GBP")), QStringLiteral("£2.00"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(invalid));
    QCOMPARE(localizer.localizeDate(QDate(2024, 3, 7), QLocale::ShortFormat),
             QStringLiteral("3/7/24"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(invalid));
    QCOMPARE(localizer.localizeTime(QTime(13, 5), QLocale::ShortFormat), QStringLiteral("1:05 PM"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(invalid));
    QCOMPARE(localizer.localizeDateTime(QDateTime(QDate(2024, 3, 7), QTime(13, 5)),
                                        QLocale::ShortFormat),
             QStringLiteral("3/7/24 1:05 PM"));

    QCOMPARE(localizer.localizeString(QStringLiteral("Hello %1"), {QStringLiteral("you")}),
             QStringLiteral("Hello you"));
    QCOMPARE(localizer.localizeContextString(QStringLiteral("Open"), QStringLiteral("menu"), {}),
             QStringLiteral("Open"));
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n file(s) in %1"), QString(),
                                            {3, QStringLiteral("docs")}),
             QStringLiteral("3 file(s) in docs"));
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n file(s)"), QString(), {}),
             QStringLiteral("%n file(s)"));

    // The known record comes back with its catalog.
    localizer.pushLocale(QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeNumber(1234), QStringLiteral("1.234"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}), QStringLiteral("Hallo"));
}

// The warning belongs to its own category: switched off, nothing is logged.
void tst_QtLocalizer::warningCategory()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.qtlocalizer.warning=false"));
    QtLocalizer localizer(german);
    localizer.popLocale();
    QCOMPARE(localizer.localizeNumber(1234), QStringLiteral("1,234"));
    // A catalog skipped for a fault is reported in the same category.
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("de_DE"))));
    QFile broken(dir.filePath(QStringLiteral("de_DE/broken.qm")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a catalog");
    broken.close();
    localizer.pushLocale(QStringLiteral("de_DE"));
    localizer.loadCatalog(dir.path(), QStringLiteral("broken"));
    QLoggingCategory::setFilterRules(QString());
}

void tst_QtLocalizer::strings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    const QString none;
    QTest::newRow("translated") << QStringLiteral("Hello") << none << QVariantList {}
                                << QStringLiteral("Hallo");
    QTest::newRow("non-ASCII source")
            << QStringLiteral("Größe") << none << QVariantList {} << QStringLiteral("Größe (Maß)");
    // Arguments fill the markers of the translation, which may reorder them.
    QTest::newRow("arguments after translation")
            << QStringLiteral("%1 of %2") << none << QVariantList {3, 7} << QStringLiteral("7: 3");
    QTest::newRow("untranslated with arguments")
            << QStringLiteral("%1 and %2") << none << QVariantList {QStringLiteral("a"), 2}
            << QStringLiteral("a and 2");
    // Non-plural texts have no count: %n stays.
    QTest::newRow("%n without count")
            << QStringLiteral("%n files") << none << QVariantList {} << QStringLiteral("%n files");
    QTest::newRow("without context")
            << QStringLiteral("Open") << none << QVariantList {} << QStringLiteral("Offen");
    QTest::newRow("with context") << QStringLiteral("Open") << QStringLiteral("menu")
                                  << QVariantList {} << QStringLiteral("Öffnen");
    // QTranslator falls back to the translation without disambiguation.
    QTest::newRow("unknown context") << QStringLiteral("Open") << QStringLiteral("door")
                                     << QVariantList {} << QStringLiteral("Offen");
}

void tst_QtLocalizer::strings()
{
    QFETCH(QString, text);
    QFETCH(QString, context);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);

    QtLocalizer localizer(german);
    localizer.loadCatalog(catalogsDir, older);
    QCOMPARE(localizer.localizeContextString(text, context, arguments), expected);
    if (context.isEmpty()) {
        QCOMPARE(localizer.localizeString(text, arguments), expected);
        if (arguments.isEmpty())
            QCOMPARE(localizer.localize(text), expected);
    }
}

// Catalogs are asked newest first, for every locale they were loaded for,
// and unloading one leaves the others in place.
void tst_QtLocalizer::catalogOrder()
{
    const QString hello = QStringLiteral("Hello");
    const QString goodbye = QStringLiteral("Goodbye");
    QtLocalizer localizer(german);
    localizer.pushLocale(QStringLiteral("fr_FR"));
    localizer.loadCatalog(catalogsDir, older);
    localizer.loadCatalog(catalogsDir, newer);
    localizer.loadCatalog(catalogsDir, QStringLiteral("missing"));

    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Salut"));
    localizer.popLocale();
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Guten Tag"));
    QCOMPARE(localizer.localizeString(goodbye, {}), QStringLiteral("Auf Wiedersehen"));

    localizer.unloadCatalog(newer);
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo"));
    QCOMPARE(localizer.localizeString(goodbye, {}), QStringLiteral("Auf Wiedersehen"));
    localizer.pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Bonjour"));

    localizer.unloadCatalog(older);
    QCOMPARE(localizer.localizeString(hello, {}), hello);
    localizer.popLocale();
    QCOMPARE(localizer.localizeString(goodbye, {}), goodbye);

    // Loading again after unloading works like the first time.
    localizer.loadCatalog(catalogsDir, older);
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo"));
}

/*
 * A catalog is remembered until it is unloaded: a locale met later loads
 * it too, in the order of loading, whether it is pushed or registered for
 * an installed translator.
 */
void tst_QtLocalizer::catalogsOfLaterLocales()
{
    const QString hello = QStringLiteral("Hello");
    QtLocalizer localizer(english);
    localizer.loadCatalog(catalogsDir, older);
    localizer.loadCatalog(catalogsDir, newer);
    localizer.pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Salut"));
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n file(s)"), QString(), {2}),
             QStringLiteral("2 fichiers"));
    localizer.unloadCatalog(newer);
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Bonjour"));
    localizer.popLocale();

    // The unloaded catalog is forgotten: a locale met now loads only older.
    TableTranslator installed;
    localizer.installTranslator(&installed, QStringLiteral("de_DE"));
    localizer.pushLocale(QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo"));
}

/*
 * A clone has a locale stack of its own and shares everything loaded with
 * its original: catalogs and translators, also those added afterwards, and
 * the locales that any of them meets first.
 */
void tst_QtLocalizer::clones()
{
    const QString hello = QStringLiteral("Hello");
    QtLocalizer localizer(german);
    localizer.loadCatalog(catalogsDir, older);
    const QSharedPointer<Torvo::AbstractLocalizer> clone = localizer.clone();
    QVERIFY(clone);
    QCOMPARE(clone->currentLocale(), QStringLiteral("de_DE"));
    QCOMPARE(clone->localizeString(hello, {}), QStringLiteral("Hallo"));

    clone->pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(clone->localizeString(hello, {}), QStringLiteral("Bonjour"));
    QCOMPARE(localizer.currentLocale(), QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo"));

    // Loaded on the original, seen by the clone, and the other way round.
    localizer.loadCatalog(catalogsDir, newer);
    QCOMPARE(clone->localizeString(hello, {}), QStringLiteral("Salut"));
    TableTranslator installed({{QStringLiteral("Bye"), QStringLiteral("Salut !")}});
    localizer.installTranslator(&installed, QStringLiteral("fr_FR"));
    QCOMPARE(clone->localizeString(QStringLiteral("Bye"), {}), QStringLiteral("Salut !"));

    // A clone of a clone starts where its original stands; the locale the
    // first clone met is not loaded again.
    const QSharedPointer<Torvo::AbstractLocalizer> second = clone->clone();
    QCOMPARE(second->currentLocale(), QStringLiteral("fr_FR"));
    second->popLocale();
    second->pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(second->localizeString(QStringLiteral("Bye"), {}), QStringLiteral("Salut !"));
    QCOMPARE(clone->currentLocale(), QStringLiteral("fr_FR"));

    // The shared records outlive the original.
    localizer.unloadCatalog(newer);
    const QSharedPointer<Torvo::AbstractLocalizer> orphan = QtLocalizer(english).clone();
    orphan->pushLocale(QStringLiteral("de_DE"));
    orphan->loadCatalog(catalogsDir, older);
    QCOMPARE(orphan->localizeString(hello, {}), QStringLiteral("Hallo"));
}

/*
 * For a pushed locale: catalogs, then installed translators (newest first),
 * then the locale's own application translation, then the source text.
 */
void tst_QtLocalizer::translationOrder()
{
    QtLocalizer localizer(english);
    localizer.setAppTranslatorPath(translationsDir);
    localizer.setAppTranslatorPrefix(QStringLiteral("app_"));
    localizer.pushLocale(QStringLiteral("de_DE"));

    const QString hello = QStringLiteral("Hello");
    const QString installed = QStringLiteral("Installed");
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo aus der Anwendung"));

    TableTranslator first({{hello, QStringLiteral("Hallo (zuerst installiert)")},
                           {installed, QStringLiteral("zuerst installiert")}});
    auto *second = new TableTranslator({{hello, QStringLiteral("Hallo (zuletzt installiert)")}});
    localizer.installTranslator(&first, QStringLiteral("de_DE"));
    localizer.installTranslator(second, QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo (zuletzt installiert)"));
    QCOMPARE(localizer.localizeString(installed, {}), QStringLiteral("zuerst installiert"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Application"), {}),
             QStringLiteral("Anwendung"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Untranslated"), {}),
             QStringLiteral("Untranslated"));

    localizer.loadCatalog(catalogsDir, older);
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo"));
    localizer.unloadCatalog(older);

    // A translator its owner deleted is no longer asked.
    delete second;
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo (zuerst installiert)"));

    // A null translator is not installed.
    localizer.installTranslator(nullptr, QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeString(hello, {}), QStringLiteral("Hallo (zuerst installiert)"));
}

void tst_QtLocalizer::installedLocaleLoadsNothing_data()
{
    QTest::addColumn<bool>("installFirst");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pushed first") << false << QStringLiteral("Anwendung");
    QTest::newRow("installed first") << true << QStringLiteral("Application");
}

// A locale first met through installTranslator keeps the record made then:
// pushing it later loads neither the Qt nor the application translation.
void tst_QtLocalizer::installedLocaleLoadsNothing()
{
    QFETCH(bool, installFirst);
    QFETCH(QString, expected);

    QtLocalizer localizer(english);
    localizer.setAppTranslatorPath(translationsDir);
    localizer.setAppTranslatorPrefix(QStringLiteral("app_"));
    TableTranslator empty;
    if (installFirst) {
        localizer.installTranslator(&empty, QStringLiteral("de_DE"));
        QCOMPARE(localizer.currentLocale(), QStringLiteral("en_US"));
    }
    localizer.pushLocale(QStringLiteral("de_DE"));
    QCOMPARE(localizer.currentLocale(), QStringLiteral("de_DE"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Application"), {}), expected);
}

/*
 * The constructor's locale has no translators of its own: beyond its
 * catalogs it leaves translation to QCoreApplication::translate, which asks
 * the application's translators and fills %n itself.
 */
void tst_QtLocalizer::constructorLocaleUsesApplicationTranslation()
{
    TableTranslator applicationWide(
            {{QStringLiteral("Hello"), QStringLiteral("Hallo (global)")},
             {QStringLiteral("%n file(s)"), QStringLiteral("%n Datei(en)")}});
    QVERIFY(QCoreApplication::installTranslator(&applicationWide));
    QtLocalizer localizer(german);

    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}),
             QStringLiteral("Hallo (global)"));
    QCOMPARE(applicationWide.last.context, QByteArray("ZD_FILENAME"));
    QCOMPARE(applicationWide.last.count, -1);
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n file(s)"), QStringLiteral("unused"),
                                            {3}),
             QStringLiteral("3 Datei(en)"));
    QCOMPARE(applicationWide.last.count, 3);
    // Untranslated, the source's own form for the count stands.
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n thing"), QStringLiteral("%n things"),
                                            {3}),
             QStringLiteral("3 things"));
    QCOMPARE(localizer.localizePluralString(QStringLiteral("%n thing"), QStringLiteral("%n things"),
                                            {1}),
             QStringLiteral("1 thing"));

    // Catalogs still come first.
    localizer.loadCatalog(catalogsDir, older);
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}), QStringLiteral("Hallo"));

    // A pushed locale has translators of its own and does not ask the
    // application's.
    localizer.pushLocale(QStringLiteral("it_IT"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}), QStringLiteral("Hello"));
    QVERIFY(QCoreApplication::removeTranslator(&applicationWide));
}

void tst_QtLocalizer::plurals_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    const QString files = QStringLiteral("%n file(s)");
    const QString de = QStringLiteral("de_DE");
    const QString fr = QStringLiteral("fr_FR");
    const QString none;

    // The catalog's language chooses the form: German has the singular for
    // 1 only, French for 0 and 1.
    QTest::newRow("de 0") << de << files << none << QVariantList {0} << QStringLiteral("0 Dateien");
    QTest::newRow("de 1") << de << files << none << QVariantList {1} << QStringLiteral("1 Datei");
    QTest::newRow("de 2") << de << files << none << QVariantList {2} << QStringLiteral("2 Dateien");
    QTest::newRow("fr 0") << fr << files << none << QVariantList {0} << QStringLiteral("0 fichier");
    QTest::newRow("fr 1") << fr << files << none << QVariantList {1} << QStringLiteral("1 fichier");
    QTest::newRow("fr 2") << fr << files << none << QVariantList {2}
                          << QStringLiteral("2 fichiers");
    QTest::newRow("count as string") << de << files << none << QVariantList {QStringLiteral("2")}
                                     << QStringLiteral("2 Dateien");
    QTest::newRow("with context") << de << files << QStringLiteral("menu") << QVariantList {5}
                                  << QStringLiteral("5 Dateien öffnen");
    QTest::newRow("count, then arguments")
            << de << QStringLiteral("%n file(s) in %1") << none
            << QVariantList {1, QStringLiteral("docs")} << QStringLiteral("1 Datei in docs");
    // The first argument is the count even when no %n stands for it.
    QTest::newRow("count without %n, 1") << de << QStringLiteral("Page %1") << none
                                         << QVariantList {1, 7} << QStringLiteral("Seite 7");
    QTest::newRow("count without %n, 3") << de << QStringLiteral("Page %1") << none
                                         << QVariantList {3, 7} << QStringLiteral("Seiten bis 7");
    // Untranslated, the plural text is the form for every count but 1.
    QTest::newRow("untranslated") << fr << QStringLiteral("%n thing in %1") << none
                                  << QVariantList {4, QStringLiteral("box")}
                                  << QStringLiteral("4 things in box");
    QTest::newRow("untranslated, 1")
            << fr << QStringLiteral("%n thing in %1") << none
            << QVariantList {1, QStringLiteral("box")} << QStringLiteral("1 thing in box");
    QTest::newRow("untranslated, 0")
            << fr << QStringLiteral("%n thing in %1") << none
            << QVariantList {0, QStringLiteral("box")} << QStringLiteral("0 things in box");
    // A caller error: without a count the first form comes back, %n unfilled.
    QTest::newRow("no arguments") << de << files << none << QVariantList {}
                                  << QStringLiteral("%n Datei");
    QTest::newRow("no arguments, untranslated") << de << QStringLiteral("%n thing") << none
                                                << QVariantList {} << QStringLiteral("%n thing");
}

void tst_QtLocalizer::plurals()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, context);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);

    // The translations supply the plural forms; the plural text only
    // stands in for a text that nothing translates.
    const QString pluralText = QStringLiteral("%n things in %1");
    QtLocalizer localizer(english);
    localizer.pushLocale(locale);
    localizer.loadCatalog(catalogsDir, older);
    QCOMPARE(localizer.localizePluralContextString(text, pluralText, context, arguments), expected);
    if (context.isEmpty())
        QCOMPARE(localizer.localizePluralString(text, pluralText, arguments), expected);
}

void tst_QtLocalizer::translatorQuestions_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QByteArray>("expectedDisambiguation");
    QTest::addColumn<int>("expectedCount");

    const QString hello = QStringLiteral("Hello");
    QTest::newRow("string") << QStringLiteral("string") << hello << QString() << QVariantList {}
                            << QByteArray("") << -1;
    QTest::newRow("context") << QStringLiteral("context") << hello << QStringLiteral("menü")
                             << QVariantList {} << QByteArray("menü") << -1;
    QTest::newRow("empty context") << QStringLiteral("context") << hello << QStringLiteral("")
                                   << QVariantList {} << QByteArray("") << -1;
    QTest::newRow("null context") << QStringLiteral("context") << hello << QString()
                                  << QVariantList {} << QByteArray("") << -1;
    QTest::newRow("plural") << QStringLiteral("plural") << hello << QString() << QVariantList {4}
                            << QByteArray("") << 4;
    QTest::newRow("plural context")
            << QStringLiteral("plural context") << hello << QStringLiteral("menu")
            << QVariantList {0} << QByteArray("menu") << 0;
    QTest::newRow("non-ASCII text") << QStringLiteral("string") << QStringLiteral("Größe")
                                    << QString() << QVariantList {} << QByteArray("") << -1;
}

// Translators get the context "ZD_FILENAME" and UTF-8 texts; an empty
// disambiguation arrives as an empty C string, never as a null pointer.
void tst_QtLocalizer::translatorQuestions()
{
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(QString, context);
    QFETCH(QVariantList, arguments);
    QFETCH(QByteArray, expectedDisambiguation);
    QFETCH(int, expectedCount);

    TableTranslator recorder;
    QtLocalizer localizer(english);
    localizer.installTranslator(&recorder, QStringLiteral("de_DE"));
    localizer.pushLocale(QStringLiteral("de_DE"));

    const QString plural = QStringLiteral("plural");
    QString result;
    if (operation == QLatin1String("string"))
        result = localizer.localizeString(text, arguments);
    else if (operation == QLatin1String("context"))
        result = localizer.localizeContextString(text, context, arguments);
    else if (operation == QLatin1String("plural"))
        result = localizer.localizePluralString(text, plural, arguments);
    else
        result = localizer.localizePluralContextString(text, plural, context, arguments);

    // Nothing translates: the text, or for a count other than 1 the plural text.
    QCOMPARE(result, operation.startsWith(QLatin1String("plural")) ? plural : text);
    QCOMPARE(recorder.last.context, QByteArray("ZD_FILENAME"));
    QCOMPARE(recorder.last.source, text.toUtf8());
    QVERIFY(!recorder.last.nullDisambiguation);
    QCOMPARE(recorder.last.disambiguation, expectedDisambiguation);
    QCOMPARE(recorder.last.count, expectedCount);
}

void tst_QtLocalizer::installedTranslatorsStayTheCallers()
{
    QPointer<TableTranslator> translator = new TableTranslator;
    {
        QtLocalizer localizer(german);
        localizer.installTranslator(translator, QStringLiteral("de_DE"));
        localizer.installTranslator(translator, QStringLiteral("fr_FR"));
        localizer.loadCatalog(catalogsDir, older);
    }
    QVERIFY(translator);
    delete translator;
}

// A template localizes _( ) values through the context's localizer, in the
// locale current at render time.
void tst_QtLocalizer::templateRendering()
{
    const auto engine = engineWithoutLibraries();
    const Torvo::Template page = engine->newTemplate(
            QStringLiteral("{{ _(1234.5) }} {{ _(\"Hello\") }} {{ _(count) }} {{ _(day) }}"),
            QStringLiteral("page"));
    QCOMPARE(page->error(), Torvo::NoError);

    const auto localizer = QSharedPointer<QtLocalizer>::create(german);
    localizer->pushLocale(QStringLiteral("fr_FR"));
    localizer->popLocale();
    localizer->loadCatalog(catalogsDir, older);
    Torvo::Context context(
            {{QStringLiteral("count"), 1234567}, {QStringLiteral("day"), QDate(2024, 3, 7)}});
    context.setLocalizer(localizer);
    QCOMPARE(page->render(&context), QStringLiteral("1.234,50 Hallo 1.234.567 07.03.24"));

    localizer->pushLocale(QStringLiteral("fr_FR"));
    QCOMPARE(page->render(&context),
             QStringLiteral("1\u202F234,50 Bonjour 1\u202F234\u202F567 07/03/2024"));
}

/*
 * A file-system loader loads the catalog of its theme from every template
 * directory and swaps catalogs when the theme or the directories change;
 * the templates of the theme render with them.
 */
void tst_QtLocalizer::themeCatalogs()
{
    const auto localizer = QSharedPointer<QtLocalizer>::create(german);
    const auto translated = [&localizer](const char *text) {
        return localizer->localizeString(QString::fromUtf8(text), {});
    };
    auto loader = QSharedPointer<Torvo::FileSystemTemplateLoader>::create(localizer);
    loader->setTemplateDirs({themesDir + QStringLiteral("/a"), themesDir + QStringLiteral("/b")});

    loader->setTheme(QStringLiteral("old"));
    QCOMPARE(translated("Hello"), QStringLiteral("Hallo (alt)"));
    QCOMPARE(translated("Old"), QStringLiteral("Alt"));
    QCOMPARE(translated("Only in b"), QStringLiteral("Nur in b"));

    loader->setTheme(QStringLiteral("new"));
    QCOMPARE(translated("Hello"), QStringLiteral("Hallo (neu)"));
    QCOMPARE(translated("New"), QStringLiteral("Neu"));
    QCOMPARE(translated("Old"), QStringLiteral("Old"));
    QCOMPARE(translated("Only in b"), QStringLiteral("Only in b"));

    {
        const auto engine = engineWithoutLibraries();
        engine->addTemplateLoader(loader);
        Torvo::Context context;
        context.setLocalizer(localizer);
        const Torvo::Template page = engine->loadByName(QStringLiteral("page.html"));
        QCOMPARE(page->error(), Torvo::NoError);
        QCOMPARE(page->render(&context), QStringLiteral("Hallo (neu), Neu\n"));
    }

    // Directory b has no theme "new": only a's catalog was there to unload.
    loader->setTemplateDirs({themesDir + QStringLiteral("/b")});
    QCOMPARE(translated("New"), QStringLiteral("New"));
    loader->setTheme(QStringLiteral("old"));
    QCOMPARE(translated("Only in b"), QStringLiteral("Nur in b"));

    // The loader takes its catalogs with it.
    loader.reset();
    QCOMPARE(translated("Only in b"), QStringLiteral("Only in b"));
}

/*
 * Catalogs whose lengths or offsets would make QTranslator read outside
 * the file are refused before it sees them: loadCatalogFile() says why,
 * and loadCatalog() skips them with a warning. The faults are made in a
 * copy of a real catalog, or appended to it as a later section, which
 * QTranslator takes in place of the earlier one of the same kind.
 */
void tst_QtLocalizer::corruptedCatalogs_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fault");

    const QByteArray sound = fileContent(catalogsDir + QStringLiteral("/de_DE/older.qm"));
    QVERIFY(sound.size() > 100);
    const QString notACatalog = QStringLiteral("not a translation catalog (.qm file)");
    const QString messageOutside = QStringLiteral("a message runs past the end of its section");
    const QString contextsOutside =
            QStringLiteral("the context table runs past the end of its section");
    // A hash entry pointing at offset 0 of the messages, and messages.
    const QByteArray firstEntry = section(0x42, QByteArray("\0\0\0\0\0\0\0\0", 8));
    const auto messages = [&](const QByteArray &records) {
        return sound + section(0x69, records) + firstEntry;
    };
    QByteArray dependency;
    {
        QDataStream stream(&dependency, QIODevice::WriteOnly);
        stream << QStringLiteral("other");
    }

    QTest::newRow("empty") << QByteArray() << notACatalog;
    QTest::newRow("magic cut short") << sound.left(10) << notACatalog;
    QTest::newRow("cut inside a section")
            << sound.chopped(1) << QStringLiteral("a section runs past the end of the file");
    QTest::newRow("hash table ends inside an entry")
            << sound + section(0x42, QByteArray(12, '\0'))
            << QStringLiteral("the hash table ends inside an entry");
    QTest::newRow("hash entry past the messages")
            << sound + section(0x42, QByteArray("\0\0\0\0\x7f\xff\xff\xff", 8))
            << QStringLiteral("the hash table points past the messages");
    QTest::newRow("source text longer than the messages")
            << messages(QByteArray("\x06\0\0\0\x50" "a", 6)) << messageOutside;
    QTest::newRow("translation with a negative length")
            << messages(QByteArray("\x03\xff\xff\xff\xfe\x01", 6)) << messageOutside;
    QTest::newRow("length cut short") << messages(QByteArray("\x07\0\0", 3)) << messageOutside;
    QTest::newRow("empty comment at the end")
            << messages(QByteArray("\x08\0\0\0\0", 5)) << messageOutside;
    QTest::newRow("unknown field")
            << messages(QByteArray("\x0a\0\0\0\0\x01", 6))
            << QStringLiteral("a message holds an unknown field (10)");
    QTest::newRow("context table without buckets")
            << sound + section(0x2f, QByteArray("\0\0", 2))
            << QStringLiteral("the context table has no buckets");
    QTest::newRow("context buckets past the table")
            << sound + section(0x2f, QByteArray("\0\x09\0\0", 4)) << contextsOutside;
    QTest::newRow("context chain past the file")
            << sound + section(0x2f, QByteArray("\0\x01\x7f\xff\0\0\x01" "a", 8))
            << QStringLiteral("a context chain starts past the end of the file");
    QTest::newRow("header of a section in the last five bytes")
            << sound + QByteArray("\x42\0\0\0\x08", 5)
            << QStringLiteral("a section runs past the end of the file");
    QTest::newRow("dependencies")
            << sound + section(0x96, dependency)
            << QStringLiteral("depends on other catalogs, which are not loaded");
}

void tst_QtLocalizer::corruptedCatalogs()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, fault);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("de_DE/broken.qm"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("de_DE"))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
    file.close();

    QString error;
    QVERIFY(!QtLocalizer::loadCatalogFile(path, &error));
    QCOMPARE(error, fault);

    QtLocalizer localizer(german);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Skipped the catalog %1: %2").arg(path, fault)));
    localizer.loadCatalog(dir.path(), QStringLiteral("broken"));
    QCOMPARE(localizer.localizeString(QStringLiteral("Hello"), {}), QStringLiteral("Hello"));
}

/*
 * Copies of a real catalog cut short or with a few bytes changed at random
 * (the same ones in every run): each is refused or translates without
 * reading outside its data, which the sanitizer builds check. Half of them
 * start from the catalog with a context table as lrelease -compress writes
 * it (the last chain without its closing zero, before another section).
 */
void tst_QtLocalizer::randomlyCorruptedCatalogs()
{
    const QByteArray plain = fileContent(catalogsDir + QStringLiteral("/de_DE/older.qm"));
    QVERIFY(!plain.isEmpty());
    const QByteArray withContexts = plain
            + section(0x2f, QByteArray("\0\x01\0\x01\0\0\x0bZD_FILENAME", 18))
            + section(0x88, QByteArray("\x01\x01", 2));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalog.qm"));
    const auto writeCatalog = [&path](const QByteArray &data) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && file.write(data) == data.size();
    };
    for (const QByteArray &sound : {plain, withContexts}) {
        QVERIFY(writeCatalog(sound));
        QString error;
        const std::unique_ptr<QTranslator> translator = QtLocalizer::loadCatalogFile(path, &error);
        QVERIFY2(translator, qPrintable(error));
        QCOMPARE(translator->translate("ZD_FILENAME", "Hello"), QStringLiteral("Hallo"));
        QCOMPARE(translator->translate("ZD_FILENAME", "%n file(s)", "menu", 2),
                 QStringLiteral("%n Dateien öffnen"));
        QCOMPARE(translator->translate("other", "Hello"), QString());
    }

    QRandomGenerator random(27);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        const QByteArray &sound = round % 2 ? withContexts : plain;
        QByteArray data = sound;
        if (round % 4 < 2) {
            data.truncate(random.bounded(int(sound.size())));
        } else {
            for (int flips = 1 + random.bounded(4); flips > 0; --flips)
                data[random.bounded(int(data.size()))] = char(random.bounded(256));
        }
        QVERIFY(writeCatalog(data));
        const std::unique_ptr<QTranslator> translator = QtLocalizer::loadCatalogFile(path);
        if (!translator) {
            ++refused;
            continue;
        }
        for (const char *text : {"Hello", "Goodbye", "Open", "%n file(s)", "Größe"}) {
            for (const char *disambiguation : {"", "menu"}) {
                for (int count : {-1, 1, 2}) {
                    const QString translation =
                            translator->translate("ZD_FILENAME", text, disambiguation, count);
                    QVERIFY(translation.size() <= sound.size());
                }
            }
        }
    }
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(tst_QtLocalizer)

#include "tst_qtlocalizer.moc"
