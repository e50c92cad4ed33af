// SPDX-License-Identifier: MIT
// The standard tag library, torvo_defaulttags, loaded as a plugin by an
// engine and exercised through whole templates.

#include <torvo/abstractnodefactory.h>
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/orderedmap.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/qtlocalizer.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/template.h>
#include <torvo/util.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtTest/QtTest>

#include "djangocases.h"

using namespace Torvo;

// Checks the standard tag library by compiling whole templates and comparing what they render.
// Most checks come as a *_data slot, which builds rows of template text, values and expected
// output, and a matching slot, which renders each row and compares. initTestCase must run first:
// it sets up m_engine with the test library and this library, gives m_standard a shared in-memory
// loader, and opens the dump file when asked. renderTemplate and outcome turn compile and render
// failures into prefixed strings, so one QCOMPARE covers both output and errors. dump writes each
// rendered row as a JSON line while m_dump is open.
class tst_DefaultTags : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before every other slot, so the two engines and the dump file are
    // ready for all rows.
    void initTestCase();
    // QtTest pairs each *_data slot with the slot of the same name and runs that slot once per row
    // the data slot adds.
    void render_data();
    void render();
    void allLibraries_data();
    void allLibraries();
    void qtValues_data();
    void qtValues();
    void mappingOrder_data();
    void mappingOrder();
    void differences_data();
    void differences();
    void compileErrors_data();
    void compileErrors();
    void renderErrors_data();
    void renderErrors();
    // Compares the date tag against dates read before and after the render, so the check holds
    // across midnight.
    void now();
    void verbatimSmartTrim();
    void verbatimWithoutText();
    void outputLimit_data();
    void outputLimit();
    // Renders the same template twice and a second template in between, and expects the same
    // output each time.
    void stateLastsOneRender();
    void failedRenderRestoresContext();
    void loopsKeepWhatTheyRead_data();
    void loopsKeepWhatTheyRead();
    // Uses its own engine that starts with only this library, so the test library's tags appear
    // only after a load tag.
    void loadOpensLibrary();
    void randomLorem();
    void factoriesAreNewOnEveryCall();
    void withTheOtherStandardLibraries();
    void languageSwitchesFormats_data();
    void languageSwitchesFormats();
    void loopRecordThroughBlockSuper();

private:
    // An engine that finds the built plugins and the test plugins, with the
    // test library's filters and this library's tags.
    static void configure(Engine &engine, const QStringList &libraries);
    // Compiles content in m_engine under the name "page" and renders it with a fresh Context;
    // autoescape sets that context's escaping before the render.
    [[nodiscard]] QString renderTemplate(const QString &content, const QVariantHash &values,
                                         bool autoescape = true);
    // Static, so it serves templates from m_engine, m_standard and the local engines of single
    // tests alike.
    [[nodiscard]] static QString outcome(const Template &t, Context *c);
    // Writes a row for the comparison with Django, when asked to.
    void dump(const QString &content, const QVariantHash &values, bool autoescape,
              const QString &output, const QVariantHash &templates = {});

    // Set up in initTestCase with the test library and then this library as its only default
    // libraries; renderTemplate and compileErrors use it.
    Engine m_engine;
    // The three standard libraries, with templates to include from memory.
    Engine m_standard;
    // Created in initTestCase and added to m_standard; allLibraries writes each row's templates
    // into it, and nothing here removes entries, so templates stay there for later rows.
    QSharedPointer<InMemoryTemplateLoader> m_templates;
    // Open only when the environment variable names a file; dump returns at once while it is
    // closed.
    QFile m_dump;
};

namespace {


} // namespace

// Every library the engine would load by default is removed first, so the engine afterwards loads
// exactly the listed ones, in the listed order.
void tst_DefaultTags::configure(Engine &engine, const QStringList &libraries)
{
    // Both the built plugins and the test plugins are searched, so libraries from either directory
    // can be named in the list.
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH),
                           QStringLiteral(TORVO_TEST_PLUGIN_PATH)});
    // Clears the engine's own defaults; without this a library left from construction could supply
    // tags or filters that the rows do not expect.
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    // Added in list order; initTestCase relies on this order so the later library's tags are the
    // ones that take effect.
    for (const QString &name : libraries)
        engine.addDefaultLibrary(name);
}

void tst_DefaultTags::initTestCase()
{
    // Opened later, this library's load wins over the test library's.
    configure(m_engine, {QStringLiteral("torvo_testtags"), QStringLiteral("torvo_defaulttags")});

    // Only the built plugin path is set here, so templates on m_standard cannot load the test
    // plugins.
    m_standard.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    // One loader for all of m_standard's templates; allLibraries fills it before each row so
    // extends and include can find the named templates.
    m_templates = QSharedPointer<InMemoryTemplateLoader>::create();
    m_standard.addTemplateLoader(m_templates);

    // An unset or empty TORVO_DJANGO_CASES leaves m_dump closed, and then no row is written
    // anywhere.
    const QString dumpPath = qEnvironmentVariable("TORVO_DJANGO_CASES");
    if (!dumpPath.isEmpty()) {
        m_dump.setFileName(dumpPath);
        // Truncate makes each run start the file empty; a failed open fails initTestCase, and
        // QtTest then skips the remaining slots.
        QVERIFY(m_dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
}

QString tst_DefaultTags::renderTemplate(const QString &content, const QVariantHash &values,
                                        bool autoescape)
{
    // A new template per call, so no cycle or ifchanged state from an earlier row can reach this
    // one; the name "page" is the one compile messages end with.
    const Template t = m_engine.newTemplate(content, QStringLiteral("page"));
    // A fresh context for each render, holding only the row's values.
    Context c(values);
    // Rows that pass false see raw output, which the printed forloop rows need for their quotes
    // and braces.
    c.setAutoEscape(autoescape);
    return outcome(t, &c);
}

// The output of a render, or the error of its compile or render.
QString tst_DefaultTags::outcome(const Template &t, Context *c)
{
    // A failed compile returns before render, so the render is only tried on a template that
    // compiled.
    if (t->error() != NoError)
        return QStringLiteral("compile error: ") + t->errorString();
    // After render the template's error reflects this render, which is why it is read again below.
    const QString output = t->render(c);
    // A failed render gives its message in place of output; renderErrors shows that the output is
    // then empty anyway.
    if (t->error() != NoError)
        return QStringLiteral("render error: ") + t->errorString();
    return output;
}

void tst_DefaultTags::dump(const QString &content, const QVariantHash &values, bool autoescape,
                           const QString &output, const QVariantHash &templates)
{
    // Most runs never open the file, and then dump costs nothing.
    if (!m_dump.isOpen())
        return;
    // Each value is passed through encodeForDjango from djangocases.h, so the JSON holds a form
    // the comparison script can rebuild.
    QJsonObject context;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        context.insert(it.key(), encodeForDjango(it.value()));
    // The row carries the current data tag as its name and the output this run produced, not the
    // expected one, so the file records what the library actually did.
    QJsonObject row{{QStringLiteral("name"), QLatin1String(QTest::currentDataTag())},
                    {QStringLiteral("template"), content},
                    {QStringLiteral("context"), context},
                    {QStringLiteral("autoescape"), autoescape},
                    {QStringLiteral("output"), output}};
    // Only allLibraries passes templates; other rows leave the key out.
    if (!templates.isEmpty())
        row.insert(QStringLiteral("templates"), QJsonObject::fromVariantHash(templates));
    // Compact JSON followed by a newline puts one whole row on each line of the file.
    m_dump.write(QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n');
}

/*
 * Templates with values that Python has as well. Each expected output is
 * what Django 3.2 renders for the same template and values (dicts in key
 * order, as the QVariantMaps here iterate). The filter upper comes from the
 * test library and behaves as Django's does.
 *
 * Setting TORVO_DJANGO_CASES to a file name makes the test write these rows
 * there as JSON lines, with the outputs it got, for
 * scripts/compare_tags_with_django.py.
 */
void tst_DefaultTags::render_data()
{
    // autoescape sets the context's escaping for the row; output is compared to the renderTemplate
    // result, errors included.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<bool>("autoescape");
    QTest::addColumn<QString>("output");

    // A true integer selects the body; a missing name in the next row selects the else branch.
    QTest::newRow("if-true") << "{% if a %}yes{% endif %}" << QVariantHash{{"a", 1}}
        << true << "yes";
    QTest::newRow("if-missing") << "{% if a %}yes{% else %}no{% endif %}" << QVariantHash{}
        << true << "no";
    // The first true branch wins: with a and b both 1 the result is "A", not "AB", and later
    // conditions are not taken.
    QTest::newRow("if-elif-first") << "{% if a %}A{% elif b %}B{% elif c %}C{% else %}D{% endif %}" << QVariantHash{{"a", 1}, {"b", 1}}
        << true << "A";
    QTest::newRow("if-elif-second") << "{% if a %}A{% elif b %}B{% elif c %}C{% else %}D{% endif %}" << QVariantHash{{"b", 1}, {"c", 1}}
        << true << "B";
    QTest::newRow("if-elif-third") << "{% if a %}A{% elif b %}B{% elif c %}C{% else %}D{% endif %}" << QVariantHash{{"c", 1}}
        << true << "C";
    QTest::newRow("if-elif-else") << "{% if a %}A{% elif b %}B{% elif c %}C{% else %}D{% endif %}" << QVariantHash{}
        << true << "D";
    QTest::newRow("if-nested") << "{% if a %}{% if b %}ab{% else %}a{% endif %}{% endif %}" << QVariantHash{{"a", 1}}
        << true << "a";
    // Zero, an empty string, an empty list, an empty map and false are all false, so none of the
    // five bodies is written.
    QTest::newRow("if-falsy-values") << "{% if z %}1{% endif %}{% if e %}2{% endif %}{% if l %}3{% endif %}{% if d %}4{% endif %}{% if f %}5{% endif %}" << QVariantHash{{"z", 0}, {"e", ""}, {"l", QVariantList{}}, {"d", QVariantMap{}}, {"f", false}}
        << true << "";
    // 2, the string "0", a list holding 0, a map with one key and 0.5 are all true: a non-empty
    // string is true whatever it reads as, and a container's truth is its size, not its items.
    QTest::newRow("if-truthy-values") << "{% if z %}1{% endif %}{% if e %}2{% endif %}{% if l %}3{% endif %}{% if d %}4{% endif %}{% if f %}5{% endif %}" << QVariantHash{{"z", 2}, {"e", "0"}, {"l", QVariantList{0}}, {"d", QVariantMap{{"k", 0}}}, {"f", 0.5}}
        << true << "12345";
    // Read as a or (b and c): 1 or (0 and 0) is true. Read the other way, (1 or 0) and 0 would
    // give "no".
    QTest::newRow("if-or-binds-looser-than-and") << "{% if a or b and c %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}, {"b", 0}, {"c", 0}}
        << true << "yes";
    // Read as (a and b) or c: (0 and 1) or 1 is true.
    QTest::newRow("if-and-binds-tighter") << "{% if a and b or c %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 0}, {"b", 1}, {"c", 1}}
        << true << "yes";
    // Read as (not a) or b: false or 1 is true; not (a or b) would give "no".
    QTest::newRow("if-not-binds-tighter-than-or") << "{% if not a or b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}, {"b", 1}}
        << true << "yes";
    // Read as not (a == b): not (1 == 2) is true. If not bound first, (not 1) == 2 would be false
    // == 2 and give "no".
    QTest::newRow("if-not-binds-looser-than-comparison") << "{% if not a == b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}, {"b", 2}}
        << true << "yes";
    QTest::newRow("if-and-not") << "{% if a and not b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}, {"b", 0}}
        << true << "yes";
    QTest::newRow("if-not-not") << "{% if not not a %}yes{% else %}no{% endif %}" << QVariantHash{{"a", "x"}}
        << true << "yes";
    // in and < bind before and: (1 in [1]) and (2 < 3) is true.
    QTest::newRow("if-in-comparison-before-and") << "{% if 1 in l and 2 < 3 %}yes{% else %}no{% endif %}" << QVariantHash{{"l", QVariantList{1}}}
        << true << "yes";
    QTest::newRow("if-in-list-string") << "{% if 'b' in l %}yes{% else %}no{% endif %}" << QVariantHash{{"l", QVariantList{"a", "b"}}}
        << true << "yes";
    QTest::newRow("if-in-list-number") << "{% if 2 in l %}yes{% else %}no{% endif %}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "yes";
    // in compares numbers by value, so 2.0 finds the integer 2 in [1, 2].
    QTest::newRow("if-in-list-float-equals-int") << "{% if 2.0 in l %}yes{% else %}no{% endif %}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "yes";
    // in on a string is a substring test: "ell" is found in "hello", "x" in the next row is not.
    QTest::newRow("if-in-substring") << "{% if 'ell' in s %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "hello"}}
        << true << "yes";
    QTest::newRow("if-in-substring-absent") << "{% if 'x' in s %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "hello"}}
        << true << "no";
    // in on a mapping looks at keys only; the next row's 0 is a value of key k and is not found.
    QTest::newRow("if-in-hash-key") << "{% if 'k' in d %}yes{% else %}no{% endif %}" << QVariantHash{{"d", QVariantMap{{"k", 0}}}}
        << true << "yes";
    QTest::newRow("if-in-hash-value-is-not-key") << "{% if 0 in d %}yes{% else %}no{% endif %}" << QVariantHash{{"d", QVariantMap{{"k", 0}}}}
        << true << "no";
    QTest::newRow("if-not-in-list") << "{% if 'x' not in l %}yes{% else %}no{% endif %}" << QVariantHash{{"l", QVariantList{"a"}}}
        << true << "yes";
    QTest::newRow("if-not-in-list-present") << "{% if 'a' not in l %}yes{% else %}no{% endif %}" << QVariantHash{{"l", QVariantList{"a"}}}
        << true << "no";
    // 1 is not a key of the map, so not in is true.
    QTest::newRow("if-not-in-hash") << "{% if 1 not in d %}yes{% else %}no{% endif %}" << QVariantHash{{"d", QVariantMap{{"k", 0}}}}
        << true << "yes";
    // in and not in are both false when the right side is missing, which gives "nono" rather than
    // "noyes".
    QTest::newRow("if-in-missing-is-false") << "{% if 'x' in m %}yes{% else %}no{% endif %}{% if 'x' not in m %}yes{% else %}no{% endif %}" << QVariantHash{}
        << true << "nono";
    // A number in a string is neither in nor not in, so again both tests are false.
    QTest::newRow("if-number-in-string-is-false") << "{% if 1 in s %}yes{% else %}no{% endif %}{% if 1 not in s %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "a1"}}
        << true << "nono";
    // A missing name, an invalid QVariant and a QVariant holding nullptr all count as None for is.
    QTest::newRow("if-is-none") << "{% if x is None %}yes{% else %}no{% endif %}" << QVariantHash{}
        << true << "yes";
    QTest::newRow("if-is-none-value") << "{% if x is None %}yes{% else %}no{% endif %}" << QVariantHash{{"x", QVariant()}}
        << true << "yes";
    // The nullptr value is None and also false, so the second if writes nothing after "yes".
    QTest::newRow("if-is-none-null") << "{% if x is None %}yes{% else %}no{% endif %}{% if x %}!{% endif %}" << QVariantHash{{"x", QVariant::fromValue(nullptr)}}
        << true << "yes";
    // A null value and a missing name are the same for is, so x is m holds.
    QTest::newRow("if-null-is-missing") << "{% if x is m %}yes{% else %}no{% endif %}" << QVariantHash{{"x", QVariant::fromValue(nullptr)}}
        << true << "yes";
    QTest::newRow("if-is-not-none") << "{% if x is not None %}yes{% else %}no{% endif %}" << QVariantHash{{"x", 0}}
        << true << "yes";
    QTest::newRow("if-is-true") << "{% if x is True %}yes{% else %}no{% endif %}" << QVariantHash{{"x", true}}
        << true << "yes";
    // is does not turn 1 into True, so an integer 1 is not True even though it is true in a
    // condition.
    QTest::newRow("if-is-true-number") << "{% if x is True %}yes{% else %}no{% endif %}" << QVariantHash{{"x", 1}}
        << true << "no";
    QTest::newRow("if-is-false") << "{% if x is False %}yes{% else %}no{% endif %}" << QVariantHash{{"x", false}}
        << true << "yes";
    // Two missing names are the same for is; is not on them is therefore false in the next row.
    QTest::newRow("if-is-missing-both") << "{% if a is b %}yes{% else %}no{% endif %}" << QVariantHash{}
        << true << "yes";
    QTest::newRow("if-is-not-missing") << "{% if a is not b %}yes{% else %}no{% endif %}" << QVariantHash{}
        << true << "no";
    QTest::newRow("if-true-literal") << "{% if True %}yes{% endif %}{% if False %}no{% endif %}{% if None %}no{% endif %}" << QVariantHash{}
        << true << "yes";
    // 1 and 1.0 are equal as numbers.
    QTest::newRow("if-eq-int-float") << "{% if a == 1.0 %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}}
        << true << "yes";
    // No conversion between strings and numbers: the integer 1 differs from the string '1'.
    QTest::newRow("if-eq-string-number") << "{% if a == '1' %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}}
        << true << "no";
    QTest::newRow("if-eq-string") << "{% if s == 'abc' %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "abc"}}
        << true << "yes";
    QTest::newRow("if-ne") << "{% if s != 'abc' %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "abd"}}
        << true << "yes";
    QTest::newRow("if-eq-missing-none") << "{% if m == None %}yes{% else %}no{% endif %}" << QVariantHash{}
        << true << "yes";
    // With n null: n == None is true; ifequal n m treats null and missing as equal and writes "=";
    // n != 0 holds because null is not zero, giving "yes=!".
    QTest::newRow("if-eq-null-none") << "{% if n == None %}yes{% else %}no{% endif %}{% ifequal n m %}={% endifequal %}{% if n != 0 %}!{% endif %}" << QVariantHash{{"n", QVariant::fromValue(nullptr)}}
        << true << "yes=!";
    // A null item in a list matches None under in.
    QTest::newRow("if-none-in-list") << "{% if None in l %}yes{% else %}no{% endif %}" << QVariantHash{{"l", QVariantList{1, QVariant::fromValue(nullptr)}}}
        << true << "yes";
    // Lists are equal when their items are equal in order.
    QTest::newRow("if-eq-lists") << "{% if a == b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", QVariantList{1, "x"}}, {"b", QVariantList{1, "x"}}}
        << true << "yes";
    QTest::newRow("if-lt-int") << "{% if a < b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}, {"b", 2}}
        << true << "yes";
    // Floats and integers order by value: 2.5 > 2.
    QTest::newRow("if-gt-float-int") << "{% if a > b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 2.5}, {"b", 2}}
        << true << "yes";
    // 2 <= 2.0 is true, so mixed integer and float equality also counts for <=.
    QTest::newRow("if-le-equal") << "{% if a <= b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 2}, {"b", 2.0}}
        << true << "yes";
    QTest::newRow("if-ge") << "{% if a >= b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}, {"b", 2}}
        << true << "no";
    QTest::newRow("if-lt-strings") << "{% if 'abc' < s %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "abd"}}
        << true << "yes";
    // Strings order by character code: 'a' (97) comes after 'B' (66), so 'a' > 'B' is true.
    QTest::newRow("if-gt-strings-by-code") << "{% if 'a' > s %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "B"}}
        << true << "yes";
    // Ordering a string against a number, or a missing name against a number, is false in every
    // direction, so none of the five bodies is written.
    QTest::newRow("if-order-unrelated-types") << "{% if a < 1 %}1{% endif %}{% if a > 1 %}2{% endif %}{% if a >= 1 %}3{% endif %}{% if m < 1 %}4{% endif %}{% if 1 <= m %}5{% endif %}" << QVariantHash{{"a", "x"}}
        << true << "";
    // Lists order item by item: [1, 2] < [1, 3] at the second item.
    QTest::newRow("if-lt-lists") << "{% if a < b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", QVariantList{1, 2}}, {"b", QVariantList{1, 3}}}
        << true << "yes";
    // A list that is a prefix of another orders before it: [1] < [1, 0].
    QTest::newRow("if-lt-list-prefix") << "{% if a < b %}yes{% else %}no{% endif %}" << QVariantHash{{"a", QVariantList{1}}, {"b", QVariantList{1, 0}}}
        << true << "yes";
    // -1 is read as a negative number literal, not as an operator, so -1 < 0 holds.
    QTest::newRow("if-negative-literal") << "{% if -1 < a %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 0}}
        << true << "yes";
    QTest::newRow("if-filter-operand") << "{% if s|upper == 'ABC' %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "abc"}}
        << true << "yes";
    // A double-quoted literal works on the right of in: "ABC" is inside "XABCX".
    QTest::newRow("if-filter-with-argument") << "{% if s|upper in \"XABCX\" %}yes{% else %}no{% endif %}" << QVariantHash{{"s", "abc"}}
        << true << "yes";
    // Literals are tested as values: 2 > 1 and 'a' are true, the empty string is false, giving
    // "ab".
    QTest::newRow("if-literal-comparison") << "{% if 2 > 1 %}a{% endif %}{% if 'a' %}b{% endif %}{% if '' %}c{% endif %}" << QVariantHash{}
        << true << "ab";
    QTest::newRow("if-dotted") << "{% if u.admin %}{{ u.name }}{% endif %}" << QVariantHash{{"u", QVariantMap{{"admin", true}, {"name", "Ann"}}}}
        << true << "Ann";
    // Output inside an if body is escaped like any other output.
    QTest::newRow("if-body-escaped") << "{% if a %}{{ s }}{% endif %}" << QVariantHash{{"a", 1}, {"s", "<b>"}}
        << true << "&lt;b&gt;";
    // Two == in a row are accepted by the parser; with these values the result is "yes".
    QTest::newRow("if-chain-comparisons") << "{% if a == b == c %}yes{% else %}no{% endif %}" << QVariantHash{{"a", 1}, {"b", 1}, {"c", true}}
        << true << "yes";
    QTest::newRow("for-basic") << "{% for x in l %}{{ x }},{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "1,2,3,";
    QTest::newRow("for-reversed") << "{% for x in l reversed %}{{ x }},{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "3,2,1,";
    // An empty list and, in the next row, a missing name both render the empty branch.
    QTest::newRow("for-empty-list") << "{% for x in l %}{{ x }}{% empty %}none{% endfor %}" << QVariantHash{{"l", QVariantList{}}}
        << true << "none";
    QTest::newRow("for-empty-missing") << "{% for x in l %}{{ x }}{% empty %}none{% endfor %}" << QVariantHash{}
        << true << "none";
    // Over "abc": counter runs 1 to 3, counter0 0 to 2, revcounter 3 to 1, revcounter0 2 to 0, so
    // the first item writes 1, 0, 3, 2 as "1032".
    QTest::newRow("for-counters") << "{% for x in l %}{{ forloop.counter }}{{ forloop.counter0 }}{{ forloop.revcounter }}{{ forloop.revcounter0 }} {% endfor %}" << QVariantHash{{"l", "abc"}}
        << true << "1032 2121 3210 ";
    QTest::newRow("for-first-last") << "{% for x in l %}{% if forloop.first %}[{% endif %}{{ x }}{% if forloop.last %}]{% else %},{% endif %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "[1,2,3]";
    // With one item the record is both first and last.
    QTest::newRow("for-single-first-and-last") << "{% for x in l %}{% if forloop.first and forloop.last %}only{% endif %}{% endfor %}" << QVariantHash{{"l", QVariantList{1}}}
        << true << "only";
    // Counters follow the order of iteration, not the list's: the reversed loop reads 3 first,
    // with counter 1.
    QTest::newRow("for-counter-reversed") << "{% for x in l reversed %}{{ forloop.counter }}{{ x }} {% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "13 22 31 ";
    // Each item is a two-item list spread over k and v.
    QTest::newRow("for-unpack") << "{% for k, v in l %}{{ k }}={{ v }};{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantList{1, 2}), QVariant(QVariantList{"a", "b"})}}}
        << true << "1=2;a=b;";
    QTest::newRow("for-unpack-spaces") << "{% for k , v in l %}{{ k }}={{ v }};{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantList{1, 2})}}}
        << true << "1=2;";
    QTest::newRow("for-unpack-three") << "{% for a,b,c in l %}{{ a }}{{ b }}{{ c }};{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantList{1, 2, 3})}}}
        << true << "123;";
    // d.items gives key and value pairs in the map's key order, a then b.
    QTest::newRow("for-unpack-items") << "{% for k, v in d.items %}{{ k }}={{ v }};{% endfor %}" << QVariantHash{{"d", QVariantMap{{"a", 1}, {"b", 2}}}}
        << true << "a=1;b=2;";
    // A string unpacks into its characters: "xy" gives x and y.
    QTest::newRow("for-unpack-strings") << "{% for a, b in l %}{{ a }}-{{ b }};{% endfor %}" << QVariantHash{{"l", QVariantList{"xy", "zw"}}}
        << true << "x-y;z-w;";
    // Looping over a mapping yields its keys.
    QTest::newRow("for-hash-keys") << "{% for k in d %}{{ k }};{% endfor %}" << QVariantHash{{"d", QVariantMap{{"a", 1}, {"b", 2}}}}
        << true << "a;b;";
    QTest::newRow("for-string-characters") << "{% for c in s %}{{ c }}.{% endfor %}" << QVariantHash{{"s", "abc"}}
        << true << "a.b.c.";
    // A string literal can be the sequence; each character becomes one item.
    QTest::newRow("for-string-literal") << "{% for c in 'xy' %}{{ c }}.{% endfor %}" << QVariantHash{}
        << true << "x.y.";
    // forloop.parentloop is the enclosing loop's record, so the outer counter goes before the
    // inner one.
    QTest::newRow("for-nested-parentloop") << "{% for a in l %}{% for b in l %}{{ forloop.parentloop.counter }}{{ forloop.counter }} {% endfor %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "11 12 21 22 ";
    // Only the last inner item of the last outer item has both last flags set, so "end" appears
    // once.
    QTest::newRow("for-nested-parentloop-last") << "{% for a in o %}{% for b in i %}{% if forloop.parentloop.last and forloop.last %}end{% endif %}{% endfor %}{% endfor %}" << QVariantHash{{"o", QVariantList{1, 2}}, {"i", QVariantList{1, 2}}}
        << true << "end";
    // At the top level parentloop is empty and false; one level down it holds the outer record and
    // is true, giving "tn".
    QTest::newRow("for-parentloop-is-true-when-nested") << "{% for a in l %}{% if forloop.parentloop %}n{% else %}t{% endif %}{% for b in l %}{% if forloop.parentloop %}n{% else %}t{% endif %}{% endfor %}{% endfor %}" << QVariantHash{{"l", QVariantList{1}}}
        << true << "tn";
    // parentloop chains upward: parentloop.parentloop is the outermost record.
    QTest::newRow("for-three-levels") << "{% for a in l %}{% for b in l %}{% for c in l %}{{ forloop.parentloop.parentloop.counter }}{{ forloop.parentloop.counter }}{{ forloop.counter }} {% endfor %}{% endfor %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "111 112 121 122 211 212 221 222 ";
    QTest::newRow("for-nested-rows") << "{% for row in t %}<tr>{% for c in row %}<td>{{ c }}</td>{% endfor %}</tr>{% endfor %}" << QVariantHash{{"t", QVariantList{QVariant(QVariantList{1, 2}), QVariant(QVariantList{3, 4})}}}
        << true << "<tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr>";
    // After an inner loop ends, forloop refers to the outer loop again, so the outer counter after
    // each row is 1 then 2.
    QTest::newRow("for-plain-inner-then-outer-counter") << "{% for r in t %}{% for c in r %}{{ c }}{% endfor %}{{ forloop.counter }}{% endfor %}" << QVariantHash{{"t", QVariantList{QVariant(QVariantList{1, 2}), QVariant(QVariantList{3})}}}
        << true << "12132";
    QTest::newRow("for-plain-inner-in-counted-outer") << "{% for r in t %}{{ forloop.counter }}:{% for c in r %}{{ c }}{% endfor %} {% endfor %}" << QVariantHash{{"t", QVariantList{QVariant(QVariantList{1, 2}), QVariant(QVariantList{3})}}}
        << true << "1:12 2:3 ";
    // The record prints as a Python-style dict; autoescape is off so its quotes are not escaped,
    // and at the top level parentloop prints as {}.
    QTest::newRow("for-forloop-printed") << "{% for x in l %}{{ forloop }}{% endfor %}" << QVariantHash{{"l", QVariantList{1}}}
        << false << "{'parentloop': {}, 'counter0': 0, 'counter': 1, 'revcounter': 1, 'revcounter0': 0, 'first': True, 'last': True}";
    // In a nested loop parentloop prints the whole outer record.
    QTest::newRow("for-forloop-printed-nested") << "{% for x in l %}{% for y in l %}{{ forloop }}{% endfor %}{% endfor %}" << QVariantHash{{"l", QVariantList{1}}}
        << false << "{'parentloop': {'parentloop': {}, 'counter0': 0, 'counter': 1, 'revcounter': 1, 'revcounter0': 0, 'first': True, 'last': True}, 'counter0': 0, 'counter': 1, 'revcounter': 1, 'revcounter0': 0, 'first': True, 'last': True}";
    // The loop's x hides the outer x only while looping; afterwards the outer value "outer" is
    // back.
    QTest::newRow("for-restores-scope") << "{% for x in l %}{{ x }}{% endfor %}{{ x }}" << QVariantHash{{"l", QVariantList{1, 2}}, {"x", "outer"}}
        << true << "12outer";
    // forloop exists only inside the loop, so it renders empty after endfor.
    QTest::newRow("for-forloop-gone-after") << "{% for x in l %}{% endfor %}[{{ forloop.counter }}]" << QVariantHash{{"l", QVariantList{1}}}
        << true << "[]";
    // A named cycle stores d under forloop; the body then reads counter "c" and first "f" from d,
    // so forloop is looked up by name each time.
    QTest::newRow("for-forloop-replaced-in-body") << "{% for x in l %}{% cycle d d as forloop silent %}{{ forloop.counter }}{% if forloop.first %}F{% endif %};{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}, {"d", QVariantHash{{"counter", "c"}, {"first", "f"}}}}
        << true << "cF;cF;";
    // Outside any loop a caller's forloop is used as is; inside the loop with forloop=d shadows
    // the loop record, so d's last and counter give "w" twice.
    QTest::newRow("for-forloop-from-caller-and-with") << "{% if forloop.first %}{{ forloop.counter }}{% endif %}|{% for x in l %}{% with forloop=d %}{% if forloop.last %}{{ forloop.counter }}{% endif %}{% endwith %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}, {"forloop", QVariantHash{{"first", 1}, {"counter", "top"}}}, {"d", QVariantHash{{"last", true}, {"counter", "w"}}}}
        << true << "top|ww";
    // For outer x=1 the inner loop writes counter 1, "f" and revcounter0 1 then 0; for x=2 it
    // writes 2 with no "f", giving "1f11f0;2120;".
    QTest::newRow("for-parentloop-fields") << "{% for x in l %}{% for y in l %}{{ forloop.parentloop.counter }}{% if forloop.parentloop.first %}f{% endif %}{{ forloop.revcounter0 }}{% endfor %};{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "1f11f0;2120;";
    // parentloop prints the same dict that forloop prints one level up.
    QTest::newRow("for-parentloop-printed") << "{% for x in l %}{% for y in l %}{{ forloop.parentloop }}{% endfor %}{% endfor %}" << QVariantHash{{"l", QVariantList{1}}}
        << false << "{'parentloop': {}, 'counter0': 0, 'counter': 1, 'revcounter': 1, 'revcounter0': 0, 'first': True, 'last': True}";
    QTest::newRow("for-escapes-items") << "{% for x in l %}{{ x }}{% endfor %}" << QVariantHash{{"l", QVariantList{"<a>", "&"}}}
        << true << "&lt;a&gt;&amp;";
    // With autoescape off, loop items are written raw.
    QTest::newRow("for-items-autoescape-off") << "{% for x in l %}{{ x }}{% endfor %}" << QVariantHash{{"l", QVariantList{"<a>"}}}
        << false << "<a>";
    // The sequence may be filtered: "ab"|upper is "AB", which is looped over by character.
    QTest::newRow("for-filtered-sequence") << "{% for c in s|upper %}{{ c }}.{% endfor %}" << QVariantHash{{"s", "ab"}}
        << true << "A.B.";
    // u.items reads the map entry named items, not a list of pairs, because the map has that key.
    QTest::newRow("for-dotted") << "{% for x in u.items %}{{ x }}{% endfor %}" << QVariantHash{{"u", QVariantMap{{"items", QVariantList{1, 2}}}}}
        << true << "12";
    // The loop variable is read in place: a tag of the body may still
    // replace it until the next item, and nested loops may reuse its name.
    QTest::newRow("for-variable-replaced-in-body") << "{% for x in l %}{{ x }}{% cycle 'a' 'b' as x %}{{ x }};{% endfor %}{{ x }}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "1aa;2bb;";
    // The inner loop reads the outer x as its list and rebinds x; after it ends, x is the outer
    // item again and prints as "[1, 2]".
    QTest::newRow("for-variable-name-reused") << "{% for x in l %}{% for x in x %}{{ x }}{% endfor %}{{ x }}|{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantList{1, 2}), QVariant(QVariantList{3})}}}
        << true << "12[1, 2]|3[3]|";
    // Seven silent named cycles add names in the loop's scope before the with; the loop and with
    // values still come out right, giving "112233".
    QTest::newRow("for-scope-grows-large") << "{% for x in l %}{% cycle 1 as a silent %}{% cycle 1 as b silent %}{% cycle 1 as c silent %}{% cycle 1 as d silent %}{% cycle 1 as e silent %}{% cycle 1 as f silent %}{% cycle 1 as g silent %}{% with y=x %}{{ x }}{{ y }}{% endwith %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "112233";
    // Only the inner loop over the empty middle list takes its empty branch, writing "-".
    QTest::newRow("for-empty-nested") << "{% for a in l %}{% for b in a %}{{ b }}{% empty %}-{% endfor %}{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantList{1}), QVariant(QVariantList{}), QVariant(QVariantList{2})}}}
        << true << "1-2";
    // Keyword form: several name=value pairs in one tag.
    QTest::newRow("with-keyword") << "{% with a=1 b='x' %}{{ a }}{{ b }}{% endwith %}" << QVariantHash{}
        << true << "1x";
    // Legacy form: value as name; several pairs are joined with and in the next row.
    QTest::newRow("with-legacy") << "{% with v as a %}{{ a }}{% endwith %}" << QVariantHash{{"v", "val"}}
        << true << "val";
    QTest::newRow("with-legacy-and") << "{% with v as a and w as b %}{{ a }}{{ b }}{% endwith %}" << QVariantHash{{"v", 1}, {"w", 2}}
        << true << "12";
    // The name set by with is gone after endwith, so the outer a=1 shows again.
    QTest::newRow("with-restores-scope") << "{% with a=2 %}{{ a }}{% endwith %}{{ a }}" << QVariantHash{{"a", 1}}
        << true << "21";
    // Values are read before any of the tag's names are set, so b=a reads the outer a=1, not the
    // new 2.
    QTest::newRow("with-resolves-in-outer-scope") << "{% with a=2 b=a %}{{ b }}{% endwith %}" << QVariantHash{{"a", 1}}
        << true << "1";
    QTest::newRow("with-filter-value") << "{% with u=s|upper %}{{ u }}{% endwith %}" << QVariantHash{{"s", "ab"}}
        << true << "AB";
    // A variable stored by with keeps its escaping when written.
    QTest::newRow("with-escapes") << "{% with a=s %}{{ a }}{% endwith %}" << QVariantHash{{"s", "<i>"}}
        << true << "&lt;i&gt;";
    // A string literal in a tag is written unescaped.
    QTest::newRow("with-safe-literal") << "{% with a=\"<i>\" %}{{ a }}{% endwith %}" << QVariantHash{}
        << true << "<i>";
    QTest::newRow("autoescape-off") << "{% autoescape off %}{{ s }}{% endautoescape %}{{ s }}" << QVariantHash{{"s", "<b>"}}
        << true << "<b>&lt;b&gt;";
    // Blocks nest: on inside off escapes, and endautoescape restores off, giving
    // "<b>&lt;b&gt;<b>".
    QTest::newRow("autoescape-on-inside-off") << "{% autoescape off %}{{ s }}{% autoescape on %}{{ s }}{% endautoescape %}{{ s }}{% endautoescape %}" << QVariantHash{{"s", "<b>"}}
        << true << "<b>&lt;b&gt;<b>";
    // The tag can turn escaping on in a context that started with it off.
    QTest::newRow("autoescape-on-in-unescaped-context") << "{% autoescape on %}{{ s }}{% endautoescape %}{{ s }}" << QVariantHash{{"s", "<b>"}}
        << false << "&lt;b&gt;<b>";
    QTest::newRow("autoescape-in-loop") << "{% autoescape off %}{% for x in l %}{{ x }}{% endfor %}{% endautoescape %}" << QVariantHash{{"l", QVariantList{"<a>"}}}
        << true << "<a>";
    // A comment body is not parsed: the bare {% if %} that is a syntax error elsewhere is ignored
    // here.
    QTest::newRow("comment") << "a{% comment %}x{% if %}{{ y }}{% endcomment %}b" << QVariantHash{}
        << true << "ab";
    QTest::newRow("comment-with-note") << "a{% comment \"note\" %}x{% endcomment %}b" << QVariantHash{}
        << true << "ab";
    // The cycle moves one value each time it renders: a, b, a over three items.
    QTest::newRow("cycle-in-loop") << "{% for x in l %}{% cycle 'a' 'b' %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "aba";
    QTest::newRow("cycle-variables") << "{% for x in l %}{% cycle p q %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}, {"p", "P"}, {"q", "Q"}}
        << true << "PQP";
    // The naming tag writes 'a'; each {% cycle c %} moves the same cycle on: b, c, a.
    QTest::newRow("cycle-named") << "{% cycle 'a' 'b' 'c' as c %}{% cycle c %}{% cycle c %}{% cycle c %}" << QVariantHash{}
        << true << "abca";
    // Each step also stores the current value in c: the naming tag gives a and c=a, the reference
    // gives b and c=b.
    QTest::newRow("cycle-named-sets-variable") << "{% cycle 'a' 'b' as c %}{{ c }}{% cycle c %}{{ c }}" << QVariantHash{}
        << true << "aabb";
    QTest::newRow("cycle-silent") << "{% for x in l %}{% cycle 'a' 'b' as c silent %}{{ c }}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "aba";
    // The silent naming tag writes nothing; the later reference moves to 'b' and writes nothing
    // either, so only {{ c }} writes "b".
    QTest::newRow("cycle-silent-reference") << "{% cycle 'a' 'b' as c silent %}{% cycle c %}{{ c }}" << QVariantHash{}
        << true << "b";
    // A variable's value is escaped while the literal 'x' is not.
    QTest::newRow("cycle-escapes") << "{% for x in l %}{% cycle s 'x' %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}, {"s", "<"}}
        << true << "&lt;x";
    // Literal values are written unescaped, including a cycle's.
    QTest::newRow("cycle-safe-literals") << "{% for x in l %}{% cycle '<b>' 'a&b' %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}}
        << true << "<b>a&b<b>";
    QTest::newRow("cycle-escape-off") << "{% autoescape off %}{% cycle s 'x' %}{% endautoescape %}" << QVariantHash{{"s", "<"}}
        << true << "<";
    // One cycle node keeps stepping across outer iterations: x, y, then z, x.
    QTest::newRow("cycle-nested-loops") << "{% for a in l %}{% for b in l %}{% cycle 'x' 'y' 'z' %}{% endfor %}|{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "xy|zx|";
    // The reference inside with updates c where it was first set, so "b" is still there after
    // endwith.
    QTest::newRow("cycle-name-updated-in-with") << "{% cycle 'a' 'b' as c silent %}{% with x=1 %}{% cycle c %}{% endwith %}{{ c }}" << QVariantHash{}
        << true << "b";
    // A reference in the loop updates the c set before it, and the loop does not hide that change.
    QTest::newRow("cycle-name-updated-in-loop") << "{% cycle 'a' 'b' as c %}{% for x in l %}{% cycle c %}{% endfor %}[{{ c }}]" << QVariantHash{{"l", QVariantList{1}}}
        << true << "ab[b]";
    // z does not exist before the loop: the first pass writes nothing and sets z=1, the second
    // writes 1, and after the loop z is gone.
    QTest::newRow("cycle-name-new-in-loop") << "{% for x in l %}{{ z }}{% cycle 1 2 as z silent %}{% endfor %}[{{ z }}]" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "1[]";
    // In an unpacking loop each pass's names vanish before the next pass, so the z set by the
    // cycle is never written.
    QTest::newRow("cycle-name-in-unpacking-loop") << "{% for a, b in l %}{{ z }}{% cycle 1 2 as z silent %}{% endfor %}" << QVariantHash{{"l", QVariantList{QVariantList{1, 2}, QVariantList{3, 4}}}}
        << true << "";
    // Two separate tags with the same values keep separate positions and both start at 'a'.
    QTest::newRow("cycle-two-nodes-independent") << "{% cycle 'a' 'b' %}{% cycle 'a' 'b' %}" << QVariantHash{}
        << true << "aa";
    // Without a following name to make it a named cycle, as and b are just values: 'a', the
    // missing as (empty) and 'B', giving "aB".
    QTest::newRow("cycle-four-words-are-values") << "{% for x in l %}{% cycle 'a' as b %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3}}, {"b", "B"}}
        << true << "aB";
    // resetcycle without a name resets the last cycle: a, b, reset, a, b.
    QTest::newRow("resetcycle-last") << "{% for i in l %}{% cycle 'a' 'b' 'c' %}{% if i == 2 %}{% resetcycle %}{% endif %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2, 3, 4}}}
        << true << "abab";
    // x writes a, y writes c, x moves to b; resetcycle x sends x back to a; y moves on to d.
    QTest::newRow("resetcycle-named") << "{% cycle 'a' 'b' 'c' as x %}{% cycle 'c' 'd' as y %}{% cycle x %}{% resetcycle x %}{% cycle x %}{% cycle y %}" << QVariantHash{}
        << true << "acbad";
    // Resetting after each inner loop makes the next outer pass start at 'x' again.
    QTest::newRow("resetcycle-inner-loop") << "{% for a in l %}{% for b in l %}{% cycle 'x' 'y' 'z' %}{% endfor %}{% resetcycle %}|{% endfor %}" << QVariantHash{{"l", QVariantList{1, 2}}}
        << true << "xy|xy|";
    // The first true value wins; 0 and "" are skipped.
    QTest::newRow("firstof-third") << "{% firstof a b c %}" << QVariantHash{{"a", 0}, {"b", ""}, {"c", "x"}}
        << true << "x";
    // With no true value nothing is written.
    QTest::newRow("firstof-none") << "[{% firstof a b %}]" << QVariantHash{{"a", 0}}
        << true << "[]";
    // A literal fallback is written unescaped, a variable in the next row is escaped.
    QTest::newRow("firstof-literal-fallback") << "{% firstof a 'fall<back>' %}" << QVariantHash{}
        << true << "fall<back>";
    QTest::newRow("firstof-escapes") << "{% firstof a %}" << QVariantHash{{"a", "<b>"}}
        << true << "&lt;b&gt;";
    QTest::newRow("firstof-autoescape-off") << "{% autoescape off %}{% firstof a %}{% endautoescape %}" << QVariantHash{{"a", "<b>"}}
        << true << "<b>";
    // With as the value is stored rather than written and escaped when v is output.
    QTest::newRow("firstof-as") << "{% firstof a b as v %}[{{ v }}]" << QVariantHash{{"b", "<b>"}}
        << true << "[&lt;b&gt;]";
    QTest::newRow("firstof-as-nothing") << "{% firstof a as v %}[{{ v }}]" << QVariantHash{}
        << true << "[]";
    // v is written after endautoescape, where escaping is on again, so it is escaped.
    QTest::newRow("firstof-as-autoescape-off") << "{% autoescape off %}{% firstof a as v %}{% endautoescape %}[{{ v }}]" << QVariantHash{{"a", "<b>"}}
        << true << "[&lt;b&gt;]";
    // A number is written as text once chosen.
    QTest::newRow("firstof-number") << "{% firstof a b %}" << QVariantHash{{"a", 0}, {"b", 42}}
        << true << "42";
    // With no arguments the rendered body is compared to the last one: 1,1,2,2,1 writes 1, 2, 1.
    QTest::newRow("ifchanged-content") << "{% for x in l %}{% ifchanged %}{{ x }}{% endifchanged %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 1, 2, 2, 1}}}
        << true << "121";
    // Only x.a is watched: a = 1,1,2 writes 1 then 2, while x.b is always written, giving "11223".
    QTest::newRow("ifchanged-argument") << "{% for x in l %}{% ifchanged x.a %}{{ x.a }}{% endifchanged %}{{ x.b }}{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantMap{{"a", 1}, {"b", 1}}), QVariant(QVariantMap{{"a", 1}, {"b", 2}}), QVariant(QVariantMap{{"a", 2}, {"b", 3}})}}}
        << true << "11223";
    // With two arguments the pair is compared: (1,1) once, then (1,2) and (2,2).
    QTest::newRow("ifchanged-arguments") << "{% for x in l %}{% ifchanged x.a x.b %}({{ x.a }}{{ x.b }}){% endifchanged %}{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantMap{{"a", 1}, {"b", 1}}), QVariant(QVariantMap{{"a", 1}, {"b", 1}}), QVariant(QVariantMap{{"a", 1}, {"b", 2}}), QVariant(QVariantMap{{"a", 2}, {"b", 2}})}}}
        << true << "(11)(12)(22)";
    // When nothing changed the else branch is written: "1-2-1".
    QTest::newRow("ifchanged-else") << "{% for x in l %}{% ifchanged x %}{{ x }}{% else %}-{% endifchanged %}{% endfor %}" << QVariantHash{{"l", QVariantList{1, 1, 2, 2, 1}}}
        << true << "1-2-1";
    // The inner loop's memory restarts each time the inner loop starts, so each outer pass writes
    // 5 and 6.
    QTest::newRow("ifchanged-restarts-with-inner-loop") << "{% for a in o %}{% for b in i %}{% ifchanged %}{{ b }}{% endifchanged %}{% endfor %}|{% endfor %}" << QVariantHash{{"o", QVariantList{1, 2}}, {"i", QVariantList{5, 5, 6}}}
        << true << "56|56|";
    // a is 1 for both outer items, yet its inner loop restarts the memory, so the first inner pass
    // of each outer item writes 1.
    QTest::newRow("ifchanged-outer-value-in-inner-loop") << "{% for a in o %}{% for b in i %}{% ifchanged a %}{{ a }}{% endifchanged %}{% endfor %}{% endfor %}" << QVariantHash{{"o", QVariantList{1, 1}}, {"i", QVariantList{5, 6}}}
        << true << "11";
    // Outside a loop each ifchanged node has nothing to compare with and writes its body.
    QTest::newRow("ifchanged-outside-loop") << "{% ifchanged %}a{% endifchanged %}{% ifchanged %}a{% endifchanged %}" << QVariantHash{}
        << true << "aa";
    // The compared body is the escaped one; "<" twice writes once.
    QTest::newRow("ifchanged-escapes") << "{% for x in l %}{% ifchanged %}{{ x }}{% endifchanged %}{% endfor %}" << QVariantHash{{"l", QVariantList{"<", "<", ">"}}}
        << true << "&lt;&gt;";
    QTest::newRow("ifequal-equal") << "{% ifequal a b %}yes{% else %}no{% endifequal %}" << QVariantHash{{"a", 1}, {"b", 1}}
        << true << "yes";
    QTest::newRow("ifequal-different") << "{% ifequal a b %}yes{% else %}no{% endifequal %}" << QVariantHash{{"a", 1}, {"b", 2}}
        << true << "no";
    QTest::newRow("ifequal-string-literal") << "{% ifequal s 'x' %}yes{% endifequal %}" << QVariantHash{{"s", "x"}}
        << true << "yes";
    // Two missing names are equal; the next row shows no else means empty output.
    QTest::newRow("ifequal-missing-both") << "{% ifequal a b %}yes{% endifequal %}" << QVariantHash{}
        << true << "yes";
    QTest::newRow("ifequal-no-else") << "[{% ifequal a b %}yes{% endifequal %}]" << QVariantHash{{"a", 1}}
        << true << "[]";
    QTest::newRow("ifnotequal") << "{% ifnotequal a b %}yes{% else %}no{% endifnotequal %}" << QVariantHash{{"a", 1}, {"b", 2}}
        << true << "yes";
    // A string value equals a double-quoted literal with the same text.
    QTest::newRow("ifnotequal-equal") << "{% ifnotequal a \"1\" %}yes{% else %}no{% endifnotequal %}" << QVariantHash{{"a", "1"}}
        << true << "no";
    // The body is escaped before the filter runs, so "&lt;b&gt;" becomes "&LT;B&GT;".
    QTest::newRow("filter-upper") << "{% filter upper %}abc {{ s }}{% endfilter %}" << QVariantHash{{"s", "<b>"}}
        << true << "ABC &LT;B&GT;";
    QTest::newRow("filter-autoescape-off") << "{% autoescape off %}{% filter upper %}abc {{ s }}{% endfilter %}{% endautoescape %}" << QVariantHash{{"s", "<b>"}}
        << true << "ABC <B>";
    QTest::newRow("filter-nested-tags") << "{% filter upper %}{% for x in l %}{{ x }}{% endfor %}{% endfilter %}" << QVariantHash{{"l", QVariantList{"a", "b"}}}
        << true << "AB";
    // Only neighbouring items are grouped, so "f" forms two groups around "m".
    QTest::newRow("regroup") << "{% regroup p by g as gs %}{% for gr in gs %}{{ gr.grouper }}:{% for x in gr.list %}{{ x.n }},{% endfor %};{% endfor %}" << QVariantHash{{"p", QVariantList{QVariant(QVariantMap{{"g", "f"}, {"n", "Ann"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Bea"}}), QVariant(QVariantMap{{"g", "m"}, {"n", "Carl"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Dora"}})}}}
        << true << "f:Ann,Bea,;m:Carl,;f:Dora,;";
    // A group unpacks into its grouper and its list.
    QTest::newRow("regroup-unpack") << "{% regroup p by g as gs %}{% for g, items in gs %}{{ g }}{% for x in items %}{{ x.n }}{% endfor %};{% endfor %}" << QVariantHash{{"p", QVariantList{QVariant(QVariantMap{{"g", "f"}, {"n", "Ann"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Bea"}}), QVariant(QVariantMap{{"g", "m"}, {"n", "Carl"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Dora"}})}}}
        << true << "fAnnBea;mCarl;fDora;";
    // Index 0 of a group is its grouper.
    QTest::newRow("regroup-index") << "{% regroup p by g as gs %}{% for gr in gs %}{{ gr.0 }};{% endfor %}" << QVariantHash{{"p", QVariantList{QVariant(QVariantMap{{"g", "f"}, {"n", "Ann"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Bea"}}), QVariant(QVariantMap{{"g", "m"}, {"n", "Carl"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Dora"}})}}}
        << true << "f;m;f;";
    // The key may be filtered; "f" and "m" become "F" and "M".
    QTest::newRow("regroup-filtered-key") << "{% regroup p by g|upper as gs %}{% for gr in gs %}{{ gr.grouper }};{% endfor %}" << QVariantHash{{"p", QVariantList{QVariant(QVariantMap{{"g", "f"}, {"n", "Ann"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Bea"}}), QVariant(QVariantMap{{"g", "m"}, {"n", "Carl"}}), QVariant(QVariantMap{{"g", "f"}, {"n", "Dora"}})}}}
        << true << "F;M;F;";
    // A missing list gives no groups, so the loop's empty branch runs.
    QTest::newRow("regroup-missing") << "{% regroup m by g as gs %}{% for gr in gs %}x{% empty %}none{% endfor %}" << QVariantHash{}
        << true << "none";
    // The key 0 is an index into each item, which works on lists.
    QTest::newRow("regroup-lists") << "{% regroup l by 0 as gs %}{% for gr in gs %}{{ gr.grouper }}{% for x in gr.list %}{{ x.1 }}{% endfor %};{% endfor %}" << QVariantHash{{"l", QVariantList{QVariant(QVariantList{1, "a"}), QVariant(QVariantList{1, "b"}), QVariant(QVariantList{2, "c"})}}}
        << true << "1ab;2c;";
    // Whitespace between tags and around the whole body is removed.
    QTest::newRow("spaceless") << "{% spaceless %} <p>\n  <a>x</a> </p> {% endspaceless %}" << QVariantHash{}
        << true << "<p><a>x</a></p>";
    // Spaces inside text between tags stay.
    QTest::newRow("spaceless-keeps-text-spaces") << "{% spaceless %}<b> x </b>{% endspaceless %}" << QVariantHash{}
        << true << "<b> x </b>";
    QTest::newRow("spaceless-escapes") << "{% spaceless %} <p>{{ s }}</p> {% endspaceless %}" << QVariantHash{{"s", "<i>"}}
        << true << "<p>&lt;i&gt;</p>";
    // Each of the eight names writes its delimiter, in order.
    QTest::newRow("templatetag") << "{% templatetag openblock %}{% templatetag closeblock %}{% templatetag openvariable %}{% templatetag closevariable %}{% templatetag openbrace %}{% templatetag closebrace %}{% templatetag opencomment %}{% templatetag closecomment %}" << QVariantHash{}
        << true << "{%%}{{}}{}{##}";
    QTest::newRow("verbatim") << "{% verbatim %}{{ x }} {% if a %}b{% endif %}{% endverbatim %}" << QVariantHash{{"x", 1}}
        << true << "{{ x }} {% if a %}b{% endif %}";
    // A named verbatim ends only at endverbatim with the same name, so a plain endverbatim is
    // text.
    QTest::newRow("verbatim-named") << "{% verbatim b %}{% endverbatim %}{% endverbatim b %}" << QVariantHash{}
        << true << "{% endverbatim %}";
    // The source is kept exactly, spacing and comments included.
    QTest::newRow("verbatim-exact-source") << "{% verbatim %}{{bare   }}{# c #}{%  if  %} {% endverbatim %}" << QVariantHash{}
        << true << "{{bare   }}{# c #}{%  if  %} ";
    QTest::newRow("verbatim-lines") << "{% verbatim %}\n{# c #}\n  {{ x }}\n{% endverbatim %}\n" << QVariantHash{}
        << true << "\n{# c #}\n  {{ x }}\n\n";
    // An inner verbatim opening is plain text.
    QTest::newRow("verbatim-nested") << "{% verbatim %}{% verbatim %}{% endverbatim %}" << QVariantHash{}
        << true << "{% verbatim %}";
    QTest::newRow("verbatim-empty") << "a{% verbatim %}{% endverbatim %}b" << QVariantHash{}
        << true << "ab";
    // 175 / 200 * 100 is 87.5; rounding half to even gives 88.
    QTest::newRow("widthratio") << "{% widthratio v m 100 %}" << QVariantHash{{"v", 175}, {"m", 200}}
        << true << "88";
    // 1 / 8 * 20 is 2.5; half to even gives 2, the next row's 7.5 gives 8.
    QTest::newRow("widthratio-half-even-down") << "{% widthratio 1 8 20 %}" << QVariantHash{}
        << true << "2";
    QTest::newRow("widthratio-half-even-up") << "{% widthratio 3 8 20 %}" << QVariantHash{}
        << true << "8";
    // A zero maximum gives 0.
    QTest::newRow("widthratio-zero-maximum") << "{% widthratio 1 0 100 %}" << QVariantHash{}
        << true << "0";
    // A missing value writes nothing.
    QTest::newRow("widthratio-missing-value") << "[{% widthratio v 10 100 %}]" << QVariantHash{}
        << true << "[]";
    // Numeric strings are read as numbers.
    QTest::newRow("widthratio-strings") << "{% widthratio v m w %}" << QVariantHash{{"v", "175"}, {"m", "200"}, {"w", "100"}}
        << true << "88";
    // 1.5 / 3.0 * 100 is 50.
    QTest::newRow("widthratio-floats") << "{% widthratio v m 100 %}" << QVariantHash{{"v", 1.5}, {"m", 3.0}}
        << true << "50";
    // Negative values give negative widths: -4 / 10 * 10 is -4.
    QTest::newRow("widthratio-negative") << "{% widthratio v 10 10 %}" << QVariantHash{{"v", -4}}
        << true << "-4";
    // A value that is not a number writes nothing.
    QTest::newRow("widthratio-not-a-number") << "[{% widthratio v 10 10 %}]" << QVariantHash{{"v", "x"}}
        << true << "[]";
    // The width is cut to the integer 9 first: 1 / 2 * 9 is 4.5, and half to even gives 4, not the
    // 5 that 4.95 would give.
    QTest::newRow("widthratio-float-width") << "{% widthratio 1 2 w %}" << QVariantHash{{"w", 9.9}}
        << true << "4";
    // Python's round() of an infinite ratio overflows, which Django answers
    // with nothing; a ratio beyond the 64-bit integers gives nothing too.
    QTest::newRow("widthratio-infinite") << "[{% widthratio v m 100 %}]"
        << QVariantHash{{"v", 1e308}, {"m", 1e-300}} << true << "[]";
    // 1e200 is far beyond the 64-bit integers, so nothing is written.
    QTest::newRow("widthratio-beyond-integers") << "[{% widthratio v 1 1 %}]"
        << QVariantHash{{"v", 1e200}} << true << "[]";
    // 9e18 still fits in a signed 64-bit integer and is written out in full.
    QTest::newRow("widthratio-largest") << "{% widthratio v 1 1 %}"
        << QVariantHash{{"v", 9e18}} << true << "9000000000000000000";
    // 50 / 100 * 10 stores 5 in w instead of writing it.
    QTest::newRow("widthratio-as") << "{% widthratio 50 100 10 as w %}[{{ w }}]" << QVariantHash{}
        << true << "[5]";
    // Without arguments the tag writes one fixed paragraph without markup.
    QTest::newRow("lorem") << "{% lorem %}" << QVariantHash{}
        << true << "Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum.";
    QTest::newRow("lorem-words") << "{% lorem 3 w %}" << QVariantHash{}
        << true << "lorem ipsum dolor";
    // The first 19 words of the common text, ending in "aliqua".
    QTest::newRow("lorem-words-common") << "{% lorem 19 w %}" << QVariantHash{}
        << true << "lorem ipsum dolor sit amet consectetur adipisicing elit sed do eiusmod tempor incididunt ut labore et dolore magna aliqua";
    // A negative count drops words from the end of the common list: 19 - 2 leaves 17 words, ending
    // in "dolore".
    QTest::newRow("lorem-negative-words") << "{% lorem -2 w %}" << QVariantHash{}
        << true << "lorem ipsum dolor sit amet consectetur adipisicing elit sed do eiusmod tempor incididunt ut labore et dolore";
    // Zero words writes nothing.
    QTest::newRow("lorem-zero-words") << "[{% lorem 0 w %}]" << QVariantHash{}
        << true << "[]";
    // The p form wraps each paragraph in <p> tags.
    QTest::newRow("lorem-paragraph-html") << "{% lorem 1 p %}" << QVariantHash{}
        << true << "<p>Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum.</p>";
    // The count may come from a variable.
    QTest::newRow("lorem-count-variable") << "{% lorem n w %}" << QVariantHash{{"n", 2}}
        << true << "lorem ipsum";
    // A count that is not a number yields one word.
    QTest::newRow("lorem-bad-count") << "{% lorem n w %}" << QVariantHash{{"n", "x"}}
        << true << "lorem";
}

void tst_DefaultTags::render()
{
    QFETCH(QString, content);
    QFETCH(QVariantHash, values);
    QFETCH(bool, autoescape);
    QFETCH(QString, output);

    // The row goes through renderTemplate, so an error string can be the expected output.
    const QString rendered = renderTemplate(content, values, autoescape);
    // Written before the comparison, because a failing QCOMPARE leaves the slot and the row would
    // never reach the file.
    dump(content, values, autoescape, rendered);
    QCOMPARE(rendered, output);
}

/*
 * Templates with the three standard libraries, some including others, as
 * Django 3.2 renders them; written for the comparison script as the rows of
 * render() are, with the templates they include.
 */
void tst_DefaultTags::allLibraries_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QVariantHash>("templates");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("output");

    // Shared by the include rows: a loop over three items.
    const QVariantHash values{{"l", QVariantList{1, 2, 3}}};
    // None is a null value, which a missing one is not, except in conditions.
    QTest::newRow("none-literal-is-null")
            << "{% with y=None %}{{ y|default_if_none:'d' }}{% endwith %}" << QVariantHash()
            << QVariantHash() << "d";
    // The null n gets the default, the missing m writes nothing, and yet n == m holds in the if:
    // "d||=".
    QTest::newRow("null-and-missing")
            << "{{ n|default_if_none:'d' }}|{{ m|default_if_none:'d' }}|{% if n == m %}={% endif %}"
            << QVariantHash() << QVariantHash{{"n", QVariant::fromValue(nullptr)}} << "d||=";
    // The tags that test or compare values read a missing name as None, so
    // that default_if_none replaces it there; output, with and cycle do not.
    QTest::newRow("missing-is-none-in-if")
            << "{% if x|default_if_none:y %}yes{% endif %}|{% if x|default_if_none:'' %}{% else %}no{% endif %}|{% if x|yesno:'a,b,c' == 'c' %}maybe{% endif %}"
            << QVariantHash() << QVariantHash{{"y", 1}} << "yes|no|maybe";
    // elif reads a missing name as None too: default_if_none gives 'd' and the branch is taken.
    QTest::newRow("missing-is-none-in-elif")
            << "{% if a %}A{% elif x|default_if_none:'d' == 'd' %}B{% endif %}"
            << QVariantHash() << QVariantHash{} << "B";
    // firstof reads the missing x as None, so the filter writes 'd'.
    QTest::newRow("missing-is-none-in-firstof")
            << "{% firstof x|default_if_none:'d' %}"
            << QVariantHash() << QVariantHash{} << "d";
    // ifequal compares the default 'd' to 'd' and writes E; ifnotequal on the same pair is false
    // and writes nothing.
    QTest::newRow("missing-is-none-in-ifequal")
            << "{% ifequal x|default_if_none:'d' 'd' %}E{% endifequal %}{% ifnotequal 'd' x|default_if_none:'d' %}N{% endifnotequal %}"
            << QVariantHash() << QVariantHash{} << "E";
    // The loop reads the missing x as None, so it iterates the default 'ab'.
    QTest::newRow("missing-is-none-in-for")
            << "{% for c in x|default_if_none:'ab' %}{{ c }}{% endfor %}"
            << QVariantHash() << QVariantHash{} << "ab";
    // The missing x is None each pass, so i is watched: 1, 1, 2 writes 1 then 2.
    QTest::newRow("missing-is-none-in-ifchanged")
            << "{% for i in l %}{% ifchanged x|default_if_none:i %}{{ i }}{% endifchanged %}{% endfor %}"
            << QVariantHash() << QVariantHash{{"l", QVariantList{1, 1, 2}}} << "12";
    // The one item has no k, so its key is None and becomes 'z'.
    QTest::newRow("missing-is-none-in-regroup")
            << "{% regroup l by k|default_if_none:'z' as g %}{% for x in g %}{{ x.grouper }}{% endfor %}"
            << QVariantHash() << QVariantHash{{"l", QVariantList{QVariant(QVariantMap{{"a", 1}})}}} << "z";
    // Output, with and cycle keep a missing name empty rather than None, so no default shows:
    // "[||]".
    QTest::newRow("missing-stays-empty-in-output-and-with")
            << "[{{ x|default_if_none:'d' }}|{% with y=x|default_if_none:'w' %}{{ y }}{% endwith %}|{% cycle x|default_if_none:'c' 'e' %}]"
            << QVariantHash() << QVariantHash{} << "[||]";
    // Each include renders the included cycle anew, so it writes 'a' three times.
    QTest::newRow("cycle-in-include-starts-afresh")
            << "{% for x in l %}{% include 'c' %}{% endfor %}"
            << QVariantHash{{"c", "{% cycle 'a' 'b' %}"}} << values << "aaa";
    // The page's cycle keeps stepping a, b, a while the included one starts at x every time:
    // "axbxax".
    QTest::newRow("cycle-around-include-continues")
            << "{% for x in l %}{% cycle 'a' 'b' %}{% include 'c' %}{% endfor %}"
            << QVariantHash{{"c", "{% cycle 'x' 'y' %}"}} << values << "axbxax";
    // In a loop, ifchanged remembers in the loop, which included templates share.
    QTest::newRow("ifchanged-in-include-shares-the-loop")
            << "{% for x in l %}{% include 'c' %}{% endfor %}"
            << QVariantHash{{"c", "{% ifchanged %}same{% endifchanged %}"}} << values << "same";
    // Outside a loop each include starts with nothing remembered, so both write.
    QTest::newRow("ifchanged-in-include-starts-afresh")
            << "{% include 'c' %}{% include 'c' %}"
            << QVariantHash{{"c", "{% ifchanged %}same{% endifchanged %}"}} << values
            << "samesame";
    // The base block writes b plus its own empty block.super; the child wraps that in parentheses
    // inside the base's brackets: "[(b)]".
    QTest::newRow("block-super-in-chain")
            << "{% extends 'base' %}{% block x %}({{ block.super }}){% endblock %}"
            << QVariantHash{{"base", "[{% block x %}b{{ block.super }}{% endblock %}]"}}
            << QVariantHash() << "[(b)]";
    // The included template sees block.name as x, while block.super there writes nothing, so only
    // "[x]" appears.
    QTest::newRow("block-super-in-included-template")
            << "{% extends 'base' %}{% block x %}({% include 'inc' %}){% endblock %}"
            << QVariantHash{{"base", "{% block x %}b{% endblock %}"},
                            {"inc", "[{{ block.name }}{{ block.super }}]"}}
            << QVariantHash() << "([x])";
    // block.super with no parent block stops the render; outcome adds the "render error: " prefix.
    QTest::newRow("block-super-without-extends")
            << "[{% block x %}x{{ block.super }}y{% endblock %}]" << QVariantHash()
            << QVariantHash()
            << "render error: 'BlockNode' object has no attribute 'context'. Did you use "
               "{{ block.super }} in a base template?";
    // The included template's named cycle sets v where the page can read it, replacing "a" with
    // "x".
    QTest::newRow("named-cycle-in-include-updates-outer")
            << "{% cycle 'a' 'b' as v silent %}{% include 'c' %}{{ v }}"
            << QVariantHash{{"c", "{% cycle 'x' 'y' as v silent %}"}} << QVariantHash() << "x";
}

void tst_DefaultTags::allLibraries()
{
    QFETCH(QString, content);
    QFETCH(QVariantHash, templates);
    QFETCH(QVariantHash, values);
    QFETCH(QString, output);

    // Templates go into the shared loader before compiling, so extends and include in this row can
    // find them by name.
    for (auto it = templates.cbegin(); it != templates.cend(); ++it)
        m_templates->setTemplate(it.key(), it.value().toString());
    Context c(values);
    // Compiled in m_standard, which has the standard libraries and the loader.
    const QString rendered
            = outcome(m_standard.newTemplate(content, QStringLiteral("page")), &c);
    // The row is written with autoescape true and with its included templates.
    dump(content, values, true, rendered, templates);
    QCOMPARE(rendered, output);
}

/*
 * Values that only Qt has: integer and floating types of every width, Qt's
 * own containers, safe strings, dates; and where Qt values make the
 * library's truth differ from Python's.
 */
void tst_DefaultTags::qtValues_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("output");

    // Writes "<", "=" or ">" for the relation that holds, or nothing when none does.
    const QString ordered = QStringLiteral(
            "{% if a < b %}<{% endif %}{% if a == b %}={% endif %}{% if a > b %}>{% endif %}");
    // A 64-bit value beyond 32 bits still compares by value: 5000000000 > 7.
    QTest::newRow("order-long-long-int") << ordered
                                         << QVariantHash{{"a", qlonglong(5'000'000'000LL)}, {"b", 7}}
                                         << ">";
    // Unsigned 1 against -1 compares as numbers, so 1 > -1 rather than -1 being read as a huge
    // unsigned value.
    QTest::newRow("order-unsigned-negative") << ordered << QVariantHash{{"a", 1u}, {"b", -1}} << ">";
    // The same holds the other way: -1 is less than an unsigned 64-bit 1.
    QTest::newRow("order-negative-unsigned-long-long")
            << ordered << QVariantHash{{"a", -1}, {"b", qulonglong(1)}} << "<";
    // A float and a double of 1.5 are equal; 1.5 is exact in both.
    QTest::newRow("order-float-double") << ordered << QVariantHash{{"a", 1.5f}, {"b", 1.5}} << "=";
    QTest::newRow("order-short-double")
            << ordered << QVariantHash{{"a", QVariant::fromValue<short>(2)}, {"b", 2.5}} << "<";
    // A SafeString and a plain QString compare as text: "b" > "a".
    QTest::newRow("order-safe-and-plain-string")
            << ordered
            << QVariantHash{{"a", QVariant::fromValue(markSafe(SafeString(QStringLiteral("b"))))},
                            {"b", "a"}}
            << ">";
    QTest::newRow("order-dates") << ordered
                                 << QVariantHash{{"a", QDate(2020, 1, 2)}, {"b", QDate(2020, 1, 1)}}
                                 << ">";
    // A date and a string are unrelated, so none of the three relations holds.
    QTest::newRow("order-date-and-string") << ordered
                                           << QVariantHash{{"a", QDate(2020, 1, 2)}, {"b", "2020"}}
                                           << "";

    // A QStringList is iterated, and its items are escaped on output.
    QTest::newRow("for-string-list") << "{% for s in l %}{{ s }},{% endfor %}"
                                     << QVariantHash{{"l", QStringList{"a", "<b>"}}} << "a,&lt;b&gt;,";
    // A QList<int> is iterated, here reversed.
    QTest::newRow("for-int-list") << "{% for i in l reversed %}{{ i }}{% endfor %}"
                                  << QVariantHash{{"l", QVariant::fromValue(QList<int>{1, 2, 3})}}
                                  << "321";
    // A QVariantHash yields its keys, and its items in the next row.
    QTest::newRow("for-hash-key") << "{% for k in h %}{{ k }}{% endfor %}"
                                  << QVariantHash{{"h", QVariant(QVariantHash{{"key", 1}})}} << "key";
    QTest::newRow("for-hash-items") << "{% for k, v in h.items %}{{ k }}={{ v }}{% endfor %}"
                                    << QVariantHash{{"h", QVariant(QVariantHash{{"key", 1}})}} << "key=1";
    // A string is iterated by code point: the emoji is one item though it takes two UTF-16 units.
    QTest::newRow("for-surrogate-pair") << "{% for c in s %}[{{ c }}]{% endfor %}"
                                        << QVariantHash{{"s", QStringLiteral("a\U0001F600")}}
                                        << QStringLiteral("[a][\U0001F600]");
    QTest::newRow("in-string-list") << "{% if 'b' in l %}yes{% endif %}"
                                    << QVariantHash{{"l", QStringList{"a", "b"}}} << "yes";
    QTest::newRow("in-int-list") << "{% if 2 in l %}yes{% endif %}"
                                 << QVariantHash{{"l", QVariant::fromValue(QList<int>{1, 2})}} << "yes";
    QTest::newRow("in-hash") << "{% if 'key' in h %}yes{% endif %}{% if 'x' not in h %}no{% endif %}"
                             << QVariantHash{{"h", QVariant(QVariantHash{{"key", 1}})}} << "yesno";
    // in works on a SafeString as a substring test.
    QTest::newRow("in-safe-string") << "{% if 'b' in s %}yes{% endif %}"
                                    << QVariantHash{{"s", QVariant::fromValue(markSafe(
                                                                  SafeString(QStringLiteral("abc"))))}}
                                    << "yes";
    // is compares QObject pointers: the same test object is same, the engine is another object.
    QTest::newRow("is-same-object") << "{% if a is b %}same{% endif %}{% if a is not c %} other{% endif %}"
                                    << QVariantHash{{"a", QVariant::fromValue<QObject *>(this)},
                                                    {"b", QVariant::fromValue<QObject *>(this)},
                                                    {"c", QVariant::fromValue<QObject *>(&m_engine)}}
                                    << "same other";
    // A SafeString from a variable is written unescaped by cycle.
    QTest::newRow("cycle-safe-value") << "{% cycle s 'x' %}"
                                      << QVariantHash{{"s", QVariant::fromValue(markSafe(
                                                                    SafeString(QStringLiteral("<b>"))))}}
                                      << "<b>";
    // Hash items are grouped by their k entry; the first item of each group gives its v.
    QTest::newRow("regroup-hashes")
            << "{% regroup l by k as g %}{% for x in g %}{{ x.grouper }}{{ x.list.0.v }}{% endfor %}"
            << QVariantHash{{"l", QVariantList{QVariant(QVariantHash{{"k", 1}, {"v", "a"}}),
                                               QVariant(QVariantHash{{"k", 1}, {"v", "b"}}),
                                               QVariant(QVariantHash{{"k", 2}, {"v", "c"}})}}}
            << "1a2c";
    // regroup over the string "ab" groups its characters by their index 0; the first group is
    // true.
    QTest::newRow("regroup-group-is-true") << "{% regroup l by 0 as g %}{% if g.0 %}yes{% endif %}"
                                           << QVariantHash{{"l", "ab"}} << "yes";
}

void tst_DefaultTags::qtValues()
{
    QFETCH(QString, content);
    QFETCH(QVariantHash, values);
    QFETCH(QString, output);

    QCOMPARE(renderTemplate(content, values), output);
}

/*
 * A mapping is written out in one order by every tag and filter that walks
 * it: an OrderedMap in its own order (here b, c, a), a hash in the order of
 * its keys, whatever hash seed the process drew. Django writes a dict in
 * its insertion order, except pprint, which sorts.
 */
void tst_DefaultTags::mappingOrder_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("ordered");
    QTest::addColumn<QString>("hash");

    // The OrderedMap iterates b, c, a; the hash yields a, b, c whatever the seed.
    QTest::newRow("for") << "{% for k in m %}{{ k }}{% endfor %}" << "bca" << "abc";
    // Items follow the same orders, with values 1, 2, 1 for b, c, a.
    QTest::newRow("items") << "{% for k, v in m.items %}{{ k }}{{ v }}{% endfor %}" << "b1c2a1"
                           << "a1b1c2";
    QTest::newRow("keys-values") << "{{ m.keys|join:'' }} {{ m.values|join:'' }}" << "bca 121"
                                 << "abc 112";
    QTest::newRow("join") << "{{ m|join:',' }}" << "b,c,a" << "a,b,c";
    QTest::newRow("unordered-list") << "{{ m|unordered_list }}"
                                    << "\t<li>b</li>\n\t<li>c</li>\n\t<li>a</li>"
                                    << "\t<li>a</li>\n\t<li>b</li>\n\t<li>c</li>";
    QTest::newRow("json-script")
            << "{{ m|json_script:'i' }}"
            << R"(<script id="i" type="application/json">{"b": 1, "c": 2, "a": 1}</script>)"
            << R"(<script id="i" type="application/json">{"a": 1, "b": 1, "c": 2}</script>)";
    // The r format writes a Python-style dict in the mapping's order.
    QTest::newRow("stringformat-r") << "{{ m|stringformat:'r'|safe }}" << "{'b': 1, 'c': 2, 'a': 1}"
                                    << "{'a': 1, 'b': 1, 'c': 2}";
    // pprint sorts keys, so both columns agree.
    QTest::newRow("pprint-sorts") << "{{ m|pprint|safe }}" << "{'a': 1, 'b': 1, 'c': 2}"
                                  << "{'a': 1, 'b': 1, 'c': 2}";
    // Equal keys keep the order of the items.
    QTest::newRow("dictsort-ties") << "{% for k, v in m.items|dictsort:1 %}{{ k }}{% endfor %}"
                                   << "bac" << "abc";
    // Sorted by value descending: c (2) first, then the ties in their item order, b before a for
    // the OrderedMap, a before b for the hash.
    QTest::newRow("dictsortreversed-ties")
            << "{% for k, v in m.items|dictsortreversed:1 %}{{ k }}{% endfor %}" << "cba" << "cab";
    // Lookups, length, truth and in do not depend on order, so both columns are the same.
    QTest::newRow("lookups-length-truth")
            << "{{ m.a }}{{ m.c }} {{ m|length }}{% if m %} true{% endif %}"
               "{% if 'b' in m %} in{% endif %}{% if 'x' not in m %} not-in{% endif %}"
            << "12 3 true in not-in" << "12 3 true in not-in";
    // A mapping inside a list is written in the same order as on its own.
    QTest::newRow("nested-in-list") << "{{ l|json_script:'j' }}"
                                    << R"(<script id="j" type="application/json">[{"b": 1, "c": 2, "a": 1}]</script>)"
                                    << R"(<script id="j" type="application/json">[{"a": 1, "b": 1, "c": 2}]</script>)";
}

void tst_DefaultTags::mappingOrder()
{
    QFETCH(QString, content);
    QFETCH(QString, ordered);
    QFETCH(QString, hash);

    // Compiled once and rendered once per mapping below.
    const Template t = m_standard.newTemplate(content, QStringLiteral("page"));
    // m is the mapping itself and l a one-item list holding it, for the nested row.
    const auto values = [](const QVariant &mapping) {
        return QVariantHash{{QStringLiteral("m"), mapping},
                            {QStringLiteral("l"), QVariantList{mapping}}};
    };
    const auto render = [&](const QVariant &mapping) {
        Context c(values(mapping));
        return outcome(t, &c);
    };
    // Keys in neither sorted nor reverse order, so an order taken from sorting would show.
    const OrderedMap map{{QStringLiteral("b"), 1}, {QStringLiteral("c"), 2}, {QStringLiteral("a"), 1}};
    const QString rendered = render(QVariant::fromValue(map));
    // Only the OrderedMap rendering is dumped.
    dump(content, values(QVariant::fromValue(map)), true, rendered);
    QCOMPARE(rendered, ordered);

    // The same hash built under several seeds; Qt iterates them differently.
    bool unsorted = false;
    // Seed 0 is the deterministic seed, the others random; each pass builds a new hash after
    // setting the seed so it takes effect.
    for (int seed = 0; seed < 8; ++seed) {
        if (seed == 0)
            QHashSeed::setDeterministicGlobalSeed();
        else
            QHashSeed::resetRandomGlobalSeed();
        const QVariantHash h = map.toHash();
        // Records whether any hash iterated in another order than a, b, c; only then do the
        // comparisons prove the library orders the keys itself.
        unsorted = unsorted || h.keys() != QStringList{"a", "b", "c"};
        QCOMPARE(render(h), hash);
    }
    // Leaves the global seed random for the slots that follow.
    QHashSeed::resetRandomGlobalSeed();
    // If every hash already iterated sorted, the loop proved nothing, so the test fails.
    QVERIFY2(unsorted, "every hash happened to iterate in key order");
}

/*
 * Where the library deliberately differs from Django 3.2, with the three
 * standard libraries; Django's output is in the comment above each row.
 */
void tst_DefaultTags::differences_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("output");

    // "yes": truth is the library's, where a negative number is false.
    QTest::newRow("negative-is-false") << "{% if n %}yes{% else %}no{% endif %}"
                                       << QVariantHash{{"n", -1}} << "no";
    // TypeError: what cannot be iterated has no items, as a missing value.
    QTest::newRow("for-over-number") << "{% for x in n %}{{ x }}{% empty %}none{% endfor %}"
                                     << QVariantHash{{"n", 5}} << "none";
}

void tst_DefaultTags::differences()
{
    QFETCH(QString, content);
    QFETCH(QVariantHash, values);
    QFETCH(QString, output);

    // Rendered in m_standard, with the standard libraries and the context's default escaping.
    Context c(values);
    QCOMPARE(outcome(m_standard.newTemplate(content, QStringLiteral("page")), &c), output);
}

/*
 * Malformed tags. The messages are Django's; the parser adds the line of
 * the tag (from 0) and the template name.
 */
void tst_DefaultTags::compileErrors_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("message");

    // Parser errors end with the tag's line, counted from 0, and the template name.
    QTest::newRow("if-empty") << "{% if %}x{% endif %}" << SyntaxError
                              << "Unexpected end of expression in if tag., line 0, page";
    QTest::newRow("if-dangling-and") << "{% if a and %}x{% endif %}" << SyntaxError
                                     << "Unexpected end of expression in if tag., line 0, page";
    // An operator where an operand is expected is named in the message.
    QTest::newRow("if-leading-operator")
            << "{% if and a %}x{% endif %}" << SyntaxError
            << "Not expecting 'and' in this position in if tag., line 0, page";
    // Two operands with no operator between them: the second is reported as unused.
    QTest::newRow("if-two-operands") << "{% if a b %}x{% endif %}" << SyntaxError
                                     << "Unused 'b' at end of if expression., line 0, page";
    QTest::newRow("if-unused-operator") << "{% if a b == c %}x{% endif %}" << SyntaxError
                                        << "Unused 'b' at end of if expression., line 0, page";
    QTest::newRow("if-not-as-infix") << "{% if a not b %}x{% endif %}" << SyntaxError
                                     << "Not expecting 'not' as infix operator in if tag., line 0, page";
    QTest::newRow("if-trailing-comparison") << "{% if a == %}x{% endif %}" << SyntaxError
                                            << "Unexpected end of expression in if tag., line 0, page";
    // Deeper nesting than any real condition has would recurse too deeply.
    QTest::newRow("if-deepest") << QStringLiteral("{% if %1a %}{% elif a%2 %}{% endif %}")
                                           .arg(QStringLiteral("not ").repeated(255),
                                                QStringLiteral(" or a").repeated(255))
                                << NoError << "";
    // 100000 nots go far past the 256-level limit; 255 in the previous row compile.
    QTest::newRow("if-not-too-deep")
            << QStringLiteral("{% if %1a %}{% endif %}").arg(QStringLiteral("not ").repeated(100000))
            << SyntaxError << "Operators nested more than 256 levels deep in if tag., line 0, page";
    // A long or chain counts toward the same nesting limit as not.
    QTest::newRow("if-or-too-deep")
            << QStringLiteral("{% if a%1 %}{% endif %}").arg(QStringLiteral(" or a").repeated(100000))
            << SyntaxError << "Operators nested more than 256 levels deep in if tag., line 0, page";
    QTest::newRow("elif-malformed") << "{% if a %}{% elif or %}{% endif %}" << SyntaxError
                                    << "Not expecting 'or' in this position in if tag., line 0, page";
    QTest::newRow("if-endif-arguments") << "\n{% if a %}x{% endif b %}" << SyntaxError
                                        << "Malformed template tag at line 1: \"endif b\"";
    QTest::newRow("if-else-arguments") << "{% if a %}x{% else b %}y{% endif %}" << SyntaxError
                                       << "Malformed template tag at line 0: \"else b\"";
    // A second else is an invalid block tag, with endif named as the one expected.
    QTest::newRow("if-else-twice") << "{% if a %}x{% else %}y{% else %}z{% endif %}"
                                   << InvalidBlockTagError
                                   << "Invalid block tag on line 0: 'else', expected 'endif'";
    // An unclosed block lists every tag that could have continued it.
    QTest::newRow("if-unclosed")
            << "{% if a %}x" << UnclosedBlockTagError
            << "Unclosed tag in template page. Expected one of: (elif else endif), line 0, page";
    QTest::newRow("if-unknown-filter") << "{% if a|nosuch %}x{% endif %}" << UnknownFilterError
                                       << "Unknown filter: nosuch, line 0, page";
    QTest::newRow("if-error-in-body") << "{% if a %}\n{% for %}{% endif %}" << SyntaxError
                                      << "'for' statements should have at least four words: for, "
                                         "line 1, page";
    QTest::newRow("for-three-words") << "{% for x y %}{% endfor %}" << SyntaxError
                                     << "'for' statements should have at least four words: for x y, "
                                        "line 0, page";
    QTest::newRow("for-no-in") << "{% for x of y z %}{% endfor %}" << SyntaxError
                               << "'for' statements should use the format 'for x in y': for x of y "
                                  "z, line 0, page";
    QTest::newRow("for-empty-variable") << "{% for x, in y %}{% endfor %}" << SyntaxError
                                        << "'for' tag received an invalid argument: for x, in y, line "
                                           "0, page";
    // Only the spaces around a comma separate names.
    QTest::newRow("for-spaced-variable") << "{% for a b , c in y %}{% endfor %}" << SyntaxError
                                         << "'for' tag received an invalid argument: for a b , c in "
                                            "y, line 0, page";
    // A quoted name is not accepted as a loop variable.
    QTest::newRow("for-quoted-variable") << "{% for 'x' in y %}{% endfor %}" << SyntaxError
                                         << "'for' tag received an invalid argument: for 'x' in y, "
                                            "line 0, page";
    QTest::newRow("for-unclosed")
            << "{% for x in y %}" << UnclosedBlockTagError
            << "Unclosed tag in template page. Expected one of: (empty endfor), line 0, page";
    QTest::newRow("with-nothing") << "{% with %}{% endwith %}" << SyntaxError
                                  << "'with' expected at least one variable assignment, line 0, page";
    QTest::newRow("with-invalid-token") << "{% with a=1 b %}{% endwith %}" << SyntaxError
                                        << "'with' received an invalid token: 'b', line 0, page";
    // Legacy pairs need and between them; c is the first token that breaks the form.
    QTest::newRow("with-legacy-without-and") << "{% with a as b c as d %}{% endwith %}" << SyntaxError
                                             << "'with' received an invalid token: 'c', line 0, page";
    QTest::newRow("with-unclosed") << "{% with a=1 %}" << UnclosedBlockTagError
                                   << "Unclosed tag in template page. Expected one of: (endwith), "
                                      "line 0, page";
    QTest::newRow("autoescape-no-argument")
            << "{% autoescape %}{% endautoescape %}" << SyntaxError
            << "'autoescape' tag requires exactly one argument., line 0, page";
    QTest::newRow("autoescape-bad-argument")
            << "{% autoescape maybe %}{% endautoescape %}" << SyntaxError
            << "'autoescape' argument should be 'on' or 'off', line 0, page";
    QTest::newRow("comment-unclosed") << "{% comment %}x" << UnclosedBlockTagError
                                      << "No closing tag found for endcomment, line 0, page";
    QTest::newRow("cycle-no-argument") << "{% cycle %}" << SyntaxError
                                       << "'cycle' tag requires at least two arguments, line 0, page";
    // A single argument is read as a cycle name, and none was defined.
    QTest::newRow("cycle-no-named-cycles") << "{% cycle x %}" << SyntaxError
                                           << "No named cycles in template. 'x' is not defined, line 0, "
                                              "page";
    QTest::newRow("cycle-unknown-name") << "{% cycle 'a' 'b' as x %}{% cycle y %}" << SyntaxError
                                        << "Named cycle 'y' does not exist, line 0, page";
    // After the name only the word silent may follow.
    QTest::newRow("cycle-not-silent") << "{% cycle 'a' 'b' as x loud %}" << SyntaxError
                                      << "Only 'silent' flag is allowed after cycle's name, not "
                                         "'loud'., line 0, page";
    // A cycle named inside a body serves the rest of the template.
    QTest::newRow("cycle-named-in-body")
            << "{% if a %}{% cycle 'a' 'b' as x %}{% endif %}{% cycle x %}" << NoError << "";
    QTest::newRow("resetcycle-no-cycles") << "{% resetcycle %}" << SyntaxError
                                          << "No cycles in template., line 0, page";
    // A named reset needs a cycle of that name.
    QTest::newRow("resetcycle-unknown") << "{% cycle 'a' 'b' %}{% resetcycle x %}" << SyntaxError
                                        << "Named cycle 'x' does not exist., line 0, page";
    QTest::newRow("resetcycle-two-arguments")
            << "{% resetcycle a b %}" << SyntaxError
            << "'resetcycle' tag accepts at most one argument., line 0, page";
    QTest::newRow("firstof-no-argument") << "{% firstof %}" << SyntaxError
                                         << "'firstof' statement requires at least one argument, "
                                            "line 0, page";
    QTest::newRow("ifequal-one-argument") << "{% ifequal a %}{% endifequal %}" << SyntaxError
                                          << "'ifequal' takes two arguments, line 0, page";
    QTest::newRow("ifnotequal-three-arguments") << "{% ifnotequal a b c %}{% endifnotequal %}"
                                                << SyntaxError
                                                << "'ifnotequal' takes two arguments, line 0, page";
    QTest::newRow("ifequal-unclosed")
            << "{% ifequal a b %}" << UnclosedBlockTagError
            << "Unclosed tag in template page. Expected one of: (else endifequal), line 0, page";
    QTest::newRow("ifchanged-unclosed")
            << "{% ifchanged %}" << UnclosedBlockTagError
            << "Unclosed tag in template page. Expected one of: (else endifchanged), line 0, page";
    // The escape filter is refused in this tag, with a hint to the autoescape tag.
    QTest::newRow("filter-escape") << "{% filter escape %}x{% endfilter %}" << SyntaxError
                                   << "\"filter escape\" is not permitted.  Use the \"autoescape\" tag "
                                      "instead., line 0, page";
    QTest::newRow("filter-safe") << "{% filter upper|safe %}x{% endfilter %}" << UnknownFilterError
                                 << "Unknown filter: safe, line 0, page";
    QTest::newRow("filter-nothing") << "{% filter %}x{% endfilter %}" << SyntaxError
                                    << "'filter' tag requires at least one filter, line 0, page";
    QTest::newRow("filter-unknown") << "{% filter nosuch %}x{% endfilter %}" << UnknownFilterError
                                    << "Unknown filter: nosuch, line 0, page";
    QTest::newRow("regroup-too-few") << "{% regroup a by b %}" << SyntaxError
                                     << "'regroup' tag takes five arguments, line 0, page";
    QTest::newRow("regroup-no-by") << "{% regroup a with b as c %}" << SyntaxError
                                   << "second argument to 'regroup' tag must be 'by', line 0, page";
    QTest::newRow("regroup-no-as") << "{% regroup a by b to c %}" << SyntaxError
                                   << "next-to-last argument to 'regroup' tag must be 'as', line 0, "
                                      "page";
    QTest::newRow("spaceless-unclosed") << "{% spaceless %}" << UnclosedBlockTagError
                                        << "Unclosed tag in template page. Expected one of: "
                                           "(endspaceless), line 0, page";
    QTest::newRow("templatetag-no-argument") << "{% templatetag %}" << SyntaxError
                                             << "'templatetag' statement takes one argument, line 0, "
                                                "page";
    QTest::newRow("templatetag-unknown")
            << "{% templatetag foo %}" << SyntaxError
            << "Invalid templatetag argument: 'foo'. Must be one of: ['openblock', 'closeblock', "
               "'openvariable', 'closevariable', 'openbrace', 'closebrace', 'opencomment', "
               "'closecomment'], line 0, page";
    // endverbatim other does not close an unnamed verbatim, so none closes.
    QTest::newRow("verbatim-unclosed") << "{% verbatim %}x{% endverbatim other %}"
                                       << UnclosedBlockTagError
                                       << "No closing tag found for endverbatim, line 0, page";
    QTest::newRow("widthratio-too-few") << "{% widthratio a b %}" << SyntaxError
                                        << "widthratio takes at least three arguments, line 0, page";
    QTest::newRow("widthratio-no-as") << "{% widthratio a b c to d %}" << SyntaxError
                                      << "Invalid syntax in widthratio tag. Expecting 'as' keyword, "
                                         "line 0, page";
    QTest::newRow("lorem-bad-format") << "{% lorem 1 2 %}" << SyntaxError
                                      << "Incorrect format for 'lorem' tag, line 0, page";
    QTest::newRow("now-no-argument") << "{% now %}" << SyntaxError
                                     << "'now' statement takes one argument, line 0, page";
    // A now with as must be followed by a name; "to v" fails with the one-argument message.
    QTest::newRow("now-bad-as") << "{% now 'Y' to v %}" << SyntaxError
                                << "'now' statement takes one argument, line 0, page";
    // A load of an unknown library fails the compile.
    QTest::newRow("load-missing-library") << "{% load nosuch %}" << SyntaxError
                                          << "Plugin library 'nosuch' not found., line 0, page";
}

void tst_DefaultTags::compileErrors()
{
    QFETCH(QString, content);
    QFETCH(Error, error);
    QFETCH(QString, message);

    // ignoreMessage also fails the slot when no matching warning appears, so only error rows
    // expect one; "." matches any message.
    if (error != NoError)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    // Compiled in m_engine, so the test library's filters are known to these templates.
    const Template t = m_engine.newTemplate(content, QStringLiteral("page"));
    // The message is compared before the error code, so a mismatch shows the text first.
    QCOMPARE(t->errorString(), message);
    QCOMPARE(t->error(), error);
}

// Failures that only the values can reveal stop the render with an error.
void tst_DefaultTags::renderErrors_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("message");

    // An item of three values cannot fill two names.
    QTest::newRow("unpack-too-many") << "{% for a, b in l %}{{ a }}{% endfor %}"
                                     << QVariantHash{{"l", QVariantList{QVariant(QVariantList{1, 2, 3})}}}
                                     << "Need 2 values to unpack in for loop; got 3.";
    // A scalar counts as one value, which cannot fill two names.
    QTest::newRow("unpack-scalar") << "{% for a, b in l %}{{ a }}{% endfor %}"
                                   << QVariantHash{{"l", QVariantList{1}}}
                                   << "Need 2 values to unpack in for loop; got 1.";
    // An invalid QVariant item also counts as one value.
    QTest::newRow("unpack-missing") << "{% for a, b in l %}{{ a }}{% endfor %}"
                                    << QVariantHash{{"l", QVariantList{QVariant()}}}
                                    << "Need 2 values to unpack in for loop; got 1.";
    // A width that is not a number stops the render, where the same value in the first place only
    // writes nothing.
    QTest::newRow("widthratio-bad-width") << "{% widthratio 1 2 w %}" << QVariantHash{{"w", "x"}}
                                          << "widthratio final argument must be a number";
    QTest::newRow("widthratio-missing-width") << "{% widthratio 1 2 w %}" << QVariantHash{}
                                              << "widthratio final argument must be a number";
}

void tst_DefaultTags::renderErrors()
{
    QFETCH(QString, content);
    QFETCH(QVariantHash, values);
    QFETCH(QString, message);

    // Each render failure logs a warning; the pattern matches any text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const Template t = m_engine.newTemplate(content, QStringLiteral("page"));
    // The templates compile cleanly; the failure shows only with the values.
    QCOMPARE(t->error(), NoError);
    Context c(values);
    // A failed render writes nothing, and its error is reported as a SyntaxError.
    QCOMPARE(t->render(&c), QString());
    QCOMPARE(t->error(), SyntaxError);
    QCOMPARE(t->errorString(), message);
}

/*
 * An engine's output limit stops a render that writes more, wherever the
 * text comes from: also bodies that tags capture before writing them, and
 * large pieces that are checked before they are built. Captured text
 * counts once.
 */
void tst_DefaultTags::outputLimit_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("fits");

    // 1001 characters of plain text go one over the limit set below; 1000 fit, so the limit is
    // inclusive.
    QTest::newRow("text") << QString(1001, QLatin1Char('x')) << false;
    QTest::newRow("exactly") << QString(1000, QLatin1Char('x')) << true;
    // 100 × 100 writes of a 300-character s are far beyond 1000 characters.
    QTest::newRow("loop") << "{% for i in l %}{% for j in l %}{{ s }}{% endfor %}{% endfor %}"
                          << false;
    // Huge lorem counts are rejected before the text would be built.
    QTest::newRow("lorem") << "{% lorem 99999999 %}" << false;
    QTest::newRow("lorem-words") << "{% lorem 99999999 w %}" << false;
    // Thirty paragraphs captured by spaceless exceed the limit before anything is written.
    QTest::newRow("spaceless") << "{% spaceless %}{% lorem 30 %}{% endspaceless %}" << false;
    QTest::newRow("filter") << "{% filter upper %}{% lorem 30 %}{% endfilter %}" << false;
    // The body holds 2 × 300 = 600 characters; written after capture it still fits, while counting
    // it twice would reach 1200.
    QTest::newRow("capture-counted-once") << "{% filter upper %}{{ s }}{{ s }}{% endfilter %}"
                                          << true;
    // A width of 2000000000 is rejected before the padded string is built.
    QTest::newRow("center") << "{{ s|center:2000000000 }}" << false;
    // The padded value is never written, yet building it already exceeds the limit.
    QTest::newRow("center-in-with") << "{% with c=s|center:2000000000 %}{% endwith %}" << false;
    // Each '<' becomes "&lt;", so the escaped size is what counts: 100 characters grow to 400 per
    // item.
    QTest::newRow("escaped") << "{% for i in l %}{{ lt }}{% endfor %}" << false;
    // Values count as output would, also when they are never written.
    QTest::newRow("value-doubled") << "{% with a=s|add:s %}{% with a=a|add:a %}{% endwith %}"
                                      "{% endwith %}"
                                   << false;
    // A value of exactly 1000 characters is within the limit.
    QTest::newRow("value-exactly") << "{% with a=s|ljust:1000 %}{% endwith %}" << true;
    // Ten adds make 11 copies of the 100-item list, 1100 items, which exceed the limit; the next
    // row with nine adds, 1000 items, fits.
    QTest::newRow("list-grown") << "{% with a=l|add:l|add:l|add:l|add:l|add:l|add:l|add:l|add:l"
                                   "|add:l|add:l %}{% endwith %}"
                                << false;
    QTest::newRow("list-exactly") << "{% with a=l|add:l|add:l|add:l|add:l|add:l|add:l|add:l"
                                     "|add:l|add:l %}{% endwith %}"
                                  << true;
    // Joining 100 items with the 300-character s makes a value far over 1000 characters.
    QTest::newRow("join") << "{% with j=l|join:s %}{% endwith %}" << false;
    // make_list over 2000 characters builds a 2000-item list.
    QTest::newRow("make_list") << "{% with m=long|make_list %}{% endwith %}" << false;
    // upper builds a new 2000-character value, which counts even though it is never written.
    QTest::newRow("copied-long-value") << "{% with a=long|upper %}{% endwith %}" << false;
    // Reading the length of a long value builds nothing large; only "2000" is written.
    QTest::newRow("length-of-long-value") << "{{ long|length }}" << true;
}

void tst_DefaultTags::outputLimit()
{
    QFETCH(QString, content);
    QFETCH(bool, fits);

    // A local engine with only the tag and filter libraries, so the limit set here cannot reach
    // other slots.
    Engine engine;
    configure(engine, {QStringLiteral("torvo_defaulttags"), QStringLiteral("torvo_defaultfilters")});
    // A new engine reports a limit of 0 before one is set.
    QCOMPARE(engine.outputLimit(), 0);
    engine.setOutputLimit(1000);
    QCOMPARE(engine.outputLimit(), 1000);
    const Template t = engine.newTemplate(content, QStringLiteral("page"));
    QCOMPARE(t->error(), NoError);
    // 100 items of 1, used as a loop and as an operand of add and join.
    const QVariantList list(100, 1);
    Context c({{QStringLiteral("s"), QString(300, QLatin1Char('s'))},
               {QStringLiteral("l"), list},
               {QStringLiteral("lt"), QString(100, QLatin1Char('<'))},
               {QStringLiteral("long"), QString(2000, QLatin1Char('x'))}});
    // Only rows that exceed expect the warning; expecting it on a fitting row would fail that row.
    if (!fits)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Output limit of 1000 characters")));
    const QString output = t->render(&c);
    // Even a stopped render returns no more than the limit.
    QVERIFY(output.size() <= 1000);
    QCOMPARE(t->error(), fits ? NoError : OutputLimitError);
    if (!fits)
        QCOMPARE(t->errorString(), QStringLiteral("Output limit of 1000 characters exceeded"));
}

// Cycle positions and ifchanged memories start afresh with every render.
void tst_DefaultTags::stateLastsOneRender()
{
    const Template t = m_engine.newTemplate(
            QStringLiteral("{% for x in l %}{% cycle 'a' 'b' 'c' %}{% endfor %}"
                           "{% ifchanged %}same{% endifchanged %}"),
            QStringLiteral("page"));
    Context c(QVariantHash{{QStringLiteral("l"), QVariantList{1, 2}}});
    // The cycle starts at 'a' and ifchanged writes its body again on the second render, so both
    // renders match.
    QCOMPARE(t->render(&c), QStringLiteral("absame"));
    QCOMPARE(t->render(&c), QStringLiteral("absame"));

    // Two templates never share a node's state, even rendered in turn.
    const Template other = m_engine.newTemplate(QStringLiteral("{% cycle 'x' 'y' as n %}{% cycle n %}"),
                                                QStringLiteral("other"));
    // Rendering another template with the same context in between leaves t's next render
    // unchanged.
    QCOMPARE(other->render(&c), QStringLiteral("xy"));
    QCOMPARE(t->render(&c), QStringLiteral("absame"));
}

// A render that fails inside tags leaves the context's scopes and
// auto-escaping as they were.
void tst_DefaultTags::failedRenderRestoresContext()
{
    // The for tag fails on the scalar item and logs a warning mentioning unpack.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unpack")));
    const Template t = m_engine.newTemplate(
            QStringLiteral("{% with x='inner' %}{% autoescape off %}{% filter upper %}"
                           "{% for a, b in l %}{% endfor %}{% endfilter %}{% endautoescape %}"
                           "{% endwith %}"),
            QStringLiteral("page"));
    // l holds a scalar, so the unpacking loop fails inside the with, autoescape and filter tags.
    Context c(QVariantHash{{QStringLiteral("x"), QStringLiteral("outer")},
                           {QStringLiteral("l"), QVariantList{1}}});
    QCOMPARE(t->render(&c), QString());
    QCOMPARE(t->error(), SyntaxError);
    // Escaping is on again though the failure happened inside autoescape off.
    QVERIFY(c.autoEscape());
    // The scope the context returns at index 1 is empty, so no variable the tags set is left
    // behind.
    QCOMPARE(c.stackHash(1), QVariantHash());
    // x reads "outer" again, as a SafeString, after the with that set "inner" failed.
    QCOMPARE(c.lookup(QStringLiteral("x")).value<SafeString>().nested(), QStringLiteral("outer"));
}

void tst_DefaultTags::loopsKeepWhatTheyRead_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");

    // The cycle replaces items while the loop reads it; the loop still goes 1, 2, 3, and
    // afterwards items holds the cycle's last value "a".
    QTest::newRow("a named cycle replaces the list looped over")
            << "{% for x in items %}{% cycle 'a' 'b' as items %}{{ x }}{% endfor %}|{{ items }}"
            << "a1b2a3|a";
    // users is replaced inside the inner loop, yet the tags read from Ann and Bob are still
    // written: a, b, c.
    QTest::newRow("a named cycle replaces the list a part of an item came from")
            << "{% for u in users %}{% for t in u.tags %}{% cycle 'x' 'y' as users %}{{ t }}"
               "{% endfor %}{% endfor %}"
            << "xaybxc";
    // with hides items under the same name; each pass writes the current item.
    QTest::newRow("with shadows the looped name")
            << "{% for x in items %}{% with items=x %}{{ items }}{% endwith %}{% endfor %}"
            << "123";
    // rows is replaced in the innermost loop while both loops still read the table: "p1q2;p3;".
    QTest::newRow("a named cycle replaces a list that with stored")
            << "{% with rows=table %}{% for r in rows %}{% for c in r %}"
               "{% cycle 'p' 'q' as rows %}{{ c }}{% endfor %};{% endfor %}{% endwith %}"
            << "p1q2;p3;";
    // c is the outer item and d an inner row: x=1 writes 12 and 11, x=2 writes 22 and 21, x=3
    // writes 32 and 31.
    QTest::newRow("scopes pushed deeper than a few")
            << "{% with l=items %}{% for x in l %}{% with a=x %}{% with b=a %}{% with c=b %}"
               "{% for y in table %}{% with d=y %}{{ c }}{{ d|length }}{% endwith %}{% endfor %}"
               "{% endwith %}{% endwith %}{% endwith %}{% endfor %}{% endwith %}"
            << "121122213231";
    // Filters read parts of the bound item: Ann's name upper-cased and her tags joined.
    QTest::newRow("filters read parts of bound items")
            << "{% for u in users %}{{ u.name|upper }}{{ u.tags|join:',' }}{% endfor %}"
            << "ANNa,bBOBc";
}

/*
 * Loops read their lists where the context keeps them; tags in their body
 * replace or shadow the names those lists came from. The context is the
 * only owner of its variables here, so a list read in place that went with
 * the value replacing it would be read after it was freed.
 */
void tst_DefaultTags::loopsKeepWhatTheyRead()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);

    // Compiled in m_standard; a compile failure fails the row before rendering.
    const Template t = m_standard.newTemplate(content, QStringLiteral("page"));
    QCOMPARE(t->error(), NoError);
    // A lambda so every call builds new lists for the context to hold alone.
    const auto variables = [] {
        return QVariantHash{
                {QStringLiteral("items"), QVariantList{1, 2, 3}},
                {QStringLiteral("table"), QVariantList{QVariantList{1, 2}, QVariantList{3}}},
                {QStringLiteral("users"),
                 QVariantList{QVariantHash{{QStringLiteral("name"), QStringLiteral("Ann")},
                                           {QStringLiteral("tags"),
                                            QVariantList{QStringLiteral("a"),
                                                         QStringLiteral("b")}}},
                              QVariantHash{{QStringLiteral("name"), QStringLiteral("Bob")},
                                           {QStringLiteral("tags"),
                                            QVariantList{QStringLiteral("c")}}}}}};
    };
    Context c(variables());
    QCOMPARE(t->render(&c), expected);
    QCOMPARE(t->error(), NoError);
}

void tst_DefaultTags::loadOpensLibrary()
{
    Engine engine;
    // Only this library is loaded by default, so the test library's tags need a load tag.
    configure(engine, {QStringLiteral("torvo_defaulttags")});
    Context c;

    // Without a load, wrap is an invalid block tag and a warning names it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("'wrap'")));
    const Template loaded = engine.newTemplate(
            QStringLiteral("{% wrap %}{% endwrap %}"), QStringLiteral("page"));
    QCOMPARE(loaded->error(), InvalidBlockTagError);

    // Three forms: the whole library, two libraries at once, and chosen names from one library.
    for (const QString &load : {QStringLiteral("{% load torvo_testtags %}"),
                                QStringLiteral("{% load torvo_othertags torvo_testtags %}"),
                                QStringLiteral("{% load wrap upper from torvo_testtags %}")}) {
        const Template t = engine.newTemplate(load + QStringLiteral("{% wrap %}{{ 'a'|upper }}{% endwrap %}"),
                                              QStringLiteral("page"));
        // Each form makes both the wrap tag and the upper filter available; wrap puts the body in
        // brackets.
        QCOMPARE(t->render(&c), QStringLiteral("[A]"));
    }
}

/*
 * The current date in Django's format characters and named formats, as
 * Django 3.2 writes them: raw, or escaped once stored and written as a
 * variable. The date is read before and after, in case midnight passes.
 */
void tst_DefaultTags::now()
{
    // Builds the expected text for one date, so it can be checked against the dates before and
    // after.
    const auto expected = [](const QDate &d) {
        const int day = d.day();
        // Days 10 to 19 take "th"; otherwise the last digit picks "st", "nd" or "rd", and the rest
        // "th": 21 gives "st", 12 gives "th".
        const QString suffix = day / 10 == 1 ? QStringLiteral("th")
                : day % 10 == 1             ? QStringLiteral("st")
                : day % 10 == 2             ? QStringLiteral("nd")
                : day % 10 == 3             ? QStringLiteral("rd")
                                            : QStringLiteral("th");
        // %6 appears twice and is filled with the year both times: once raw, once escaped after
        // being stored as v.
        return QStringLiteral("%1|%2%3 of %4|%5|<%6>|[&lt;%6&gt;]")
                .arg(d.toString(QStringLiteral("yyyy-MM-dd")))
                .arg(day)
                .arg(suffix, QLocale::c().monthName(d.month()),
                     d.toString(QStringLiteral("MM/dd/yyyy")))
                .arg(d.year());
    };
    // Read before and after the render so a render across midnight matches one of the two.
    const QDate before = QDate::currentDate();
    const QString output = renderTemplate(
            QStringLiteral("{% now \"Y-m-d\" %}|{% now 'jS \\o\\f F' %}|{% now \"SHORT_DATE_FORMAT\" %}|"
                           "{% now \"<Y>\" %}|{% now \"<Y>\" as v %}[{{ v }}]"),
            {});
    const QDate after = QDate::currentDate();
    QVERIFY2(output == expected(before) || output == expected(after), qPrintable(output));

    // Stripping the quotes leaves «now Y» without a format: DATE_FORMAT.
    QCOMPARE(renderTemplate(QStringLiteral("{% now Y %}"), {}),
             renderTemplate(QStringLiteral("{% now \"DATE_FORMAT\" %}"), {}));

    // The names are the context's locale's.
    const QLocale german(QStringLiteral("de_DE"));
    // The day and month names come from the context's localizer, not from the engine.
    const Template t = m_engine.newTemplate(QStringLiteral("{% now \"l F\" %}"),
                                            QStringLiteral("page"));
    Context c;
    // The localizer is set on the context for this one render.
    c.setLocalizer(QSharedPointer<QtLocalizer>::create(german));
    const auto names = [&german](const QDate &d) {
        return german.dayName(d.dayOfWeek()) + QLatin1Char(' ')
                + german.standaloneMonthName(d.month());
    };
    // Again read before and after, in case the date changes during the render.
    const QDate start = QDate::currentDate();
    const QString localized = t->render(&c);
    QVERIFY2(localized == names(start) || localized == names(QDate::currentDate()),
             qPrintable(localized));
}

// Inside verbatim nothing is a tag, so only the closing tag is trimmed.
void tst_DefaultTags::verbatimSmartTrim()
{
    Engine engine;
    configure(engine, {QStringLiteral("torvo_defaulttags")});
    // Smart trim removes the lines that hold only a tag.
    engine.setSmartTrimEnabled(true);
    const Template t = engine.newTemplate(
            QStringLiteral("a\n{% verbatim %}\n  {{ x }}\n{# c #}\n{% endverbatim %}\nb"),
            QStringLiteral("page"));
    Context c;
    // The lines holding only the verbatim tags vanish with their newlines; the {# c #} line inside
    // stays.
    QCOMPARE(t->render(&c), QStringLiteral("a\n  {{ x }}\n{# c #}\nb"));
}

// Tokens a parser was given without their text are put together again.
void tst_DefaultTags::verbatimWithoutText()
{
    // Builds a token with only a type and content, as a parser can be given them.
    const auto token = [](int type, const char *content) {
        Token t;
        t.type = type;
        t.content = QLatin1String(content);
        return t;
    };
    // The template gives the parser m_engine's libraries.
    TemplateImpl t(&m_engine);
    // The verbatim body comes from a variable, a text and a block token, which it writes again
    // with their delimiters.
    Parser parser({token(TextToken, ""), token(BlockToken, "verbatim"),
                   token(VariableToken, "x"), token(TextToken, " "), token(BlockToken, "if a"),
                   token(BlockToken, "endverbatim")},
                  &t);
    // The parser runs over the given tokens, with no source text to copy from.
    const NodeList nodes = parser.parse(&t);
    QString output;
    // The stream writes into output, compared below.
    OutputStream stream(&output);
    Context c;
    // The empty leading text token writes nothing, so only the rebuilt verbatim text remains.
    nodes.render(&stream, &c);
    QCOMPARE(output, QStringLiteral("{{ x }} {% if a %}"));
}

// The random forms of lorem: how many words and paragraphs, and their shape.
void tst_DefaultTags::randomLorem()
{
    const QRegularExpression space(QStringLiteral("\\s+"));

    // random picks three distinct words; the set of them must hold three.
    const QStringList random = renderTemplate(QStringLiteral("{% lorem 3 w random %}"), {}).split(space);
    QCOMPARE(random.size(), 3);
    QCOMPARE(QSet<QString>(random.cbegin(), random.cend()).size(), 3);

    // 25 words start with the 19 common words, so index 18 is "aliqua".
    const QStringList words = renderTemplate(QStringLiteral("{% lorem 25 w %}"), {}).split(space);
    QCOMPARE(words.size(), 25);
    QCOMPARE(words.at(18), QStringLiteral("aliqua"));

    const QString paragraphs = renderTemplate(QStringLiteral("{% lorem 3 p %}"), {});
    // Paragraphs are separated by a blank line.
    const QStringList parts = paragraphs.split(QStringLiteral("\n\n"));
    QCOMPARE(parts.size(), 3);
    // The first paragraph starts with the common text, in <p> tags.
    QVERIFY(parts.at(0).startsWith(QStringLiteral("<p>Lorem ipsum dolor sit amet")));
    // Other paragraphs are sentences of capitalised words ending in a full stop or question mark.
    const QRegularExpression paragraph(QStringLiteral("^<p>[A-Z][a-z ,]+[.?]( [A-Z][a-z ,]+[.?])*</p>$"));
    QVERIFY2(paragraph.match(parts.at(1)).hasMatch(), qPrintable(parts.at(1)));

    // b gives plain paragraphs; with random even the first need not start with the common text.
    const QStringList plain = renderTemplate(QStringLiteral("{% lorem 2 b random %}"), {})
                                      .split(QStringLiteral("\n\n"));
    QCOMPARE(plain.size(), 2);
    QVERIFY(!plain.at(0).startsWith(QStringLiteral("Lorem")));

    // Counts are cut to 10000, whatever a template asks for.
    QCOMPARE(renderTemplate(QStringLiteral("{% lorem 2000000000 w %}"), {}).split(space).size(),
             10000);
}

// Every call hands out new factories, which the caller owns and deletes.
void tst_DefaultTags::factoriesAreNewOnEveryCall()
{
    // The engine loads the library, so its factories can be asked for directly.
    TagLibraryInterface *library = m_engine.loadLibrary(QStringLiteral("torvo_defaulttags"));
    const auto first = library->nodeFactories();
    const auto second = library->nodeFactories();
    // The 20 tags the library must provide.
    const QStringList tags{"autoescape", "comment", "cycle", "filter", "firstof", "for",
                           "if", "ifchanged", "ifequal", "ifnotequal", "load", "lorem",
                           "now", "regroup", "resetcycle", "spaceless", "templatetag", "verbatim",
                           "widthratio", "with"};
    for (const QString &tag : tags) {
        QVERIFY2(first.value(tag), qPrintable(tag));
        // Each call makes new factory objects, so the two maps never share one.
        QVERIFY(first.value(tag) != second.value(tag));
    }
    // The caller owns the factories; both maps are deleted.
    qDeleteAll(first);
    qDeleteAll(second);
    // This library provides tags only.
    QVERIFY(library->filters().isEmpty());
}

// The engine's default libraries together: the loader tags and the filters
// see the scopes and the forloop record that these tags make.
void tst_DefaultTags::withTheOtherStandardLibraries()
{
    Engine engine;
    // Only the plugin path is set, so the engine keeps its own default libraries.
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    const auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
    loader->setTemplate(QStringLiteral("base"), QStringLiteral("<ul>{% block items %}{% endblock %}</ul>"));
    // The included row reads forloop from the loop of the page that includes it.
    loader->setTemplate(QStringLiteral("row"),
                        QStringLiteral("{{ item|upper }}{% if forloop.last %}!{% endif %}"));
    // The page extends base and fills its block with a loop of cycles and includes.
    loader->setTemplate(QStringLiteral("page"),
                        QStringLiteral("{% extends 'base' %}{% block items %}{% for item in items %}"
                                       "<li class=\"{% cycle 'odd' 'even' %}\">{% include 'row' %}"
                                       "</li>{% endfor %}{% endblock %}"));
    engine.addTemplateLoader(loader);

    const Template t = engine.loadByName(QStringLiteral("page"));
    QCOMPARE(t->errorString(), QString());
    Context c(QVariantHash{{QStringLiteral("items"), QVariantList{"a", "<b>"}}});
    // Items alternate odd and even, are upper-cased, escaped, and only the last gets "!".
    QCOMPARE(t->render(&c),
             QStringLiteral("<ul><li class=\"odd\">A</li><li class=\"even\">&lt;B&gt;!</li></ul>"));
}

/*
 * With a localizer that can switch (a QtLocalizer, here for Qt's C locale),
 * {% language %} gives its body the language's names and numbers, as
 * Django's English default does outside it.
 */
void tst_DefaultTags::languageSwitchesFormats_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("output");

    // Month names switch to German only inside the language block: "May|Mai|May".
    QTest::newRow("language-switches-month-names")
            << "{% load i18n %}{{ d|date:'F' }}|{% language 'de' %}{{ d|date:'F' }}{% endlanguage %}|{{ d|date:'F' }}"
            << QVariantHash{{"d", QDate(2020, 5, 3)}} << "May|Mai|May";
    // Grouping and decimal marks also switch: 100,000.00 outside, 100.000,00 inside.
    QTest::newRow("language-switches-floatformat")
            << "{% load i18n %}{{ f|floatformat:'2g' }}|{% language 'de' %}{{ f|floatformat:'2g' }}{% endlanguage %}"
            << QVariantHash{{"f", 100000.0}} << "100,000.00|100.000,00";
}

void tst_DefaultTags::languageSwitchesFormats()
{
    QFETCH(QString, content);
    QFETCH(QVariantHash, values);
    QFETCH(QString, output);

    Context c(values);
    // A QtLocalizer for the C locale can switch languages for the block.
    c.setLocalizer(QSharedPointer<QtLocalizer>::create(QLocale::c()));
    const QString rendered
            = outcome(m_standard.newTemplate(content, QStringLiteral("page")), &c);
    dump(content, values, true, rendered);
    QCOMPARE(rendered, output);
}

// block.super renders the parent's block where it is asked for: a loop
// whose body is only that variable still shows the parent its forloop.
void tst_DefaultTags::loopRecordThroughBlockSuper()
{
    Engine engine;
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    const auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
    // The base block writes the counter of whatever loop is around it.
    loader->setTemplate(QStringLiteral("base"),
                        QStringLiteral("<{% block b %}[{{ forloop.counter }}]{% endblock %}>"));
    // The child loops twice and writes the base block each time through block.super.
    loader->setTemplate(QStringLiteral("page"),
                        QStringLiteral("{% extends 'base' %}{% block b %}{% for x in l %}"
                                       "{{ block.super }}{% endfor %}{% endblock %}"));
    engine.addTemplateLoader(loader);

    const Template t = engine.loadByName(QStringLiteral("page"));
    QCOMPARE(t->errorString(), QString());
    Context c(QVariantHash{{QStringLiteral("l"), QVariantList{1, 2}}});
    // The base block sees the child's loop record: "[1][2]".
    QCOMPARE(t->render(&c), QStringLiteral("<[1][2]>"));
}

// Generates the main function that runs every slot of this class.
QTEST_MAIN(tst_DefaultTags)
#include "tst_defaulttags.moc"
