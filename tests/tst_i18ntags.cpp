// SPDX-License-Identifier: MIT
// The translation tag library, torvo_i18ntags, loaded as a plugin by an
// engine and exercised through whole templates, with the null localizer
// and with a QtLocalizer that has the test catalogs.

#include "djangocases.h"
#include "stublocalizer.h"

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/qtlocalizer.h>
#include <torvo/template.h>

#include <QtCore/qjsondocument.h>
#include <QtTest/QtTest>

#include <limits>
#include <thread>

using namespace Torvo;

namespace {

// The catalogs "i18n" of de_DE and fr_FR, built from tests/translations/i18n.
const QString catalogDir = QStringLiteral(TORVO_TEST_TRANSLATIONS "/i18n");
// The catalog name is passed to loadCatalog together with catalogDir; a localizer without it would
// fall back to the untranslated text.
const QString catalog = QStringLiteral("i18n");

QSharedPointer<QtLocalizer> germanLocalizer()
{
    // A new localizer is made on each call, so a locale switch or any other state from one row
    // cannot reach the next.
    auto localizer = QSharedPointer<QtLocalizer>::create(QLocale(QStringLiteral("de_DE")));
    localizer->loadCatalog(catalogDir, catalog);
    return localizer;
}

// A QtLocalizer that counts the pushes it receives itself (its clones are
// plain QtLocalizers).
class WatchedLocalizer : public QtLocalizer
{
public:
    using QtLocalizer::QtLocalizer;
    // Counts pushes made on this object only. languageLeavesSharedLocalizerAlone expects zero,
    // because {% language %} should work on a clone.
    void pushLocale(const QString &locale) override
    {
        ++pushes;
        QtLocalizer::pushLocale(locale);
    }

    int pushes = 0;
};

// A localizer that cannot be cloned and counts its pushes and pops.
class CountingLocalizer : public StubLocalizer
{
public:
    // The current locale is the top of the stack, or an empty string when nothing has been pushed.
    QString currentLocale() const override { return stack.isEmpty() ? QString() : stack.last(); }
    void pushLocale(const QString &locale) override { stack.append(locale); }
    // Every pop has to match an earlier push; languageWithoutClone checks that the stack ends
    // empty even after a failing body.
    void popLocale() override { stack.removeLast(); }
    QString localizeString(const QString &text, const QVariantList &) const override
    {
        // The result is prefixed with the current locale, so output such as "it:a" shows which
        // locale was active when each text was localized.
        return currentLocale() + QLatin1Char(':') + text;
    }

    QStringList stack;
};

} // namespace

class tst_I18nTags : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translate_data();
    void translate();
    void blockTranslate_data();
    void blockTranslate();
    void languages_data();
    void languages();
    void localization_data();
    void localization();
    void libraryNames_data();
    void libraryNames();
    void compileErrors_data();
    void compileErrors();
    void countMustBeNumber_data();
    void countMustBeNumber();
    void strictVariables();
    void languageLeavesSharedLocalizerAlone();
    void languageWithoutClone();
    void sharedLocalizerInThreads();

private:
    // Compile and render errors come back as text with a prefix, so a row can expect either output
    // or an error in the same column.
    [[nodiscard]] QString render(const QString &content, const QVariantHash &values,
                                 const QSharedPointer<AbstractLocalizer> &localizer);
    // Renders with the null localizer and with the German one.
    void compareBoth();

    // The engine is shared by the rows and loads the i18n tags by default; m_dump stays closed
    // unless the environment asks for a dump.
    Engine m_engine;
    QFile m_dump;
};

void tst_I18nTags::initTestCase()
{
    // The tag library is a plugin found under TORVO_PLUGIN_PATH, so the path has to be set before
    // the library is added.
    m_engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    m_engine.addDefaultLibrary(QStringLiteral("torvo_i18ntags"));

    // An empty or unset variable leaves m_dump closed, and blockTranslate then skips the dump. A
    // file that cannot be opened fails initTestCase, which stops the whole run.
    const QString dumpPath = qEnvironmentVariable("TORVO_DJANGO_CASES");
    if (!dumpPath.isEmpty()) {
        m_dump.setFileName(dumpPath);
        QVERIFY(m_dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
}

QString tst_I18nTags::render(const QString &content, const QVariantHash &values,
                             const QSharedPointer<AbstractLocalizer> &localizer)
{
    const Template t = m_engine.newTemplate(content, QStringLiteral("page"));
    // A compile error is returned before any context is built.
    if (t->error() != NoError)
        return QStringLiteral("compile error: ") + t->errorString();
    // A new context is made for each render; an empty localizer pointer means the null localizer.
    Context c(values);
    c.setLocalizer(localizer);
    const QString output = t->render(&c);
    // After a render error the partial output is thrown away, and only the error string is
    // returned.
    if (t->error() != NoError)
        return QStringLiteral("render error: ") + t->errorString();
    return output;
}

// Every data table of this kind has these four columns.
void tst_I18nTags::compareBoth()
{
    // QFETCH works inside this helper only because it is called from a test slot while a data row
    // is current.
    QFETCH(QString, content);
    QFETCH(QVariantHash, values);
    QFETCH(QString, plain);
    QFETCH(QString, german);

    // {} is an empty QSharedPointer, so this render uses the null localizer.
    QCOMPARE(render(content, values, {}), plain);
    QCOMPARE(render(content, values, germanLocalizer()), german);
}

// Used by every _data function whose test calls compareBoth, so the column names match the QFETCH
// calls there.
void addColumns()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("plain"); // with the null localizer
    QTest::addColumn<QString>("german"); // with de_DE and the test catalog
}

void tst_I18nTags::translate_data()
{
    addColumns();
    const QString bold = QStringLiteral("<b>bold</b>");

    QTest::newRow("literal") << "{% translate \"Hello\" %}" << QVariantHash {} << "Hello"
                             << "Hallo";
    QTest::newRow("trans") << "{% trans 'Hello' %}" << QVariantHash {} << "Hello"
                           << "Hallo";
    QTest::newRow("variable") << "{% translate greeting %}" << QVariantHash {{"greeting", "Hello"}}
                              << "Hello"
                              << "Hallo";
    QTest::newRow("untranslated") << "{% translate \"Goodbye\" %}" << QVariantHash {} << "Goodbye"
                                  << "Goodbye";
    // A literal is safe, and so is its translation; a variable's string is not.
    QTest::newRow("literal is safe")
            << "{% translate \"<b>bold</b>\" %}" << QVariantHash {} << bold << "<b>fett</b>";
    // The variable's text is looked up and translated first; because it comes from a variable, it
    // is then escaped on output.
    QTest::newRow("variable is escaped")
            << "{% translate v %}" << QVariantHash {{"v", bold}} << "&lt;b&gt;bold&lt;/b&gt;"
            << "&lt;b&gt;fett&lt;/b&gt;";
    // With strict variables off, a missing variable translates to an empty string rather than an
    // error.
    QTest::newRow("missing variable") << "[{% translate nothing %}]" << QVariantHash {} << "[]"
                                      << "[]";
    QTest::newRow("number") << "{% translate 5 %}" << QVariantHash {} << "5"
                            << "5";
    // noop leaves the message untranslated even with the German catalog.
    QTest::newRow("noop") << "{% translate \"Hello\" noop %}" << QVariantHash {} << "Hello"
                          << "Hello";
    QTest::newRow("context") << "{% translate \"Open\" context \"menu\" %}" << QVariantHash {}
                             << "Open"
                             << "Öffnen";
    QTest::newRow("context variable") << "{% translate \"Open\" context where %}"
                                      << QVariantHash {{"where", "menu"}} << "Open"
                                      << "Öffnen";
    // An empty context gives a different German text than "menu", so the context is part of the
    // lookup even when it is empty.
    QTest::newRow("empty context")
            << "{% translate \"Open\" context \"\" %}" << QVariantHash {} << "Open"
            << "Offen";
    // With "as" nothing is written at the tag; the text shows up only where {{ h }} writes it.
    QTest::newRow("as") << "{% translate \"Hello\" as h %}[{{ h }}]" << QVariantHash {} << "[Hello]"
                        << "[Hallo]";
    // The stored value is escaped once, when {{ h }} writes it, and not already when it is stored,
    // which would give "&amp;lt;".
    QTest::newRow("as escapes once") << "{% translate v as h %}{{ h }}"
                                     << QVariantHash {{"v", bold}} << "&lt;b&gt;bold&lt;/b&gt;"
                                     << "&lt;b&gt;fett&lt;/b&gt;";
    // Filters apply to the translated text: "Hello" becomes "Hallo" and then "HALLO".
    QTest::newRow("filters after translation")
            << "{% translate \"Hello\"|upper %}" << QVariantHash {} << "HELLO"
            << "HALLO";
    // Trace: "Hallo" with each "l" cut becomes "Hao", so the filter sees the translated text.
    QTest::newRow("filter argument")
            << "{% translate \"Hello\"|cut:\"l\" %}" << QVariantHash {} << "Heo"
            << "Hao";
    // The bar inside the quotes stays part of the literal, and only the bar after it starts a
    // filter.
    QTest::newRow("bar in literal") << "{% translate \"a|b\"|upper %}" << QVariantHash {} << "A|B"
                                    << "A|B";
    // noop wins even with a context given, so the German column stays "Open".
    QTest::newRow("options in any order")
            << "{% translate \"Open\" as x context \"menu\" noop %}{{ x }}" << QVariantHash {}
            << "Open"
            << "Open";
}

void tst_I18nTags::translate()
{
    compareBoth();
}

void tst_I18nTags::blockTranslate_data()
{
    addColumns();
    // The singular and plural forms both show n, which comes from a filtered expression.
    const QString fileForms
            = QStringLiteral("{% blocktranslate count n=files|length %}{{ n }} file{% plural %}"
                             "{{ n }} files{% endblocktranslate %}");
    // The singular form leaves out n, and what is bound by "with" alongside the count.
    const QString itemForms = QStringLiteral(
            "{% blocktranslate count n=c with what=w %}one item of {{ what }}{% plural %}"
            "{{ n }} items of {{ what }}{% endblocktranslate %}");

    QTest::newRow("text") << "{% blocktranslate %}Hello{% endblocktranslate %}" << QVariantHash {}
                          << "Hello"
                          << "Hallo";
    QTest::newRow("blocktrans") << "{% blocktrans %}Hello{% endblocktrans %}" << QVariantHash {}
                                << "Hello"
                                << "Hallo";
    // Values are written as {{ }} writes them; the text itself is not escaped.
    QTest::newRow("variable") << "{% blocktranslate %}Hello {{ name }}{% endblocktranslate %}"
                              << QVariantHash {{"name", "<Ada>"}} << "Hello &lt;Ada&gt;"
                              << "Hallo &lt;Ada&gt;";
    // A "with" value may carry filters; the name's upper-cased value is what the body writes.
    QTest::newRow("with") << "{% blocktranslate with name=user.name|upper %}Hello {{ name }}"
                             "{% endblocktranslate %}"
                          << QVariantHash {{"user", QVariantHash {{"name", "Ada"}}}} << "Hello ADA"
                          << "Hallo ADA";
    // The old "as ... and" form binds two names; b is never used in the body.
    QTest::newRow("with, old form")
            << "{% blocktrans with user.name as name and 2 as b %}Hello {{ name }}"
               "{% endblocktrans %}"
            << QVariantHash {{"user", QVariantHash {{"name", "Ada"}}}} << "Hello Ada"
            << "Hallo Ada";
    // The "with" binding hides the context's name only inside the block, so the name after the end
    // tag is the outer "Ada".
    QTest::newRow("with, own scope")
            << "{% blocktranslate with name=\"Bo\" %}Hello {{ name }}{% endblocktranslate %} "
               "{{ name }}"
            << QVariantHash {{"name", "Ada"}} << "Hello Bo Ada"
            << "Hallo Bo Ada";
    // Variables become %1, %2, ... in the order they first appear.
    QTest::newRow("marker order") << "{% blocktranslate %}{{ a }} of {{ b }}{% endblocktranslate %}"
                                  << QVariantHash {{"a", 1}, {"b", 2}} << "1 of 2"
                                  << "2: 1";
    // b appears first, so it becomes %1 and a becomes %2. The German entry swaps them, giving "A:
    // B".
    QTest::newRow("numbered by appearance, not by name")
            << "{% blocktranslate %}{{ b }} of {{ a }}{% endblocktranslate %}"
            << QVariantHash {{"a", "A"}, {"b", "B"}} << "B of A"
            << "A: B";
    // A repeated variable keeps its first marker; this text has no German entry, so both columns
    // match.
    QTest::newRow("marker repeated")
            << "{% blocktranslate %}{{ b }} of {{ a }}{{ b }}{% endblocktranslate %}"
            << QVariantHash {{"a", "A"}, {"b", "B"}} << "B of AB"
            << "B of AB";
    // Values are put in without being read again for markers. a holds "%2" and is %1, b holds "%1"
    // and is %2, and the German text puts %2 before %1, giving "%1: %2".
    QTest::newRow("value holding a marker")
            << "{% blocktranslate %}{{ a }} of {{ b }}{% endblocktranslate %}"
            << QVariantHash {{"a", "%2"}, {"b", "%1"}} << "%2 of %1"
            << "%1: %2";
    // A percent sign not followed by a digit stays plain text; compileErrors shows that "%1" in
    // the text is refused.
    QTest::newRow("percent sign") << "{% blocktranslate %}100% sure{% endblocktranslate %}"
                                  << QVariantHash {} << "100% sure"
                                  << "100% sure";
    // In German the count 0 takes the plural form "Dateien", while 1 takes "Datei".
    QTest::newRow("count 0") << fileForms << QVariantHash {{"files", QVariantList {}}} << "0 files"
                             << "0 Dateien";
    QTest::newRow("count 1") << fileForms << QVariantHash {{"files", QVariantList {1}}} << "1 file"
                             << "1 Datei";
    QTest::newRow("count 2") << fileForms << QVariantHash {{"files", QVariantList {1, 2}}}
                             << "2 files"
                             << "2 Dateien";
    QTest::newRow("count, old form")
            << "{% blocktrans count files|length as n %}{{ n }} file{% plural %}{{ n }} files"
               "{% endblocktrans %}"
            << QVariantHash {{"files", QVariantList {1, 2, 3}}} << "3 files"
            << "3 Dateien";
    // A double count of 2.0 is written as "2" and chooses the plural form.
    QTest::newRow("count of a double")
            << QString(fileForms).replace(QStringLiteral("files|length"), QStringLiteral("2.0"))
            << QVariantHash {} << "2 files"
            << "2 Dateien";
    // A count beyond an int is written as it is; only the form is chosen
    // by the count clamped.
    const QString countForms
            = QString(fileForms).replace(QStringLiteral("files|length"), QStringLiteral("c"));
    QTest::newRow("count past int")
            << countForms << QVariantHash {{"c", qlonglong(1) << 31}} << "2147483648 files"
            << "2147483648 Dateien";
    // Even the largest qlonglong is written in full, with the form chosen as for any large count.
    QTest::newRow("largest count")
            << countForms << QVariantHash {{"c", std::numeric_limits<qlonglong>::max()}}
            << "9223372036854775807 files"
            << "9223372036854775807 Dateien";
    // Qt's translators give a negative count the first form.
    QTest::newRow("count below int")
            << countForms << QVariantHash {{"c", -(qlonglong(1) << 31) - 1}} << "-2147483649 files"
            << "-2147483649 Datei";
    // A double far beyond any integer is written in exponent form, "1e+300", and still takes the
    // plural form.
    QTest::newRow("huge count") << countForms << QVariantHash {{"c", 1e300}} << "1e+300 files"
                                << "1e+300 Dateien";
    // The singular form need not show the count; the other variables keep
    // their numbers in both forms.
    QTest::newRow("count only in plural, 1")
            << itemForms << QVariantHash {{"c", 1}, {"w", "box"}} << "one item of box"
            << "ein Eintrag von box";
    // With a count of 3 the plural form is used, and "what" keeps its value in both forms.
    QTest::newRow("count only in plural, 3")
            << itemForms << QVariantHash {{"c", 3}, {"w", "box"}} << "3 items of box"
            << "3 Einträge von box";
    // total appears only in the plural text, yet it is still bound when that form is chosen.
    QTest::newRow("variable only in plural")
            << "{% blocktranslate count n=c %}one{% plural %}{{ n }} of {{ total }}"
               "{% endblocktranslate %}"
            << QVariantHash {{"c", 2}, {"total", 9}} << "2 of 9"
            << "2 of 9";
    // The German catalog has a plural entry under the "menu" context, which differs from the one
    // without a context.
    QTest::newRow("count and context")
            << "{% blocktranslate count n=c context \"menu\" %}{{ n }} file{% plural %}{{ n }} "
               "files{% endblocktranslate %}"
            << QVariantHash {{"c", 2}} << "2 files"
            << "2 Dateien öffnen";
    // The count expression may use a name bound by "with" in the same tag, here f.
    QTest::newRow("count from with")
            << "{% blocktranslate with f=files count n=f|length %}{{ n }} file{% plural %}{{ n }} "
               "files{% endblocktranslate %}"
            << QVariantHash {{"files", QVariantList {1}}} << "1 file"
            << "1 Datei";
    // trimmed joins the lines, turning newlines, tabs and runs of blanks into single spaces and
    // dropping both ends; the trimmed text is what is translated.
    QTest::newRow("trimmed")
            << "{% blocktranslate trimmed %}\n  Line one\n\t line two \n{% endblocktranslate %}"
            << QVariantHash {} << "Line one line two"
            << "Zeile eins Zeile zwei";
    // Without trimmed, the leading and trailing blanks are kept in the output.
    QTest::newRow("not trimmed") << "{% blocktranslate %} Hello {% endblocktranslate %}"
                                 << QVariantHash {} << " Hello "
                                 << " Hello ";
    // asvar stores the result with the value already escaped; writing {{ t }} does not escape it
    // again.
    QTest::newRow("asvar")
            << "{% blocktranslate asvar t %}Hello {{ n }}{% endblocktranslate %}[{{ t }}]"
            << QVariantHash {{"n", "<b>"}} << "[Hello &lt;b&gt;]"
            << "[Hallo &lt;b&gt;]";
    // t outlives the block while the "with" binding of x does not, as the empty brackets show.
    QTest::newRow("asvar outside the scope")
            << "{% blocktranslate with x=1 asvar t %}{{ x }}{% endblocktranslate %}{{ t }}[{{ x }}]"
            << QVariantHash {} << "1[]"
            << "1[]";
}

/*
 * Setting TORVO_DJANGO_CASES to a file name makes this test write its rows
 * with the null localizer (Django without catalogs) there as JSON lines, for
 * scripts/compare_tags_with_django.py.
 */
void tst_I18nTags::blockTranslate()
{
    // If compareBoth fails, its QCOMPARE returns from this slot, so a failing row is never dumped.
    compareBoth();

    if (!m_dump.isOpen())
        return;
    QFETCH(QString, content);
    QFETCH(QVariantHash, values);
    QJsonObject context;
    // Each context value is converted by encodeForDjango into a JSON value for the dump.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        context.insert(it.key(), encodeForDjango(it.value()));
    // The output field is rendered again with the null localizer, which is what a Django run
    // without catalogs is compared against.
    const QJsonObject row{{QStringLiteral("name"), QLatin1String(QTest::currentDataTag())},
                          {QStringLiteral("template"), content},
                          {QStringLiteral("libraries"), QJsonArray{QStringLiteral("i18n")}},
                          {QStringLiteral("context"), context},
                          {QStringLiteral("autoescape"), true},
                          {QStringLiteral("output"), render(content, values, {})}};
    // Compact JSON followed by a newline writes exactly one line per row.
    m_dump.write(QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n');
}

/*
 * {% language %} for its body, nested, with a locale that the localizer
 * meets only after its catalogs were loaded (fr_FR). The null localizer
 * has no locale to switch.
 */
void tst_I18nTags::languages_data()
{
    addColumns();
    QTest::newRow("language") << "{% language \"fr_FR\" %}{% trans \"Hello\" %}{% endlanguage %} "
                                 "{% trans \"Hello\" %}"
                              << QVariantHash {} << "Hello Hello"
                              << "Bonjour Hallo";
    QTest::newRow("language variable")
            << "{% language lang %}{% trans \"Hello\" %}{% endlanguage %}"
            << QVariantHash {{"lang", "fr_FR"}} << "Hello"
            << "Bonjour";
    // Trace with German: the inner block sets a to de_DE and writes "Hallo"; after its end b is
    // fr_FR and "Bonjour" is written; after the outer end c is de_DE. With the null localizer the
    // locale names are empty, which leaves only spaces.
    QTest::newRow("nested")
            << "{% language \"fr_FR\" %}{% language \"de_DE\" %}{% get_current_language as a %}"
               "{% trans \"Hello\" %}{% endlanguage %}{% get_current_language as b %} {{ a }} "
               "{{ b }} {% trans \"Hello\" %}{% endlanguage %}{% get_current_language as c %} "
               "{{ c }}"
            << QVariantHash {} << "Hello   Hello "
            << "Hallo de_DE fr_FR Bonjour de_DE";
    // French gives the count 0 the singular form, so the plural rules follow the active language.
    QTest::newRow("plural rules of the language")
            << "{% language \"fr_FR\" %}{% blocktrans count n=c %}{{ n }} file{% plural %}{{ n }} "
               "files{% endblocktrans %}{% endlanguage %}"
            << QVariantHash {{"c", 0}} << "0 files"
            << "0 fichier";
    // ar_EG is right-to-left inside the block and de_DE is not outside it; the null localizer
    // reports false for both.
    QTest::newRow("bidi") << "{% language \"ar_EG\" %}{% get_current_language_bidi as rtl %}"
                             "{% endlanguage %}{% get_current_language_bidi as ltr %}{{ rtl }} "
                             "{{ ltr }}"
                          << QVariantHash {} << "false false"
                          << "true false";
}

void tst_I18nTags::languages()
{
    compareBoth();
}

void tst_I18nTags::localization_data()
{
    addColumns();
    const QVariant date = QDate(2024, 10, 2);
    // German writes 1234.5 with a group separator and two decimals, and 1000 as "1.000"; the null
    // localizer leaves both as they are.
    QTest::newRow("localize filter")
            << "{{ 1234.5|localize }} {{ 1000|localize }}" << QVariantHash {} << "1234.5 1000"
            << "1.234,50 1.000";
    // The null localizer writes the date in Qt::TextDate form, and German uses its short date
    // format.
    QTest::newRow("localize filter on a date")
            << "{{ d|localize }}" << QVariantHash {{"d", date}}
            << date.toDate().toString(Qt::TextDate) << "02.10.24";
    QTest::newRow("strings are not translated")
            << "{{ \"Hello\"|localize }}{% localize %} {{ \"Hello\" }}{% endlocalize %}"
            << QVariantHash {} << "Hello Hello"
            << "Hello Hello";
    // Trace with German: the outer "on" gives "1.000", the inner "off" gives "1000", after the
    // inner end it is on again, and outside every block plain {{ }} is not localized.
    QTest::newRow("localize on and off")
            << "{% localize on %}{{ 1000 }}{% localize off %} {{ 1000 }}{% endlocalize %} "
               "{{ 1000 }}{% endlocalize %} {{ 1000 }}"
            << QVariantHash {} << "1000 1000 1000 1000"
            << "1.000 1000 1.000 1000";
    QTest::newRow("localize is on by default")
            << "{% localize %}{{ n }}{% endlocalize %}" << QVariantHash {{"n", 1000}} << "1000"
            << "1.000";
    // unlocalize writes the plain number even inside a localize block.
    QTest::newRow("unlocalize") << "{% localize %}{{ 1234.5|unlocalize }} {{ 1234.5 }}"
                                   "{% endlocalize %}"
                                << QVariantHash {} << "1234.5 1234.5"
                                << "1234.5 1.234,50";
    // Booleans and lists pass through unchanged, whether localized or unlocalized.
    QTest::newRow("other values stay")
            << "{% localize %}{{ t }} {{ l }} {{ t|unlocalize }}{% endlocalize %}"
            << QVariantHash {{"t", true}, {"l", QVariantList {1000}}} << "true [1000] true"
            << "true [1000] true";
    // Values placed into a blocktranslate text follow the surrounding localize setting, so German
    // writes "1.234,50".
    QTest::newRow("values in blocktranslate")
            << "{% localize %}{% blocktranslate %}Hello {{ v }}{% endblocktranslate %}"
               "{% endlocalize %}"
            << QVariantHash {{"v", 1234.5}} << "Hello 1234.5"
            << "Hallo 1.234,50";
}

void tst_I18nTags::localization()
{
    compareBoth();
}

// Django's names load the same library.
void tst_I18nTags::libraryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("i18n") << QStringLiteral("i18n");
    QTest::newRow("l10n") << QStringLiteral("l10n");
    QTest::newRow("torvo_i18ntags") << QStringLiteral("torvo_i18ntags");
}

void tst_I18nTags::libraryNames()
{
    QFETCH(QString, name);
    // A new engine without default libraries, so only the {% load %} line makes the tags and the
    // localize filter known.
    Engine engine;
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    const Template t = engine.newTemplate(
            QStringLiteral("{% load %1 %}{% trans \"Hello\" %} {{ 1.5|localize }}").arg(name),
            QStringLiteral("page"));
    QCOMPARE(t->errorString(), QString());
    Context c;
    c.setLocalizer(germanLocalizer());
    // German uses a decimal comma, so localize writes 1.5 as "1,50".
    QCOMPARE(t->render(&c), QStringLiteral("Hallo 1,50"));
}

void tst_I18nTags::compileErrors_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("message");

    // Each message gets the location suffix that errorString carries for the template "page"; the
    // error code defaults to SyntaxError.
    const auto row = [](const char *name, const QString &content, const QString &message,
                        Error error = SyntaxError) {
        QTest::newRow(name) << content << error << message + QStringLiteral(", line 0, page");
    };
    row("translate without message", "{% translate %}", "'translate' takes at least one argument");
    row("option twice", "{% trans \"a\" noop noop %}",
        "The 'noop' option was specified more than once.");
    row("context without value", "{% trans \"a\" context %}",
        "No argument provided to the 'trans' tag for the context option.");
    row("context an option", "{% trans \"a\" context noop %}",
        "Invalid argument 'noop' provided to the 'trans' tag for the context option");
    row("as without name", "{% trans \"a\" as %}",
        "No argument provided to the 'trans' tag for the as option.");
    row("unknown option", "{% trans \"a\" foo %}",
        "Unknown argument for 'trans' tag: 'foo'. The only options available are 'noop', "
        "'context' \"xxx\", and 'as VAR'.");
    row("unknown filter", "{% trans \"a\"|nosuch %}", "Unknown filter: nosuch", UnknownFilterError);
    row("with without assignment", "{% blocktrans with %}{% endblocktrans %}",
        "\"with\" in 'blocktrans' tag needs at least one keyword argument.");
    row("count without assignment", "{% blocktrans count %}{% endblocktrans %}",
        "\"count\" in 'blocktrans' tag expected exactly one keyword argument.");
    row("count of two", "{% blocktrans count a=1 b=2 %}{% endblocktrans %}",
        "\"count\" in 'blocktrans' tag expected exactly one keyword argument.");
    row("context without argument", "{% blocktrans context %}{% endblocktrans %}",
        "\"context\" in 'blocktrans' tag expected exactly one argument.");
    row("asvar without name", "{% blocktrans asvar %}{% endblocktrans %}",
        "No argument provided to the 'blocktrans' tag for the asvar option.");
    row("blocktranslate option twice",
        "{% blocktranslate trimmed trimmed %}{% endblocktranslate %}",
        "The 'trimmed' option was specified more than once.");
    row("blocktranslate unknown option", "{% blocktrans foo %}{% endblocktrans %}",
        "Unknown argument for 'blocktrans' tag: 'foo'.");
    row("other tag inside", "{% blocktrans %}a{% if x %}{% endif %}{% endblocktrans %}",
        "'blocktrans' doesn't allow other block tags (seen 'if x') inside it");
    row("plural without count", "{% blocktrans %}a{% plural %}b{% endblocktrans %}",
        "'blocktrans' doesn't allow other block tags (seen 'plural') inside it");
    row("count without plural", "{% blocktrans count n=1 %}a{% endblocktrans %}",
        "'blocktrans' with a count needs a {% plural %} form");
    row("plural twice", "{% blocktrans count n=1 %}a{% plural %}b{% plural %}{% endblocktrans %}",
        "'blocktrans' doesn't allow other block tags (seen 'plural') inside it");
    row("end of the other name", "{% blocktranslate %}a{% endblocktrans %}",
        "'blocktranslate' doesn't allow other block tags (seen 'endblocktrans') inside it");
    row("unclosed", "{% blocktrans %}a{{ b }}", "No closing tag found for endblocktrans",
        UnclosedBlockTagError);
    // A "%1" in the text would be taken as a place marker, so it is refused at compile time.
    row("marker in the text", "{% blocktrans %}50%1 off{% endblocktrans %}",
        "The text in 'blocktrans' may not contain \"%1\": translation reads it as a place marker");
    // "%n" is refused in the same way, because plural translation treats it as the count marker.
    row("count marker in a plural text",
        "{% blocktrans count n=1 %}%n{% plural %}{% endblocktrans %}",
        "The text in 'blocktrans' may not contain \"%n\": translation reads it as a place marker");
    row("empty variable", "{% blocktrans %}{{ }}{% endblocktrans %}",
        "Empty variable in 'blocktrans'");
    row("unknown filter in the body", "{% blocktrans %}{{ a|nosuch }}{% endblocktrans %}",
        "Unknown filter: nosuch", UnknownFilterError);
    // Builds 100 distinct variables, v0 to v99, one more than the 99 that blocktrans allows.
    QString hundred = QStringLiteral("{% blocktrans %}");
    for (int i = 0; i < 100; ++i)
        hundred += QStringLiteral("{{ v%1 }}").arg(i);
    row("too many variables", hundred + QStringLiteral("{% endblocktrans %}"),
        "'blocktrans' may hold at most 99 different variables");
    row("language without locale", "{% language %}{% endlanguage %}",
        "'language' takes one argument (language)");
    row("language with two", "{% language \"de\" \"fr\" %}{% endlanguage %}",
        "'language' takes one argument (language)");
    row("get_current_language without as", "{% get_current_language %}",
        "'get_current_language' requires 'as variable' (got 'get_current_language')");
    row("get_current_language_bidi without name", "{% get_current_language_bidi as %}",
        "'get_current_language_bidi' requires 'as variable' (got 'get_current_language_bidi as')");
    row("localize maybe", "{% localize maybe %}{% endlocalize %}",
        "'localize' argument should be 'on' or 'off'");
    row("localize on off", "{% localize on off %}{% endlocalize %}",
        "'localize' argument should be 'on' or 'off'");
}

void tst_I18nTags::compileErrors()
{
    QFETCH(QString, content);
    QFETCH(Error, error);
    QFETCH(QString, message);

    // Ignores one expected warning of any text, so that the warning from the failing compile does
    // not fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const Template t = m_engine.newTemplate(content, QStringLiteral("page"));
    QCOMPARE(t->errorString(), message);
    QCOMPARE(t->error(), error);
}

void tst_I18nTags::countMustBeNumber_data()
{
    QTest::addColumn<QVariantHash>("values");
    // A string, a missing value and a list are each refused at render time, not at compile time.
    QTest::newRow("string") << QVariantHash {{"c", "3"}};
    QTest::newRow("missing") << QVariantHash {};
    QTest::newRow("list") << QVariantHash {{"c", QVariantList {1}}};
}

void tst_I18nTags::countMustBeNumber()
{
    QFETCH(QVariantHash, values);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    QCOMPARE(render(QStringLiteral("{% blocktrans count n=c %}a{% plural %}b{% endblocktrans %}"),
                    values, {}),
             QStringLiteral("render error: 'n' argument to 'blocktrans' tag must be a number."));
}

// The variables of a blocktranslate body are as strict as {{ }}; the
// message of translate is not.
void tst_I18nTags::strictVariables()
{
    // A separate engine, so that turning on strict variables does not affect m_engine or the other
    // tests.
    Engine engine;
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    engine.addDefaultLibrary(QStringLiteral("torvo_i18ntags"));
    engine.setStrictVariables(true);
    // Neither the missing message of translate nor the missing value bound by "with" raises an
    // error under strict variables; both render empty.
    const Template lenient = engine.newTemplate(
            QStringLiteral("[{% translate nothing %}]{% blocktranslate with a=nothing %}{{ a }}"
                           "{% endblocktranslate %}"),
            QStringLiteral("page"));
    Context c;
    QCOMPARE(lenient->render(&c), QStringLiteral("[]"));
    QCOMPARE(lenient->error(), NoError);

    // The misspelled name is looked up in the body, so strict mode gives empty output and
    // UndefinedVariableError.
    const Template strict = engine.newTemplate(
            QStringLiteral("{% blocktranslate %}Hello {{ naem }}{% endblocktranslate %}"),
            QStringLiteral("page"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    QCOMPARE(strict->render(&c), QString());
    QCOMPARE(strict->error(), UndefinedVariableError);
}

// The body renders with a clone; the context's own localizer is never
// pushed, and comes back also when the body fails.
void tst_I18nTags::languageLeavesSharedLocalizerAlone()
{
    const auto localizer
            = QSharedPointer<WatchedLocalizer>::create(QLocale(QStringLiteral("de_DE")));
    localizer->loadCatalog(catalogDir, catalog);
    // The trans inside the block writes "Bonjour"; the blocktrans then fails because c is not a
    // number, so the output stops there.
    const QString failing = QStringLiteral(
            "{% language \"fr_FR\" %}{% trans \"Hello\" %}{% blocktrans count n=c %}a{% plural %}b"
            "{% endblocktrans %}{% endlanguage %}");
    const Template t = m_engine.newTemplate(failing, QStringLiteral("page"));
    Context c(QVariantHash {{QStringLiteral("c"), QStringLiteral("not a number")}});
    c.setLocalizer(localizer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    QCOMPARE(t->render(&c), QStringLiteral("Bonjour"));
    QVERIFY(t->error() != NoError);
    // The context still holds the very same localizer, which was never pushed and still reports
    // de_DE, although the body failed.
    QCOMPARE(c.localizer(), localizer);
    QCOMPARE(localizer->pushes, 0);
    QCOMPARE(localizer->currentLocale(), QStringLiteral("de_DE"));
}

// A localizer that cannot be cloned is pushed and popped, also when the
// body fails.
void tst_I18nTags::languageWithoutClone()
{
    const auto localizer = QSharedPointer<CountingLocalizer>::create();
    const Template t = m_engine.newTemplate(
            QStringLiteral("{% language \"fr\" %}{% language \"it\" %}{% trans \"a\" %}"
                           "{% endlanguage %}{% trans \"b\" %}{% blocktrans count n=c %}x"
                           "{% plural %}y{% endblocktrans %}{% endlanguage %}"),
            QStringLiteral("page"));
    Context c;
    c.setLocalizer(localizer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    // Trace: "it:a" is written inside the inner block and "fr:b" after it ends; the blocktrans
    // then fails. The empty stack shows that both pushes were popped.
    QCOMPARE(t->render(&c), QStringLiteral("it:afr:b"));
    QVERIFY(t->error() != NoError);
    QVERIFY(localizer->stack.isEmpty());
}

/*
 * One QtLocalizer serves renders in several threads at once, each switching
 * languages with {% language %}; each thread renders a template of its own.
 * Every render gives its own languages' texts, and the shared localizer
 * stays where it was.
 */
void tst_I18nTags::sharedLocalizerInThreads()
{
    const QSharedPointer<QtLocalizer> localizer = germanLocalizer();
    const QString content = QStringLiteral(
            "{% trans \"Hello\" %} {% language lang %}{% trans \"Hello\" %} {% language \"de_DE\" "
            "%}"
            "{% blocktrans count n=c %}{{ n }} file{% plural %}{{ n }} files{% endblocktrans %}"
            "{% endlanguage %}{% endlanguage %}");
    // expected is indexed like languages. it_IT and es_ES have no catalog, so they give "Hello",
    // and the inner de_DE block always gives "2 Dateien".
    const QStringList languages {QStringLiteral("fr_FR"), QStringLiteral("it_IT"),
                                 QStringLiteral("de_DE"), QStringLiteral("es_ES")};
    const QStringList expected {
            QStringLiteral("Hallo Bonjour 2 Dateien"), QStringLiteral("Hallo Hello 2 Dateien"),
            QStringLiteral("Hallo Hallo 2 Dateien"), QStringLiteral("Hallo Hello 2 Dateien")};
    // Eight threads with fifty renders each give every language many turns in overlapping renders.
    constexpr int threadCount = 8;
    constexpr int rendersPerThread = 50;

    // The templates are compiled on the main thread before any thread starts, one for each thread.
    QList<Template> templates;
    for (int i = 0; i < threadCount; ++i)
        templates.append(m_engine.newTemplate(content, QStringLiteral("page")));
    // outputs is sized up front, so each thread appends only to its own list and the vector never
    // resizes while threads run.
    std::vector<QStringList> outputs(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        // i is captured by value, output refers to this thread's own slot, and compiled is a copy
        // of this thread's Template.
        threads.emplace_back([&, i, &output = outputs[i], compiled = templates.at(i)] {
            for (int n = 0; n < rendersPerThread; ++n) {
                // The language rotates with (i + n) % 4, so threads at the same step render
                // different languages.
                Context c(QVariantHash {{QStringLiteral("lang"), languages.at((i + n) % 4)},
                                        {QStringLiteral("c"), 2}});
                c.setLocalizer(localizer);
                output.append(compiled->render(&c));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    // Checked only after every thread has joined, so a QCOMPARE that returns early leaves no
    // thread running.
    for (int i = 0; i < threadCount; ++i) {
        for (int n = 0; n < rendersPerThread; ++n)
            QCOMPARE(outputs[i].at(n), expected.at((i + n) % 4));
    }
    // The shared localizer has to end at de_DE, the locale it was created with, after all the
    // renders.
    QCOMPARE(localizer->currentLocale(), QStringLiteral("de_DE"));
}

QTEST_GUILESS_MAIN(tst_I18nTags)
#include "tst_i18ntags.moc"
