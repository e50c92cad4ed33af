// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/qtlocalizer.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/template.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtTest/QtTest>

#include <tuple>

#include "djangocases.h"

using namespace Torvo;

/*
 * The standard filters of the "torvo_defaultfilters" plugin, found by an
 * engine in the build tree's plugin path.
 *
 * Each row is an output expression ("value|filter:argument|..."), rendered
 * as the template {{ expression }} against one fixed context, with
 * auto-escaping on and off.
 *
 * The expected texts are Django 3.2's output for the same expressions and
 * values, except where a row says otherwise: booleans print in their Qt
 * form (true, false), None (a null value) prints as nothing, and
 * the library escapes an apostrophe as &#39; where Django writes &#x27;.
 * Setting TORVO_DJANGO_CASES to a file name makes the test write its
 * context and rows there as JSON, for scripts/compare_with_django.py.
 */

class Person : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int age MEMBER m_age)
public:
    // Takes a parent so the object is deleted with it; initTestCase passes the people object,
    // which is itself a child of the test object. The MEMBER properties let property("name") and
    // property("age") read the fields without getters, and dictsortObjects relies on that.
    Person(const QString &name, int age, QObject *parent)
        : QObject(parent)
        , m_name(name)
        , m_age(age)
    { }

private:
    // Exposed as the "name" property; dictsortObjects sorts by it and reads it back to check the
    // order.
    QString m_name;
    // Exposed as the "age" property; dictsortObjects sorts by it in reverse.
    int m_age;
};

namespace {

// Wraps the text as a SafeString marked IsSafe, so the output and the escaping filters treat it as
// already escaped; the safe_s, safe_lines, safelist and safe_url context entries and the dictsort
// arguments in dictsortObjects are built this way.
QVariant safeString(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::IsSafe));
}

// Builds one record with keys "n" and "a". QVariantMap keeps its keys sorted, so pprint prints 'a'
// before 'n', as the dictsort rows expect.
QVariantMap record(const QString &name, int age)
{
    return {{QStringLiteral("n"), name}, {QStringLiteral("a"), age}};
}

// Escapes by bracketing, to show which stream the filters escape through.
class BracketStream : public OutputStream
{
public:
    // In escapingThroughDerivedStream the QTextStream given here is a local that outlives this
    // stream.
    explicit BracketStream(QTextStream *stream)
        : OutputStream(stream)
    { }
    using OutputStream::escape;
    // Wraps the input in square brackets and leaves every character as it is, so the expected
    // texts show exactly which pieces went through escape; for example "s|escape" gives
    // "[<b>Hello</b> & 'world']", one piece for the whole value.
    QString escape(const QString &input) const override
    {
        return QLatin1Char('[') + input + QLatin1Char(']');
    }
};


} // namespace

// QtTest runs the private slots in declaration order, calling each xxx_data slot to fill the rows
// for the slot of the same name. strings, html, lists, numbers, dates and logic differ only in
// their data and share check(), which renders every row twice.
class tst_DefaultFilters : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; if it fails, QtTest runs none of the others.
    void initTestCase();
    // Runs before each test function.
    void init();
    // Checks the set of filter names and that the library hands out new filter objects on each
    // call.
    void library();
    // Builds two compile-only rows per filter, one without and one with an argument.
    void arguments_data();
    void arguments();
    void strings_data();
    // The table slots from here to logic() only call check(); their rows come from the matching
    // _data slot.
    void strings() { check(); }
    void html_data();
    void html() { check(); }
    void lists_data();
    void lists() { check(); }
    void numbers_data();
    void numbers() { check(); }
    void dates_data();
    void dates() { check(); }
    void logic_data();
    void logic() { check(); }
    // Rows pairing an expression with the text it gives when resolved into a BracketStream.
    void escapingThroughDerivedStream_data();
    void escapingThroughDerivedStream();
    // Calls dictsort and dictsortreversed directly on a list of QObjects.
    void dictsortObjects();
    void longTexts();
    void deepList();
    // Rows naming the expressions that must fail on deeply nested values.
    void valuesNestedTooDeeply_data();
    void valuesNestedTooDeeply();
    void random();
    void timesinceNow();
    void localizedNames_data();
    void localizedNames();

private:
    // Renders the current row with escaping on and off and compares both texts.
    void check();
    // Compiles "{{ expression }}" with m_engine and renders it against m_context.
    QString render(const QString &expression, bool autoescape);
    // Adds the three string columns that ROW fills.
    void addColumns();

    // One engine for all tests, set up once in initTestCase; every template the tests compile
    // comes from it.
    Engine m_engine;
    // Set by initTestCase; library() calls filters() and nodeFactories() on it again.
    TagLibraryInterface *m_library = nullptr;
    // Owns, through QSharedPointer, the filter objects from the first filters() call, keyed by
    // filter name; they are deleted with the test object.
    QHash<QString, QSharedPointer<Filter>> m_filters;
    // The values every template test renders against. longTexts, deepList and timesinceNow insert
    // more entries, and nothing removes them, so they stay for the tests that follow.
    QVariantHash m_context;
    // Open only when TORVO_DJANGO_CASES names a file; check, arguments and localizedNames then
    // write one JSON line per row to it.
    QFile m_dump;
};

void tst_DefaultFilters::initTestCase()
{
    // Only this library: the other default libraries may not be built.
    m_engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    // Removes every default library, so that templates from m_engine get their filters only from
    // the library added next.
    for (const QString &name : m_engine.defaultLibraries())
        m_engine.removeDefaultLibrary(name);
    // Adding torvo_defaultfilters as the sole default library gives every template compiled by
    // m_engine its filters.
    m_engine.addDefaultLibrary(QStringLiteral("torvo_defaultfilters"));
    // loadLibrary gives the library interface; the QVERIFY stops initTestCase if it is null, and
    // QtTest then skips every other test.
    m_library = m_engine.loadLibrary(QStringLiteral("torvo_defaultfilters"));
    QVERIFY(m_library);
    // filters() hands out Filter pointers; wrapping each in a QSharedPointer makes m_filters their
    // owner, and library() checks that a second call gives different objects.
    const QHash<QString, Filter *> filters = m_library->filters();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        m_filters.insert(it.key(), QSharedPointer<Filter>(it.value()));
    // Parent for the Person objects, owned by the test object; the context holds only raw QObject
    // pointers to them.
    auto *people = new QObject(this);
    // Values picked for edge cases: s mixes markup, an ampersand and apostrophes; empty is a null
    // QString; big exceeds a 32-bit int; huge is 2 to the 60th; east is offset 5400 seconds, i.e.
    // +01:30; sum is 0.1 + 0.2, which as a double is 0.30000000000000004; spaced mixes Unicode
    // whitespace with an ellipsis word.
    m_context = {
            {QStringLiteral("s"), QStringLiteral("<b>Hello</b> & 'world'")},
            {QStringLiteral("safe_s"), safeString(QStringLiteral("<b>Hello</b> & co"))},
            {QStringLiteral("words"), QStringLiteral("Joel is a slug, isn't he?")},
            {QStringLiteral("lines"), QStringLiteral("one <1>\ntwo\r\n\r\nthree")},
            {QStringLiteral("safe_lines"), safeString(QStringLiteral("<i>one</i>\ntwo"))},
            {QStringLiteral("accented"),
             QStringLiteral(" Jack & Jill: Caf\u00e9 -- na\u00efve__ ")},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("none"), QVariant::fromValue(nullptr)},
            {QStringLiteral("lt"), QStringLiteral("<")},
            {QStringLiteral("num"), 42},
            {QStringLiteral("neg"), -7},
            {QStringLiteral("zero"), 0},
            {QStringLiteral("big"), qlonglong(12345678901)},
            {QStringLiteral("pi"), 34.23234},
            {QStringLiteral("whole"), 34.0},
            {QStringLiteral("f26"), 34.26},
            {QStringLiteral("tie"), 2.675},
            {QStringLiteral("small"), -0.04},
            {QStringLiteral("sum"), 0.1 + 0.2},
            {QStringLiteral("tiny"), 1e-7},
            {QStringLiteral("hundred_quadrillion"), 1e17},
            {QStringLiteral("spaced"), QStringLiteral("\u001c a\u3000b  c \u2026 d ")},
            {QStringLiteral("yes"), true},
            {QStringLiteral("no"), false},
            {QStringLiteral("list"), QVariantList {QStringLiteral("a"), QStringLiteral("<b>"), 3}},
            {QStringLiteral("strs"), QStringList {QStringLiteral("x&y"), QStringLiteral("z")}},
            {QStringLiteral("safelist"),
             QVariantList {safeString(QStringLiteral("<i>")), QStringLiteral("<u>")}},
            {QStringLiteral("one"), QVariantList {QStringLiteral("only")}},
            {QStringLiteral("nolist"), QVariantList {}},
            {QStringLiteral("nested"),
             QVariantList {
                     QStringLiteral("States"),
                     QVariantList {QStringLiteral("Kansas"),
                                   QVariantList {QStringLiteral("Lawrence"), QStringLiteral("<T>")},
                                   QStringLiteral("Illinois")}}},
            {QStringLiteral("records"),
             QVariantList {record(QStringLiteral("Zed"), 19), record(QStringLiteral("amy"), 22),
                           record(QStringLiteral("Bob"), 19)}},
            {QStringLiteral("pairs"),
             QVariantList {QVariantList {3, QStringLiteral("c")},
                           QVariantList {1, QStringLiteral("a")},
                           QVariantList {2, QStringLiteral("b")}}},
            {QStringLiteral("people"),
             QVariantList {
                     QVariant::fromValue<QObject *>(new Person(QStringLiteral("Zed"), 19, people)),
                     QVariant::fromValue<QObject *>(
                             new Person(QStringLiteral("amy"), 22, people))}},
            {QStringLiteral("mixed"),
             QVariantList {record(QStringLiteral("x"), 1),
                           QVariantMap {{QStringLiteral("a"), QStringLiteral("y")}}}},
            {QStringLiteral("hash"),
             QVariantMap {{QStringLiteral("b"), 2}, {QStringLiteral("a"), QStringLiteral("x")}}},
            {QStringLiteral("d"), QDate(2008, 1, 2)},
            {QStringLiteral("later"), QDate(2008, 3, 4)},
            {QStringLiteral("dt"), QDateTime(QDate(2008, 1, 2), QTime(10, 30, 15))},
            {QStringLiteral("noon"), QDateTime(QDate(2003, 10, 7), QTime(12, 0))},
            {QStringLiteral("utc"), QDateTime(QDate(2000, 12, 21), QTime(16, 1, 7), Qt::UTC)},
            {QStringLiteral("east"),
             QDateTime(QDate(2000, 12, 21), QTime(16, 1, 7, 250), Qt::OffsetFromUTC, 5400)},
            {QStringLiteral("tm"), QTime(0, 5, 9)},
            {QStringLiteral("iso"), QStringLiteral("2008-01-02T10:30:00")},
            {QStringLiteral("future"), QDate(2999, 1, 1)},
            {QStringLiteral("url_text"),
             QStringLiteral("See www.example.com, (http://example.com/a?b=c&d=e f) or mail "
                            "me@example.org!")},
            {QStringLiteral("long_url"), QStringLiteral("http://example.com/a/very/long/path")},
            {QStringLiteral("html"),
             QStringLiteral(
                     "<p>Joel <b>is</b> a <i>slug</i></p><br/>, with <!-- note --> more text")},
            {QStringLiteral("script_id"), QStringLiteral("x\"y")},
            {QStringLiteral("wrapme"),
             QStringLiteral(
                     "This is a long paragraph of text that needs wrapping\n\n  indented\tline  "
                     "with a tab\nshort\nsupercalifragilisticexpialidocious word")},
            {QStringLiteral("manylines"), QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n<11>")},
            {QStringLiteral("url_unsafe"),
             QStringLiteral("<x> http://a.com/?q=<y>&r=1 \"www.b.org\"")},
            {QStringLiteral("safe_url"),
             safeString(QStringLiteral("<b>see</b> https://c.net/x&amp;y."))},
            {QStringLiteral("huge"), qlonglong(1) << 60},
            {QStringLiteral("combining"), QStringLiteral("cafe\u0301 au lait")},
    };

    // An unset or empty variable leaves m_dump closed, so no JSON is written.
    const QString dumpPath = qEnvironmentVariable("TORVO_DJANGO_CASES");
    if (!dumpPath.isEmpty()) {
        m_dump.setFileName(dumpPath);
        // Truncate starts the file afresh on each run; the context line written below is its first
        // line.
        QVERIFY(m_dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QJsonObject context;
        // Each context entry goes through encodeForDjango before it is stored in the JSON object
        // under its key.
        for (auto it = m_context.cbegin(); it != m_context.cend(); ++it)
            context.insert(it.key(), encodeForDjango(it.value()));
        // The context is written as one compact JSON line ending in a newline; every row written
        // later is also one line, so the file is line-delimited JSON with the context first.
        m_dump.write(QJsonDocument(QJsonObject {{QStringLiteral("context"), context}})
                             .toJson(QJsonDocument::Compact)
                     + '\n');
    }
}

// A template that fails to compile or render logs a warning.
void tst_DefaultFilters::init()
{
    // The pattern "." matches any message, so any warning during the test fails it, including one
    // logged for a template that fails to compile or render. arguments and valuesNestedTooDeeply,
    // which expect a warning, register it with ignoreMessage first.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

// Each call compiles a new template and builds its own Context, so the autoescape setting applies
// to that render only.
QString tst_DefaultFilters::render(const QString &expression, bool autoescape)
{
    // The template is named after the current row's tag; in tests without data
    // QTest::currentDataTag() returns null, giving an empty name.
    const Template t = m_engine.newTemplate(QStringLiteral("{{ %1 }}").arg(expression),
                                            QLatin1String(QTest::currentDataTag()));
    Context c(m_context);
    c.setAutoEscape(autoescape);
    return t->render(&c);
}

// The column order must match the order in which ROW streams its values: expression, then the text
// with escaping on, then the text with escaping off.
void tst_DefaultFilters::addColumns()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("autoescapeOn");
    QTest::addColumn<QString>("autoescapeOff");
}

// Fetches the current row and renders it once with auto-escaping on and once with it off.
void tst_DefaultFilters::check()
{
    QFETCH(QString, expression);
    QFETCH(QString, autoescapeOn);
    QFETCH(QString, autoescapeOff);

    const QString on = render(expression, true);
    const QString off = render(expression, false);
    // The row is written before the comparisons because a failing QCOMPARE returns from this
    // function; this way the dump holds every row, failing ones included.
    if (m_dump.isOpen()) {
        // Each dump row holds the tag, the expression and both rendered texts, under the keys
        // name, expression, on and off.
        const QJsonObject row {{QStringLiteral("name"), QLatin1String(QTest::currentDataTag())},
                               {QStringLiteral("expression"), expression},
                               {QStringLiteral("on"), on},
                               {QStringLiteral("off"), off}};
        m_dump.write(QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n');
    }
    // The text with escaping on is compared first; if it differs, the text with escaping off is
    // not checked.
    QCOMPARE(on, autoescapeOn);
    QCOMPARE(off, autoescapeOff);
}

void tst_DefaultFilters::library()
{
    // Every filter of Django 3.2.
    const QString all = QStringLiteral(
            "add addslashes capfirst center cut date default default_if_none "
            "dictsort dictsortreversed divisibleby escape escapejs filesizeformat "
            "first floatformat force_escape get_digit iriencode join json_script "
            "last length length_is linebreaks linebreaksbr linenumbers ljust lower "
            "make_list phone2numeric pluralize pprint random rjust safe safeseq "
            "slice slugify stringformat striptags time timesince timeuntil title "
            "truncatechars truncatechars_html truncatewords truncatewords_html "
            "unordered_list upper urlencode urlize urlizetrunc wordcount wordwrap "
            "yesno");
    // Splitting on single spaces needs exactly one space between the names and none at the ends,
    // and the literal must stay sorted, since the comparison below depends on order.
    const QStringList expected = all.split(QLatin1Char(' '));
    // QHash keys come in no set order, so they are sorted before the comparison.
    QStringList names = m_filters.keys();
    names.sort();
    // Comparing the two whole lists catches filters that are missing and filters that are extra.
    QCOMPARE(names, expected);

    // Every call hands out new objects, owned by the caller; there are no tags.
    QVERIFY(m_library->nodeFactories().isEmpty());
    // A second call to filters(), whose objects are compared against the first set held in
    // m_filters.
    const QHash<QString, Filter *> again = m_library->filters();
    // The second call gives as many filters as there are names in the list.
    QCOMPARE(again.size(), expected.size());
    for (auto it = again.cbegin(); it != again.cend(); ++it) {
        // A pointer different from the one in m_filters shows that the call built a new object
        // rather than handing out the first again.
        QVERIFY(it.value() != m_filters.value(it.key()).data());
        // These objects were never wrapped in a QSharedPointer, so they are deleted here; the ones
        // in m_filters stay.
        delete it.value();
    }
}

/*
 * Each filter written with and without an argument compiles or fails as
 * Django's does: filters without a parameter take no argument, those with
 * one need it unless it has a default. The rows are written for
 * compare_with_django.py as compile-only rows.
 */
void tst_DefaultFilters::arguments_data()
{
    // The filter expression, e.g. "s|lower" or "s|lower:\"1\"".
    QTest::addColumn<QString>("expression");
    // The expected compile error; an empty string means the template must compile.
    QTest::addColumn<QString>("error");

    // Filters that take no argument: writing one with ":\"1\"" must fail to compile.
    const QStringList never = QStringLiteral(
            "addslashes capfirst escape escapejs filesizeformat first force_escape iriencode last "
            "length linebreaks linebreaksbr linenumbers lower make_list phone2numeric pprint "
            "random safe safeseq slugify striptags title unordered_list upper urlize wordcount")
                                      .split(QLatin1Char(' '));
    // Filters whose argument has a default, so both forms compile.
    const QStringList optional
            = QStringLiteral("date floatformat pluralize time timesince timeuntil urlencode yesno")
                      .split(QLatin1Char(' '));
    // Any filter in neither list needs its argument, so the form without one must fail.
    QStringList all = m_filters.keys();
    all.sort();
    for (const QString &name : std::as_const(all)) {
        // Row tags are formatted from the filter name with %s, e.g. "add without argument".
        const QByteArray tag = name.toUtf8();
        // For example, "add" is in neither list, so "s|add" expects "add requires 2 arguments, 1
        // provided"; the counts include the value being filtered.
        const bool required = !never.contains(name) && !optional.contains(name);
        QTest::addRow("%s without argument", tag.constData())
                << QStringLiteral("s|%1").arg(name)
                << (required ? QStringLiteral("%1 requires 2 arguments, 1 provided").arg(name)
                             : QString());
        // With an argument only the filters in the never list fail, e.g. "lower requires 1
        // arguments, 2 provided".
        QTest::addRow("%s with argument", tag.constData())
                << QStringLiteral("s|%1:\"1\"").arg(name)
                << (never.contains(name)
                            ? QStringLiteral("%1 requires 1 arguments, 2 provided").arg(name)
                            : QString());
    }
}

void tst_DefaultFilters::arguments()
{
    QFETCH(QString, expression);
    QFETCH(QString, error);

    // A row expected to fail logs a compile warning mentioning "requires"; it is ignored here so
    // the failOnWarning set in init does not fail the row. Rows expected to compile register
    // nothing, so any warning fails them.
    if (!error.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("requires")));
    // The template name "page" appears at the end of the error text checked below.
    const Template t = m_engine.newTemplate(QStringLiteral("{{ %1 }}").arg(expression),
                                            QStringLiteral("page"));
    // For the dump the compile outcome is "ok" or "error: " followed by the message, so the row
    // can be checked without rendering.
    if (m_dump.isOpen()) {
        const QString outcome = t->error() == NoError ? QStringLiteral("ok")
                                                      : QStringLiteral("error: ") + t->errorString();
        const QJsonObject row {{QStringLiteral("name"), QLatin1String(QTest::currentDataTag())},
                               {QStringLiteral("expression"), expression},
                               {QStringLiteral("compile"), outcome}};
        m_dump.write(QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n');
    }
    // A row that must compile has to leave an empty error string.
    if (error.isEmpty()) {
        QCOMPARE(t->errorString(), QString());
    } else {
        QCOMPARE(t->error(), SyntaxError);
        QCOMPARE(t->errorString(), error + QStringLiteral(", line 0, page"));
    }
}

// Adds a row whose tag is name and whose three columns are in addColumns order. QStringLiteral
// needs string literals, so every argument after name must be a literal.
#define ROW(name, expression, on, off)                                                             \
    QTest::newRow(name) << QStringLiteral(expression) << QStringLiteral(on) << QStringLiteral(off)

void tst_DefaultFilters::strings_data()
{
    addColumns();
    // With escaping on, the backslash added before each apostrophe stays and the apostrophe then
    // becomes &#39;, so addslashes runs before the output escaping.
    ROW("addslashes", "s|addslashes", "&lt;b&gt;Hello&lt;/b&gt; &amp; \\&#39;world\\&#39;",
        "<b>Hello</b> & \\'world\\'");
    // A safe input stays unescaped in both modes and has no quote to slash.
    ROW("addslashes-safe", "safe_s|addslashes", "<b>Hello</b> & co", "<b>Hello</b> & co");
    ROW("capfirst", "\"élan\"|capfirst", "Élan", "Élan");
    ROW("capfirst-unsafe", "s|capfirst", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "<b>Hello</b> & 'world'");
    // Width 7 around "ab" needs five spaces: three go on the left and two on the right.
    ROW("center", "\"ab\"|center:7", "   ab  ", "   ab  ");
    // Width 8 around "abc" needs five spaces: here two go on the left and three on the right.
    ROW("center-even", "\"abc\"|center:\"8\"", "  abc   ", "  abc   ");
    // a width that is not a number leaves the input (Django raises)
    ROW("center-bad-width", "\"ab\"|center:\"x\"", "ab", "ab");
    // a width beyond what can be allocated leaves the input (Django raises)
    ROW("center-oversized", "\"x\"|center:\"9223372036854775807\"", "x", "x");
    // 9223372036854775807 is the largest signed 64-bit value; as with center, the input is
    // returned unchanged.
    ROW("ljust-oversized", "\"x\"|ljust:9223372036854775807", "x", "x");
    // 2147483648 is one past the largest 32-bit int; the input stays unchanged.
    ROW("rjust-oversized", "\"x\"|rjust:\"2147483648\"", "x", "x");
    ROW("ljust", "\"ab\"|ljust:5", "ab   ", "ab   ");
    ROW("rjust", "\"ab\"|rjust:\"5\"", "   ab", "   ab");
    // A width shorter than the text leaves it as it is, still escaped when escaping is on.
    ROW("rjust-narrow", "s|rjust:2", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "<b>Hello</b> & 'world'");
    // Every space is removed; the apostrophe is escaped afterwards when escaping is on.
    ROW("cut", "words|cut:\" \"", "Joelisaslug,isn&#39;the?", "Joelisaslug,isn'the?");
    // Removing "o" from a safe string keeps it safe, so its markup is not escaped.
    ROW("cut-safe", "safe_s|cut:\"o\"", "<b>Hell</b> & c", "<b>Hell</b> & c");
    // Cutting ";" drops the safe mark even though the text has no ";", so with escaping on the
    // result is escaped.
    ROW("cut-semicolon", "safe_s|cut:\";\"", "&lt;b&gt;Hello&lt;/b&gt; &amp; co",
        "<b>Hello</b> & co");
    ROW("escapejs", "s|escapejs",
        "\\u003Cb\\u003EHello\\u003C/b\\u003E \\u0026 \\u0027world\\u0027",
        "\\u003Cb\\u003EHello\\u003C/b\\u003E \\u0026 \\u0027world\\u0027");
    ROW("escapejs-controls", "lines|escapejs",
        "one \\u003C1\\u003E\\u000Atwo\\u000D\\u000A\\u000D\\u000Athree",
        "one \\u003C1\\u003E\\u000Atwo\\u000D\\u000A\\u000D\\u000Athree");
    // The space and the non-ASCII ü are percent-encoded, ü as its two UTF-8 bytes; /, ?, =, & and
    // # stay.
    ROW("iriencode", "\"/a b?x=ü&y=1#f\"|iriencode", "/a%20b?x=%C3%BC&y=1#f",
        "/a%20b?x=%C3%BC&y=1#f");
    // < and > are percent-encoded, but & and ' are kept, and with escaping on they are then
    // HTML-escaped.
    ROW("iriencode-unsafe", "s|iriencode", "%3Cb%3EHello%3C/b%3E%20&amp;%20&#39;world&#39;",
        "%3Cb%3EHello%3C/b%3E%20&%20'world'");
    ROW("lower", "s|lower", "&lt;b&gt;hello&lt;/b&gt; &amp; &#39;world&#39;",
        "<b>hello</b> & 'world'");
    // Lowering a safe string keeps it safe.
    ROW("lower-safe", "safe_s|lower", "<b>hello</b> & co", "<b>hello</b> & co");
    ROW("upper", "s|upper", "&lt;B&gt;HELLO&lt;/B&gt; &amp; &#39;WORLD&#39;",
        "<B>HELLO</B> & 'WORLD'");
    // Unlike lower, upper drops the safe mark, so with escaping on the markup is escaped.
    ROW("upper-safe", "safe_s|upper", "&lt;B&gt;HELLO&lt;/B&gt; &amp; CO", "<B>HELLO</B> & CO");
    ROW("lower-non-ascii", "\"ÉLAN Über\"|lower", "élan über", "élan über");
    // ß uppercases to SS, so the text grows by one character.
    ROW("upper-non-ascii", "\"straße ïq\"|upper", "STRASSE ÏQ", "STRASSE ÏQ");
    ROW("lower-unchanged", "\"already lower 1\"|lower", "already lower 1", "already lower 1");
    // ASCII text is examined in blocks: case and non-ASCII letters past the first
    ROW("lower-later-block", "\"@[`{ xyz, and AZ\"|lower", "@[`{ xyz, and az", "@[`{ xyz, and az");
    // The non-ASCII Ü comes after the first block of ASCII text and is still lowered.
    ROW("lower-later-non-ascii", "\"already lower, Über\"|lower", "already lower, über",
        "already lower, über");
    ROW("upper-later-block", "\"@[`{ XYZ, AND az\"|upper", "@[`{ XYZ, AND AZ", "@[`{ XYZ, AND AZ");
    // the units short of a block are read as the last eight of the text
    ROW("lower-tail", "\"already lower, and A\"|lower", "already lower, and a",
        "already lower, and a");
    // Nine units: one block of eight, then one left over, so the last eight units are read and Ü
    // among them is lowered.
    ROW("lower-tail-non-ascii", "\"abcdefghÜ\"|lower", "abcdefghü", "abcdefghü");
    // 18 units: two blocks and two left over, read within the last eight; nothing needs changing.
    ROW("upper-tail-unchanged", "\"ALREADY UPPER, TOO\"|upper", "ALREADY UPPER, TOO",
        "ALREADY UPPER, TOO");
    // make_list splits "a<c" into its characters, and last takes "c".
    ROW("make_list", "\"a<c\"|make_list|last", "c", "c");
    // A number is split into the characters of its text, so 42 gives "4" first.
    ROW("make_list-number", "num|make_list|first", "4", "4");
    // Three characters give a list of length 3.
    ROW("make_list-length", "\"abc\"|make_list|length", "3", "3");
    // Letters map to their phone keypad digits, so COLLECT becomes 2655328; digits and hyphens
    // stay.
    ROW("phone2numeric", "\"1-800-COLLECT\"|phone2numeric", "1-800-2655328", "1-800-2655328");
    // Accents are dropped (é to e, ï to i), & and : are removed, runs of spaces and hyphens become
    // one hyphen, and the leading and trailing spaces and underscores go.
    ROW("slugify", "accented|slugify", "jack-jill-cafe-naive", "jack-jill-cafe-naive");
    // The apostrophe and the punctuation are removed rather than turned into hyphens, so "isn't"
    // becomes "isnt".
    ROW("slugify-words", "words|slugify", "joel-is-a-slug-isnt-he", "joel-is-a-slug-isnt-he");
    // Width 5 with zero padding gives 00042.
    ROW("stringformat-d", "num|stringformat:\"05d\"", "00042", "00042");
    ROW("stringformat-f", "pi|stringformat:\".2f\"", "34.23", "34.23");
    // The # flag adds the 0x prefix.
    ROW("stringformat-x", "num|stringformat:\"#x\"", "0x2a", "0x2a");
    // The # flag with o gives Python's 0o prefix, not C's leading 0.
    ROW("stringformat-o", "num|stringformat:\"#o\"", "0o52", "0o52");
    // The + flag adds nothing to a negative number; width 5 pads -7 with three spaces on the left.
    ROW("stringformat-sign", "neg|stringformat:\"+5d\"", "   -7", "   -7");
    ROW("stringformat-e", "pi|stringformat:\"e\"", "3.423234e+01", "3.423234e+01");
    // G keeps six significant digits, so 12345678901 prints as 1.23457E+10.
    ROW("stringformat-g", "big|stringformat:\"G\"", "1.23457E+10", "1.23457E+10");
    ROW("stringformat-s", "s|stringformat:\"s\"", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "<b>Hello</b> & 'world'");
    // Precision 4 keeps "Joel", width 6 with "-" pads it on the right, and the "|" is copied as
    // is.
    ROW("stringformat-precision", "words|stringformat:\"-6.4s|\"", "Joel  |", "Joel  |");
    // r prints the string in quotes; double quotes are used because the text contains an
    // apostrophe, and with escaping on they become &quot;.
    ROW("stringformat-r", "words|stringformat:\"r\"", "&quot;Joel is a slug, isn&#39;t he?&quot;",
        "\"Joel is a slug, isn't he?\"");
    // c prints the character with code 42.
    ROW("stringformat-c", "num|stringformat:\"c\"", "*", "*");
    ROW("stringformat-bool", "yes|stringformat:\"s\"", "true", "true");
    // The float is truncated to 34 for d.
    ROW("stringformat-float-as-int", "pi|stringformat:\"d\"", "34", "34");
    ROW("stringformat-string-as-int", "s|stringformat:\"d\"", "", "");
    ROW("stringformat-unknown", "num|stringformat:\"y\"", "", "");
    ROW("stringformat-two", "num|stringformat:\"s %s\"", "", "");
    // %% prints one percent sign after the number.
    ROW("stringformat-percent", "num|stringformat:\"d%%\"", "42%", "42%");
    // The letter after an apostrophe and the letters after a digit stay lowercase; BIG becomes
    // Big.
    ROW("title", "\"joel's 1st BIG day\"|title", "Joel's 1st Big Day", "Joel's 1st Big Day");
    ROW("title-unsafe", "s|title", "&lt;B&gt;Hello&lt;/B&gt; &amp; &#39;World&#39;",
        "<B>Hello</B> & 'World'");
    // The limit 9 includes the ellipsis: the first eight characters, "Joel is ", then "…".
    ROW("truncatechars", "words|truncatechars:9", "Joel is …", "Joel is …");
    ROW("truncatechars-long", "words|truncatechars:100", "Joel is a slug, isn&#39;t he?",
        "Joel is a slug, isn't he?");
    // A limit of zero leaves only the ellipsis.
    ROW("truncatechars-zero", "words|truncatechars:0", "…", "…");
    ROW("truncatechars-bad", "words|truncatechars:\"x\"", "Joel is a slug, isn&#39;t he?",
        "Joel is a slug, isn't he?");
    // The decomposed é counts as one character, so three characters "caf" and the ellipsis make
    // four.
    ROW("truncatechars-combining", "combining|truncatechars:4", "caf…", "caf…");
    // Truncation counts the raw characters and escaping comes after: "<b>" plus "…" is four.
    ROW("truncatechars-unsafe", "s|truncatechars:4", "&lt;b&gt;…", "<b>…");
    // Two words, then a space and the ellipsis.
    ROW("truncatewords", "words|truncatewords:2", "Joel is …", "Joel is …");
    // A negative count acts like a Python slice: of six words, all but the last two are kept.
    ROW("truncatewords-negative", "words|truncatewords:-2", "Joel is a slug, …",
        "Joel is a slug, …");
    // With more allowed words than the text has, no ellipsis is added, but the newlines, the tab
    // and the runs of spaces are still collapsed to single spaces.
    ROW("truncatewords-spaces", "wrapme|truncatewords:100",
        "This is a long paragraph of text that needs wrapping indented line with a tab short "
        "supercalifragilisticexpialidocious word",
        "This is a long paragraph of text that needs wrapping indented line with a tab short "
        "supercalifragilisticexpialidocious word");
    ROW("truncatewords-bad", "words|truncatewords:\"x\"", "Joel is a slug, isn&#39;t he?",
        "Joel is a slug, isn't he?");
    // Six words is exactly the word count, so the text is unchanged.
    ROW("truncatewords-exact", "words|truncatewords:6", "Joel is a slug, isn&#39;t he?",
        "Joel is a slug, isn't he?");
    // Minus ten leaves no words, so only the space and the ellipsis remain.
    ROW("truncatewords-negative-all", "words|truncatewords:-10", " …", " …");
    // Python's whitespace, at the ends and between the words.
    ROW("truncatewords-whitespace", "spaced|truncatewords:1", "a …", "a …");
    // Four words end with the text's own "…" word, so no second ellipsis is added.
    ROW("truncatewords-ellipsis-word", "spaced|truncatewords:4", "a b c …", "a b c …");
    // Five words are all there are, so the text is only rejoined with single spaces.
    ROW("truncatewords-all-joined", "spaced|truncatewords:5", "a b c … d", "a b c … d");
    // By default / stays, while the space, &, = and é are encoded, é as its UTF-8 bytes.
    ROW("urlencode", "\"/a b&c=d/é\"|urlencode", "/a%20b%26c%3Dd/%C3%A9", "/a%20b%26c%3Dd/%C3%A9");
    // An empty safe set encodes / as well.
    ROW("urlencode-nothing-safe", "\"/a b\"|urlencode:\"\"", "%2Fa%20b", "%2Fa%20b");
    // & is kept as given; with escaping on it is then HTML-escaped.
    ROW("urlencode-safe", "\"/a b&c\"|urlencode:\"&\"", "%2Fa%20b&amp;c", "%2Fa%20b&c");
    ROW("wordcount", "words|wordcount", "6", "6");
    ROW("wordcount-empty", "empty|wordcount", "0", "0");
    // Lines are broken at spaces at width 14; the existing newlines and leading spaces are kept,
    // and a word longer than the width stays whole on its own line.
    ROW("wordwrap", "wrapme|wordwrap:14",
        "This is a long\nparagraph of\ntext that\nneeds wrapping\n  indented\nline  with "
        "a\ntab\nshort\nsupercalifragilisticexpialidocious\nword",
        "This is a long\nparagraph of\ntext that\nneeds wrapping\n  indented\nline  with "
        "a\ntab\nshort\nsupercalifragilisticexpialidocious\nword");
    // Width 1 puts every word on its own line.
    ROW("wordwrap-narrow", "words|wordwrap:1", "Joel\nis\na\nslug,\nisn&#39;t\nhe?",
        "Joel\nis\na\nslug,\nisn't\nhe?");
    // a width that is not a number leaves the input (Django raises)
    ROW("wordwrap-bad", "words|wordwrap:\"x\"", "Joel is a slug, isn&#39;t he?",
        "Joel is a slug, isn't he?");
}

void tst_DefaultFilters::html_data()
{
    addColumns();
    // escape escapes even with auto-escaping off.
    ROW("escape", "s|escape", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;");
    ROW("escape-safe", "safe_s|escape", "<b>Hello</b> & co", "<b>Hello</b> & co");
    // A second escape does not escape the result again.
    ROW("escape-twice", "s|escape|escape", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;");
    // escape after safe changes nothing, so the raw markup is printed.
    ROW("escape-after-safe", "s|safe|escape", "<b>Hello</b> & 'world'", "<b>Hello</b> & 'world'");
    ROW("escape-number", "num|escape", "42", "42");
    ROW("force_escape", "s|force_escape", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;");
    // force_escape escapes a safe string too.
    ROW("force_escape-safe", "safe_s|force_escape", "&lt;b&gt;Hello&lt;/b&gt; &amp; co",
        "&lt;b&gt;Hello&lt;/b&gt; &amp; co");
    // Each force_escape escapes again: "<" becomes "&lt;", then "&amp;lt;".
    ROW("force_escape-twice", "lt|force_escape|force_escape", "&amp;lt;", "&amp;lt;");
    ROW("safe", "s|safe", "<b>Hello</b> & 'world'", "<b>Hello</b> & 'world'");
    // upper drops the safe mark that safe set, so "<" is escaped again when escaping is on.
    ROW("safe-then-upper", "lt|safe|upper", "&lt;", "<");
    // safeseq marks each item safe, so "<b>" is joined unescaped; the number 3 joins as "3".
    ROW("safeseq", "list|safeseq|join:\", \"", "a, <b>, 3", "a, <b>, 3");
    // A string is treated as a sequence of characters, each marked safe, so first gives an
    // unescaped "<".
    ROW("safeseq-string", "lt|safeseq|first", "<", "<");
    // The items are escaped, but the separator written as a literal in the template is not.
    ROW("join", "strs|join:\" & \"", "x&amp;y & z", "x&y & z");
    // A separator taken from a variable is escaped like the items.
    ROW("join-variable-separator", "strs|join:lt", "x&amp;y&lt;z", "x&y&lt;z");
    // Safe items stay, unsafe items are escaped, and the literal separator stays.
    ROW("join-safe-items", "safelist|join:\"<br>\"", "<i><br>&lt;u&gt;", "<i><br><u>");
    // the list is printed in the library's list form
    ROW("join-non-strings", "list|join:\"-\"", "a-&lt;b&gt;-3", "[u'a', u'<b>', 3]");
    // A string input is returned as the text itself, escaped when escaping is on.
    ROW("join-string", "lt|join:\"+\"", "&lt;", "<");
    // A single line break becomes <br>, the blank line (here \r\n\r\n) starts a new paragraph, and
    // paragraphs are joined by "\n\n"; only the text is escaped, not the markup the filter adds.
    ROW("linebreaks", "lines|linebreaks", "<p>one &lt;1&gt;<br>two</p>\n\n<p>three</p>",
        "<p>one <1><br>two</p>\n\n<p>three</p>");
    ROW("linebreaks-safe", "safe_lines|linebreaks", "<p><i>one</i><br>two</p>",
        "<p><i>one</i><br>two</p>");
    ROW("linebreaksbr", "lines|linebreaksbr", "one &lt;1&gt;<br>two<br><br>three",
        "one <1><br>two<br><br>three");
    ROW("linebreaksbr-safe", "safe_lines|linebreaksbr", "<i>one</i><br>two", "<i>one</i><br>two");
    // Eleven lines get numbers padded to two digits, so 1 becomes 01.
    ROW("linenumbers", "manylines|linenumbers",
        "01. 1\n02. 2\n03. 3\n04. 4\n05. 5\n06. 6\n07. 7\n08. 8\n09. 9\n10. 10\n11. &lt;11&gt;",
        "01. 1\n02. 2\n03. 3\n04. 4\n05. 5\n06. 6\n07. 7\n08. 8\n09. 9\n10. 10\n11. <11>");
    // Two lines need one digit, so there is no padding.
    ROW("linenumbers-safe", "safe_lines|linenumbers", "1. <i>one</i>\n2. two",
        "1. <i>one</i>\n2. two");
    // Tags and the comment are removed, so the spaces around the comment remain as two spaces.
    ROW("striptags", "html|striptags", "Joel is a slug, with  more text",
        "Joel is a slug, with  more text");
    // A < or > that does not form a tag stays as text.
    ROW("striptags-lone-brackets", "\"a < b and c > d\"|striptags", "a < b and c > d",
        "a < b and c > d");
    // Removing "<b>" joins the leftover pieces into new tags, which are removed as well, leaving
    // only x.
    ROW("striptags-nested", "\"<<b>b>x</b>\"|striptags", "x", "x");
    // A tag left open by its quoted value is not removed.
    ROW("striptags-unclosed", "\"x <a href='>'\"|striptags", "x <a href='>'", "x <a href='>'");
    // The result keeps the safe mark: its & is not escaped with escaping on.
    ROW("striptags-safe", "safe_s|striptags", "Hello & co", "Hello & co");
    // Only text counts towards the limit: "Joel ", "is", " " and "…" make nine, and the open <p>
    // is closed; the result is not marked safe, so with escaping on everything is escaped.
    ROW("truncatechars_html", "html|truncatechars_html:9",
        "&lt;p&gt;Joel &lt;b&gt;is&lt;/b&gt; …&lt;/p&gt;", "<p>Joel <b>is</b> …</p>");
    // With a limit of one only the ellipsis fits, and no tags are written.
    ROW("truncatechars_html-one", "html|truncatechars_html:1", "…", "…");
    // The text fits, so the markup and the comment are unchanged.
    ROW("truncatechars_html-long", "html|truncatechars_html:100",
        "&lt;p&gt;Joel &lt;b&gt;is&lt;/b&gt; a &lt;i&gt;slug&lt;/i&gt;&lt;/p&gt;&lt;br/&gt;, with "
        "&lt;!-- note --&gt; more text",
        "<p>Joel <b>is</b> a <i>slug</i></p><br/>, with <!-- note --> more text");
    ROW("truncatechars_html-bad", "html|truncatechars_html:\"x\"",
        "&lt;p&gt;Joel &lt;b&gt;is&lt;/b&gt; a &lt;i&gt;slug&lt;/i&gt;&lt;/p&gt;&lt;br/&gt;, with "
        "&lt;!-- note --&gt; more text",
        "<p>Joel <b>is</b> a <i>slug</i></p><br/>, with <!-- note --> more text");
    // The ellipsis follows the second word inside <b>, and the open <b> and <p> are then closed.
    ROW("truncatewords_html", "html|truncatewords_html:2",
        "&lt;p&gt;Joel &lt;b&gt;is …&lt;/b&gt;&lt;/p&gt;", "<p>Joel <b>is …</b></p>");
    ROW("truncatewords_html-four", "html|truncatewords_html:4",
        "&lt;p&gt;Joel &lt;b&gt;is&lt;/b&gt; a &lt;i&gt;slug …&lt;/i&gt;&lt;/p&gt;",
        "<p>Joel <b>is</b> a <i>slug …</i></p>");
    // Zero words gives an empty string.
    ROW("truncatewords_html-zero", "html|truncatewords_html:0", "", "");
    ROW("urlize", "url_text|urlize",
        "See <a href=\"http://www.example.com\" rel=\"nofollow\">www.example.com</a>, (<a "
        "href=\"http://example.com/a?b=c&amp;d=e\" "
        "rel=\"nofollow\">http://example.com/a?b=c&amp;d=e</a> f) or mail <a "
        "href=\"mailto:me@example.org\">me@example.org</a>!",
        "See <a href=\"http://www.example.com\" rel=\"nofollow\">www.example.com</a>, (<a "
        "href=\"http://example.com/a?b=c&amp;d=e\" "
        "rel=\"nofollow\">http://example.com/a?b=c&d=e</a> f) or mail <a "
        "href=\"mailto:me@example.org\">me@example.org</a>!");
    ROW("urlize-unsafe", "url_unsafe|urlize",
        "&lt;x&gt; <a href=\"http://a.com/?q=\" "
        "rel=\"nofollow\">http://a.com/?q=</a>&lt;y&gt;&amp;r=1 &quot;<a href=\"http://www.b.org\" "
        "rel=\"nofollow\">www.b.org</a>&quot;",
        "<x> <a href=\"http://a.com/?q=\" rel=\"nofollow\">http://a.com/?q=</a><y>&r=1 \"<a "
        "href=\"http://www.b.org\" rel=\"nofollow\">www.b.org</a>\"");
    ROW("urlize-safe", "safe_url|urlize",
        "<b>see</b> <a href=\"https://c.net/x&amp;y\" "
        "rel=\"nofollow\">https://c.net/x&amp;y</a>mp;y.",
        "<b>see</b> <a href=\"https://c.net/x&amp;y\" "
        "rel=\"nofollow\">https://c.net/x&amp;y</a>mp;y.");
    // Brackets and trailing dots around the link move outside it.
    ROW("urlize-brackets", "\"[(www.a.com/x.)]!.\"|urlize",
        "[(<a href=\"http://www.a.com/x\" rel=\"nofollow\">www.a.com/x</a>.)]!.",
        "[(<a href=\"http://www.a.com/x\" rel=\"nofollow\">www.a.com/x</a>.)]!.");
    ROW("urlize-brackets-punctuation", "\"((http://a.com/x.)!)\"|urlize",
        "((<a href=\"http://a.com/x\" rel=\"nofollow\">http://a.com/x</a>.)!)",
        "((<a href=\"http://a.com/x\" rel=\"nofollow\">http://a.com/x</a>.)!)");
    ROW("urlize-unbalanced", "\"((((x.com/a&amp;b;.).)\"|urlize", "((((x.com/a&amp;b;.).)",
        "((((x.com/a&amp;b;.).)");
    // The scheme is lowercased in the href but kept in the link text; the port is kept and the "!"
    // stays outside.
    ROW("urlize-plain-urls", "\"https://a.com/x_y~z/b.html, or HTTP://B.com:80/c!\"|urlize",
        "<a href=\"https://a.com/x_y~z/b.html\" rel=\"nofollow\">https://a.com/x_y~z/b.html</a>, "
        "or <a href=\"http://B.com:80/c\" rel=\"nofollow\">HTTP://B.com:80/c</a>!",
        "<a href=\"https://a.com/x_y~z/b.html\" rel=\"nofollow\">https://a.com/x_y~z/b.html</a>, "
        "or <a href=\"http://B.com:80/c\" rel=\"nofollow\">HTTP://B.com:80/c</a>!");
    ROW("urlize-odd-hosts", "\"http://a.com./x http://a..b/ https://u@a.com/\"|urlize",
        "<a href=\"http://a.com./x\" rel=\"nofollow\">http://a.com./x</a> <a href=\"http://a..b/\" "
        "rel=\"nofollow\">http://a..b/</a> <a href=\"https://u@a.com/\" "
        "rel=\"nofollow\">https://u@a.com/</a>",
        "<a href=\"http://a.com./x\" rel=\"nofollow\">http://a.com./x</a> <a href=\"http://a..b/\" "
        "rel=\"nofollow\">http://a..b/</a> <a href=\"https://u@a.com/\" "
        "rel=\"nofollow\">https://u@a.com/</a>");
    // The host is written in its IDNA (punycode) form in the href; the link text keeps the
    // original.
    ROW("urlize-idn", "\"bücher.example.com\"|urlize",
        "<a href=\"http://xn--bcher-kva.example.com\" rel=\"nofollow\">bücher.example.com</a>",
        "<a href=\"http://xn--bcher-kva.example.com\" rel=\"nofollow\">bücher.example.com</a>");
    // The href is unquoted and quoted again: %7E becomes ~ and %20 in the query becomes +; the
    // link text keeps the input.
    ROW("urlize-quoted", "\"http://a.com/%7Ex?y=a+b%20c\"|urlize",
        "<a href=\"http://a.com/~x?y=a+b+c\" rel=\"nofollow\">http://a.com/%7Ex?y=a+b%20c</a>",
        "<a href=\"http://a.com/~x?y=a+b+c\" rel=\"nofollow\">http://a.com/%7Ex?y=a+b%20c</a>");
    // The domain of an e-mail address is converted the same way in the mailto href.
    ROW("urlize-email-idn", "\"me@bücher.de\"|urlize",
        "<a href=\"mailto:me@xn--bcher-kva.de\">me@bücher.de</a>",
        "<a href=\"mailto:me@xn--bcher-kva.de\">me@bücher.de</a>");
    ROW("urlizetrunc", "long_url|urlizetrunc:15",
        "<a href=\"http://example.com/a/very/long/path\" rel=\"nofollow\">http://example…</a>",
        "<a href=\"http://example.com/a/very/long/path\" rel=\"nofollow\">http://example…</a>");
    // a limit that is not a number leaves the input (Django raises)
    ROW("urlizetrunc-bad", "long_url|urlizetrunc:\"x\"", "http://example.com/a/very/long/path",
        "http://example.com/a/very/long/path");
    // The keys come sorted and are separated by ", " and ": "; the output is the same with
    // escaping on and off.
    ROW("json_script", "hash|json_script:\"data\"",
        "<script id=\"data\" type=\"application/json\">{\"a\": \"x\", \"b\": 2}</script>",
        "<script id=\"data\" type=\"application/json\">{\"a\": \"x\", \"b\": 2}</script>");
    ROW("json_script-escapes", "s|json_script:script_id",
        "<script id=\"x&quot;y\" type=\"application/json\">\"\\u003Cb\\u003EHello\\u003C/b\\u003E "
        "\\u0026 'world'\"</script>",
        "<script id=\"x&quot;y\" type=\"application/json\">\"\\u003Cb\\u003EHello\\u003C/b\\u003E "
        "\\u0026 'world'\"</script>");
    ROW("json_script-list", "list|json_script:\"l\"",
        "<script id=\"l\" type=\"application/json\">[\"a\", \"\\u003Cb\\u003E\", 3]</script>",
        "<script id=\"l\" type=\"application/json\">[\"a\", \"\\u003Cb\\u003E\", 3]</script>");
    // A datetime with an offset is written in ISO form with milliseconds and its +01:30 offset.
    ROW("json_script-values", "east|json_script:\"d\"",
        "<script id=\"d\" type=\"application/json\">\"2000-12-21T16:01:07.250+01:30\"</script>",
        "<script id=\"d\" type=\"application/json\">\"2000-12-21T16:01:07.250+01:30\"</script>");
    ROW("json_script-float", "pi|json_script:\"p\"",
        "<script id=\"p\" type=\"application/json\">34.23234</script>",
        "<script id=\"p\" type=\"application/json\">34.23234</script>");
}

void tst_DefaultFilters::lists_data()
{
    addColumns();
    // Strings compare by code point, so uppercase sorts first: Bob, Zed, then amy.
    ROW("dictsort", "records|dictsort:\"n\"|pprint",
        "[{&#39;a&#39;: 19, &#39;n&#39;: &#39;Bob&#39;}, {&#39;a&#39;: 19, &#39;n&#39;: "
        "&#39;Zed&#39;}, {&#39;a&#39;: 22, &#39;n&#39;: &#39;amy&#39;}]",
        "[{'a': 19, 'n': 'Bob'}, {'a': 19, 'n': 'Zed'}, {'a': 22, 'n': 'amy'}]");
    // The sort is stable: Zed and Bob, both 19, keep their input order.
    ROW("dictsort-number", "records|dictsort:\"a\"|pprint",
        "[{&#39;a&#39;: 19, &#39;n&#39;: &#39;Zed&#39;}, {&#39;a&#39;: 19, &#39;n&#39;: "
        "&#39;Bob&#39;}, {&#39;a&#39;: 22, &#39;n&#39;: &#39;amy&#39;}]",
        "[{'a': 19, 'n': 'Zed'}, {'a': 19, 'n': 'Bob'}, {'a': 22, 'n': 'amy'}]");
    // Reversing is stable too: the two 19s keep their input order rather than being swapped.
    ROW("dictsortreversed-stable", "records|dictsortreversed:\"a\"|pprint",
        "[{&#39;a&#39;: 22, &#39;n&#39;: &#39;amy&#39;}, {&#39;a&#39;: 19, &#39;n&#39;: "
        "&#39;Zed&#39;}, {&#39;a&#39;: 19, &#39;n&#39;: &#39;Bob&#39;}]",
        "[{'a': 22, 'n': 'amy'}, {'a': 19, 'n': 'Zed'}, {'a': 19, 'n': 'Bob'}]");
    // A numeric argument indexes each inner list, so the pairs sort by their first element.
    ROW("dictsort-index", "pairs|dictsort:0|pprint",
        "[[1, &#39;a&#39;], [2, &#39;b&#39;], [3, &#39;c&#39;]]", "[[1, 'a'], [2, 'b'], [3, 'c']]");
    // A key missing from the items gives an empty string.
    ROW("dictsort-missing", "records|dictsort:\"x\"", "", "");
    // The key holds a number in one item and a string in the other, which cannot be compared,
    // giving an empty string.
    ROW("dictsort-incomparable", "mixed|dictsort:\"a\"", "", "");
    // A key starting with an underscore gives an empty string.
    ROW("dictsort-private", "records|dictsort:\"_n\"", "", "");
    ROW("dictsort-not-a-list", "num|dictsort:\"a\"", "", "");
    ROW("first", "list|first", "a", "a");
    // first of a number is empty (Django raises TypeError)
    ROW("first-unsafe", "list|last|first", "", "");
    ROW("first-empty", "nolist|first", "", "");
    // first of a number is empty (Django raises TypeError)
    ROW("first-number", "num|first", "", "");
    // first keeps the safe mark of the item, so "<i>" is printed raw.
    ROW("first-safe", "safelist|first", "<i>", "<i>");
    ROW("last", "strs|last", "z", "z");
    // last of a safe string gives its last character.
    ROW("last-of-safe-string", "safe_s|last", "o", "o");
    ROW("length", "list|length", "3", "3");
    // The length counts the raw characters before escaping: 22.
    ROW("length-string", "s|length", "22", "22");
    // A map's length is its number of keys.
    ROW("length-hash", "hash|length", "2", "2");
    // Values without a length, such as a number or None, give 0.
    ROW("length-number", "num|length", "0", "0");
    ROW("length-none", "none|length", "0", "0");
    // length_is prints the bool in its Qt form.
    ROW("length_is", "list|length_is:3", "true", "true");
    // The string "2" is read as a number, so three items give false.
    ROW("length_is-string-argument", "list|length_is:\"2\"", "false", "false");
    ROW("length_is-bad", "list|length_is:\"x\"", "", "");
    ROW("length_is-number", "num|length_is:1", "", "");
    // With one item, random can only pick it.
    ROW("random-one", "one|random", "only", "only");
    // ":2" keeps the items before index 2.
    ROW("slice", "list|slice:\":2\"|pprint", "[&#39;a&#39;, &#39;&lt;b&gt;&#39;]", "['a', '<b>']");
    // A lone number is a stop index, so "1" keeps the first item.
    ROW("slice-stop", "list|slice:\"1\"|pprint", "[&#39;a&#39;]", "['a']");
    // The text is 25 characters long; 2:-3 keeps the characters from index 2 up to 22.
    ROW("slice-string", "words|slice:\"2:-3\"", "el is a slug, isn&#39;t ", "el is a slug, isn't ");
    // A step of -2 reads the string backwards, taking every second character.
    ROW("slice-step", "words|slice:\"::-2\"", "?htni,usas eJ", "?htni,usas eJ");
    // Slicing a safe string keeps it safe.
    ROW("slice-safe", "safe_s|slice:\"3:\"", "Hello</b> & co", "Hello</b> & co");
    ROW("slice-bad", "words|slice:\"x\"", "Joel is a slug, isn&#39;t he?",
        "Joel is a slug, isn't he?");
    // A zero step leaves the list as it is; the stop 5 is past the end of the two items.
    ROW("slice-zero-step", "strs|slice:\"0:5:0\"|pprint", "[&#39;x&amp;y&#39;, &#39;z&#39;]",
        "['x&y', 'z']");
    // A list right after an item becomes that item's <ul>; each level adds a tab, and item texts
    // are escaped with escaping on.
    ROW("unordered_list", "nested|unordered_list",
        "\t<li>States\n\t<ul>\n\t\t<li>Kansas\n\t\t<ul>\n\t\t\t<li>Lawrence</"
        "li>\n\t\t\t<li>&lt;T&gt;</li>\n\t\t</ul>\n\t\t</li>\n\t\t<li>Illinois</li>\n\t</ul>\n\t</"
        "li>",
        "\t<li>States\n\t<ul>\n\t\t<li>Kansas\n\t\t<ul>\n\t\t\t<li>Lawrence</li>\n\t\t\t<li><T></"
        "li>\n\t\t</ul>\n\t\t</li>\n\t\t<li>Illinois</li>\n\t</ul>\n\t</li>");
    ROW("unordered_list-safe", "safelist|unordered_list", "\t<li><i></li>\n\t<li>&lt;u&gt;</li>",
        "\t<li><i></li>\n\t<li><u></li>");
}

// Rows for the number filters, where most expected texts are the same in both modes.
void tst_DefaultFilters::numbers_data()
{
    addColumns();
    // 42 plus 8.
    ROW("add", "num|add:8", "50", "50");
    // Strings that parse as integers are added as numbers.
    ROW("add-strings-as-numbers", "\"3\"|add:\"4\"", "7", "7");
    // Other strings are joined.
    ROW("add-strings", "\"ab\"|add:\"cd\"", "abcd", "abcd");
    // Two lists are joined into one.
    ROW("add-lists", "list|add:strs|pprint",
        "[&#39;a&#39;, &#39;&lt;b&gt;&#39;, 3, &#39;x&amp;y&#39;, &#39;z&#39;]",
        "['a', '<b>', 3, 'x&y', 'z']");
    // The float is converted to an integer first: 34 plus 1.
    ROW("add-float", "pi|add:1", "35", "35");
    ROW("add-negative", "neg|add:num", "35", "35");
    // A date plus a number gives an empty string.
    ROW("add-date", "d|add:1", "", "");
    ROW("add-mismatch", "num|add:\"x\"", "", "");
    // 42 is divisible by 7; the bool prints in its Qt form.
    ROW("divisibleby", "num|divisibleby:7", "true", "true");
    // The string "5" is read as a number, and 42 is not divisible by 5.
    ROW("divisibleby-string", "num|divisibleby:\"5\"", "false", "false");
    // an empty string (Django raises ZeroDivisionError)
    ROW("divisibleby-zero", "num|divisibleby:0", "", "");
    // an empty string (Django raises ValueError)
    ROW("divisibleby-bad", "num|divisibleby:\"x\"", "", "");
    ROW("filesizeformat-zero", "zero|filesizeformat", "0 bytes", "0 bytes");
    ROW("filesizeformat-one", "1|filesizeformat", "1 byte", "1 byte");
    ROW("filesizeformat-bytes", "1023|filesizeformat", "1023 bytes", "1023 bytes");
    // 1024 bytes is the first value printed in KB.
    ROW("filesizeformat-kb", "1024|filesizeformat", "1.0 KB", "1.0 KB");
    // 1280 bytes is 1.25 KB, which is printed as 1.2.
    ROW("filesizeformat-tie", "1280|filesizeformat", "1.2 KB", "1.2 KB");
    // 123456789 / 1048576 is about 117.74, printed as 117.7 MB.
    ROW("filesizeformat-mb", "123456789|filesizeformat", "117.7 MB", "117.7 MB");
    // 12345678901 / 1073741824 is about 11.497, printed as 11.5 GB.
    ROW("filesizeformat-gb", "big|filesizeformat", "11.5 GB", "11.5 GB");
    // 2 to the 60th is 1024 times 2 to the 50th; PB is the largest unit, so the count goes past
    // 1000.
    ROW("filesizeformat-pb", "huge|filesizeformat", "1024.0 PB", "1024.0 PB");
    // A numeric string is accepted, and a negative size keeps its sign.
    ROW("filesizeformat-negative", "\"-2048\"|filesizeformat", "-2.0 KB", "-2.0 KB");
    // A value that is not a number counts as 0 bytes.
    ROW("filesizeformat-bad", "s|filesizeformat", "0 bytes", "0 bytes");
    // Without an argument one decimal is shown when there is a fraction: 34.23234 gives 34.2.
    ROW("floatformat", "pi|floatformat", "34.2", "34.2");
    // A whole value shows no decimals.
    ROW("floatformat-whole", "whole|floatformat", "34", "34");
    ROW("floatformat-round", "f26|floatformat", "34.3", "34.3");
    ROW("floatformat-3", "pi|floatformat:3", "34.232", "34.232");
    ROW("floatformat-whole-3", "whole|floatformat:3", "34.000", "34.000");
    // A negative precision shows three decimals only when there is a fraction: 34.26 gives 34.260
    // while 34.0 gives 34.
    ROW("floatformat-minus-3", "f26|floatformat:\"-3\"", "34.260", "34.260");
    ROW("floatformat-whole-minus-3", "whole|floatformat:\"-3\"", "34", "34");
    // Precision 0 rounds the tie 34.5 up to 35.
    ROW("floatformat-0", "\"34.5\"|floatformat:0", "35", "35");
    // Taken from its shortest decimal form 2.675, the tie rounds up to 2.68.
    ROW("floatformat-half-up", "tie|floatformat:2", "2.68", "2.68");
    // -0.04 rounded to one decimal prints without a minus sign.
    ROW("floatformat-negative-zero", "small|floatformat", "0.0", "0.0");
    // The shortest digits that give the double back, as Python's repr().
    ROW("floatformat-shortest", "sum|floatformat:20", "0.30000000000000004000",
        "0.30000000000000004000");
    // Small values are written in full, without an exponent.
    ROW("floatformat-tiny", "tiny|floatformat:8", "0.00000010", "0.00000010");
    ROW("floatformat-e17", "hundred_quadrillion|floatformat", "100000000000000000",
        "100000000000000000");
    // An integer input gets the decimals too.
    ROW("floatformat-int", "num|floatformat:2", "42.00", "42.00");
    // "g" adds thousands separators and "2" sets two decimals.
    ROW("floatformat-grouping", "big|floatformat:\"2g\"", "12,345,678,901.00", "12,345,678,901.00");
    ROW("floatformat-grouping-only", "big|floatformat:\"g\"", "12,345,678,901", "12,345,678,901");
    // true counts as the number 1.
    ROW("floatformat-bool", "yes|floatformat", "1", "1");
    ROW("floatformat-not-a-number", "s|floatformat", "", "");
    // A precision that is not a number leaves the value as printed.
    ROW("floatformat-bad-precision", "pi|floatformat:\"x\"", "34.23234", "34.23234");
    // Precisions beyond 10000 digits leave the input (Django writes them all).
    ROW("floatformat-huge-precision", "pi|floatformat:100000", "34.23234", "34.23234");
    // Digit 1 is the rightmost, so 42 gives 2.
    ROW("get_digit", "num|get_digit:1", "2", "2");
    ROW("get_digit-second", "num|get_digit:\"2\"", "4", "4");
    // A position past the leftmost digit gives 0.
    ROW("get_digit-beyond", "num|get_digit:3", "0", "0");
    ROW("get_digit-bad", "num|get_digit:\"x\"", "42", "42");
    // A position that is not a number, or zero, returns the input unchanged.
    ROW("get_digit-zero", "num|get_digit:0", "42", "42");
    // A non-number input is returned as it is, escaped with escaping on.
    ROW("get_digit-not-a-number", "s|get_digit:1", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "<b>Hello</b> & 'world'");
}

void tst_DefaultFilters::dates_data()
{
    addColumns();
    // The default format gives "Jan. 2, 2008".
    ROW("date", "d|date", "Jan. 2, 2008", "Jan. 2, 2008");
    ROW("date-days", "d|date:\"D d M Y\"", "Wed 02 Jan 2008", "Wed 02 Jan 2008");
    // jS gives the day with its English ordinal suffix and l the full weekday name.
    ROW("date-names", "d|date:\"jS F Y, l\"", "2nd January 2008, Wednesday",
        "2nd January 2008, Wednesday");
    // "L" prints a bool in its Qt form
    ROW("date-more", "d|date:\"N b E t L w W z o y n m\"",
        "Jan. jan January 31 true 3 1 2 2008 08 1 01",
        "Jan. jan January 31 true 3 1 2 2008 08 1 01");
    // A backslash makes the next format character literal, so "\Y\e\s" prints "Yes".
    ROW("date-escaped", "d|date:\"\\Y\\e\\s: Y\"", "Yes: 2008", "Yes: 2008");
    // A named format such as SHORT_DATE_FORMAT stands for its own pattern, here giving 01/02/2008.
    ROW("date-named-format", "d|date:\"SHORT_DATE_FORMAT\"", "01/02/2008", "01/02/2008");
    ROW("date-datetime", "dt|date:\"Y-m-d H:i:s A\"", "2008-01-02 10:30:15 AM",
        "2008-01-02 10:30:15 AM");
    ROW("date-datetime-format", "dt|date:\"DATETIME_FORMAT\"", "Jan. 2, 2008, 10:30 a.m.",
        "Jan. 2, 2008, 10:30 a.m.");
    // dt has no zone given, and c then prints no offset.
    ROW("date-iso", "dt|date:\"c\"", "2008-01-02T10:30:15", "2008-01-02T10:30:15");
    // P gives "noon" at 12:00; f gives only the hour when the minutes are zero.
    ROW("date-noon", "noon|date:\"P f g G h a\"", "noon 12 12 12 12 p.m.", "noon 12 12 12 12 p.m.");
    // r is the RFC 5322 form.
    ROW("date-rfc", "utc|date:\"r\"", "Thu, 21 Dec 2000 16:01:07 +0000",
        "Thu, 21 Dec 2000 16:01:07 +0000");
    ROW("date-utc", "utc|date:\"c e O T Z U I\"",
        "2000-12-21T16:01:07+00:00 UTC +0000 UTC 0 977414467 0",
        "2000-12-21T16:01:07+00:00 UTC +0000 UTC 0 977414467 0");
    // An offset of 5400 seconds prints as +01:30 in c and +0130 in O and r; u turns 250 ms into
    // 250000 microseconds.
    ROW("date-offset", "east|date:\"c O Z r u\"",
        "2000-12-21T16:01:07.250000+01:30 +0130 5400 Thu, 21 Dec 2000 16:01:07 +0130 250000",
        "2000-12-21T16:01:07.250000+01:30 +0130 5400 Thu, 21 Dec 2000 16:01:07 +0130 250000");
    // A QTime takes time format characters; 00:05 prints as 12:05 a.m. with P.
    ROW("date-time-of-time", "tm|date:\"H:i P\"", "00:05 12:05 a.m.", "00:05 12:05 a.m.");
    // A date character on a QTime gives an empty string.
    ROW("date-date-of-time", "tm|date:\"Y\"", "", "");
    // time characters on a date give an empty string (Django raises)
    ROW("date-time-of-date", "d|date:\"H\"", "", "");
    // ISO 8601 strings are dates (an extension)
    ROW("date-iso-string", "iso|date:\"Y-m-d H:i\"", "2008-01-02 10:30", "2008-01-02 10:30");
    // ISO 8601 strings are dates (an extension)
    ROW("date-iso-date-string", "\"2008-01-02\"|date:\"jS F\"", "2nd January", "2nd January");
    // ISO 8601 strings are dates (an extension)
    ROW("timesince-iso-string", "iso|timesince:later", "2 months", "2 months");
    // None and text that is not a date give an empty string.
    ROW("date-none", "none|date", "", "");
    ROW("date-not-a-date", "s|date", "", "");
    // The time filter's default format gives "10:30 a.m.".
    ROW("time", "dt|time", "10:30 a.m.", "10:30 a.m.");
    ROW("time-format", "dt|time:\"H:i\"", "10:30", "10:30");
    // u prints the microseconds of 00:05:09, which has none.
    ROW("time-of-time", "tm|time:\"g:i a u P\"", "12:05 a.m. 000000 12:05 a.m.",
        "12:05 a.m. 000000 12:05 a.m.");
    // The time filter rejects date format characters, and a plain date has no time or zone to
    // format, so these rows give an empty string.
    ROW("time-date-character", "dt|time:\"Y\"", "", "");
    ROW("time-of-date", "d|time:\"H\"", "", "");
    ROW("time-zone-of-date", "d|time:\"O\"", "", "");
    // A UTC datetime has a zone, so e, O and Z print.
    ROW("time-utc", "utc|time:\"e O Z\"", "UTC +0000 0", "UTC +0000 0");
    // From 2 January to 4 March is 2 months and 2 days; the days are not printed after months.
    ROW("timesince", "d|timesince:later", "2 months", "2 months");
    // An argument earlier than the value gives "0 minutes".
    ROW("timesince-reversed", "later|timesince:d", "0 minutes", "0 minutes");
    // From 7 October 2003 to 2 January 2008 is 4 years and about 2 months.
    ROW("timesince-years", "noon|timesince:dt", "4 years, 2 months", "4 years, 2 months");
    // east is 14:31:07.250 in UTC, 1 hour 29 minutes 52.75 seconds before utc, so the seconds are
    // dropped.
    ROW("timesince-aware", "east|timesince:utc", "1 hour, 29 minutes", "1 hour, 29 minutes");
    // Without an argument the distance is measured to now, and a future value gives "0 minutes".
    ROW("timesince-future", "future|timesince", "0 minutes", "0 minutes");
    ROW("timesince-none", "none|timesince:d", "", "");
    // timeuntil measures from the argument forward to the value.
    ROW("timeuntil", "later|timeuntil:d", "2 months", "2 months");
    ROW("timeuntil-past", "d|timeuntil:later", "0 minutes", "0 minutes");
    // A past date measured from now gives "0 minutes".
    ROW("timeuntil-now", "d|timeuntil", "0 minutes", "0 minutes");
}

void tst_DefaultFilters::logic_data()
{
    addColumns();
    // None, an empty string, zero, an empty list and false all take the default.
    ROW("default-none", "none|default:\"x\"", "x", "x");
    ROW("default-empty", "empty|default:\"x\"", "x", "x");
    ROW("default-zero", "zero|default:\"x\"", "x", "x");
    // A negative number counts as true and is kept.
    ROW("default-negative", "neg|default:\"x\"", "-7", "-7");
    ROW("default-string", "s|default:\"x\"", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "<b>Hello</b> & 'world'");
    ROW("default-empty-list", "nolist|default:\"x\"", "x", "x");
    // The literal argument is not escaped, even with escaping on.
    ROW("default-false", "no|default:\"<x>\"", "<x>", "<x>");
    // A default taken from a variable is escaped like any value.
    ROW("default-variable", "no|default:s", "&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;",
        "<b>Hello</b> & 'world'");
    // default_if_none replaces only None: an empty string and zero are kept.
    ROW("default_if_none", "none|default_if_none:\"x\"", "x", "x");
    ROW("default_if_none-empty", "empty|default_if_none:\"x\"", "", "");
    ROW("default_if_none-zero", "zero|default_if_none:\"x\"", "0", "0");
    // A missing value is not None: Django hands filters an empty string.
    ROW("default_if_none-missing", "missing|default_if_none:\"x\"", "", "");
    ROW("default-missing", "missing|default:\"x\"", "x", "x");
    // A missing value acts as an empty string, so yesno gives "no", add gives "1", pprint gives ''
    // and make_list gives an empty list.
    ROW("yesno-missing", "missing|yesno", "no", "no");
    ROW("add-missing", "missing|add:\"1\"", "1", "1");
    ROW("pprint-missing", "missing|pprint", "&#39;&#39;", "''");
    ROW("length_is-missing", "missing|length_is:0", "true", "true");
    ROW("make_list-missing", "missing|make_list", "[]", "[]");
    // 42 is not one, so the default suffix "s" is printed.
    ROW("pluralize", "num|pluralize", "s", "s");
    // Strings that parse as the number one take the singular, which is empty by default.
    ROW("pluralize-one-string", "\"1\"|pluralize", "", "");
    ROW("pluralize-one-float", "\"1.0\"|pluralize", "", "");
    // A list counts by its length: one item takes "y", three take "ies".
    ROW("pluralize-list", "one|pluralize:\"y,ies\"", "y", "y");
    ROW("pluralize-plural", "list|pluralize:\"y,ies\"", "ies", "ies");
    ROW("pluralize-suffix", "num|pluralize:\"es\"", "es", "es");
    // Three comma-separated parts are not accepted and give an empty string.
    ROW("pluralize-too-many", "num|pluralize:\"a,b,c\"", "", "");
    // Values that are not numbers or lists give an empty string.
    ROW("pluralize-not-a-number", "s|pluralize", "", "");
    ROW("pluralize-date", "d|pluralize", "", "");
    // Double quotes are used because the text contains an apostrophe.
    ROW("pprint", "s|pprint", "&quot;&lt;b&gt;Hello&lt;/b&gt; &amp; &#39;world&#39;&quot;",
        "\"<b>Hello</b> & 'world'\"");
    ROW("pprint-quotes", "words|pprint", "&quot;Joel is a slug, isn&#39;t he?&quot;",
        "\"Joel is a slug, isn't he?\"");
    // A map prints with its keys sorted, Python-style.
    ROW("pprint-hash", "hash|pprint", "{&#39;a&#39;: &#39;x&#39;, &#39;b&#39;: 2}",
        "{'a': 'x', 'b': 2}");
    ROW("pprint-float", "pi|pprint", "34.23234", "34.23234");
    // A safe string prints in single quotes and is not escaped.
    ROW("pprint-safe", "safe_s|pprint", "'<b>Hello</b> & co'", "'<b>Hello</b> & co'");
    ROW("pprint-bool", "yes|pprint", "true", "true");
    ROW("yesno-true", "yes|yesno", "yes", "yes");
    ROW("yesno-false", "no|yesno", "no", "no");
    // The default words are yes, no and maybe; None takes maybe.
    ROW("yesno-none", "none|yesno", "maybe", "maybe");
    // With two words, None takes the second.
    ROW("yesno-two-words", "none|yesno:\"a,b\"", "b", "b");
    // A single word is not accepted, so the value prints as it is.
    ROW("yesno-one-word", "yes|yesno:\"x\"", "true", "true");
    // -7 counts as true.
    ROW("yesno-negative", "neg|yesno:\"y,n\"", "y", "y");
    // Four words cannot be read as three, so they act like two and None takes the second.
    ROW("yesno-four-words", "none|yesno:\"a,b,c,d\"", "b", "b");
    // The literal argument is escaped here with escaping on, unlike with default.
    ROW("yesno-markup", "yes|yesno:\"<y>,n\"", "&lt;y&gt;", "<y>");
}

void tst_DefaultFilters::escapingThroughDerivedStream_data()
{
    // The expression resolved into the BracketStream.
    QTest::addColumn<QString>("expression");
    // The written text, brackets showing each piece that went through escape.
    QTest::addColumn<QString>("expected");

    // The whole value is escaped as one piece.
    QTest::newRow("escape") << QStringLiteral("s|escape")
                            << QStringLiteral("[<b>Hello</b> & 'world']");
    // A safe value is not escaped.
    QTest::newRow("escape-safe") << QStringLiteral("safe_s|escape")
                                 << QStringLiteral("<b>Hello</b> & co");
    // force_escape escapes a safe value through the stream too.
    QTest::newRow("force_escape") << QStringLiteral("safe_s|force_escape")
                                  << QStringLiteral("[<b>Hello</b> & co]");
    // Each item and the variable separator are escaped as separate pieces.
    QTest::newRow("join") << QStringLiteral("strs|join:lt") << QStringLiteral("[x&y][<][z]");
    // The line endings are made uniform and the whole text is escaped as one piece, and <br> is
    // inserted after escaping, so the breaks end up inside the brackets; replace turns the \n of
    // this literal into <br>.
    QTest::newRow("linebreaksbr") << QStringLiteral("lines|linebreaksbr")
                                  << QStringLiteral("[one <1>\ntwo\n\nthree]")
                                             .replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // linenumbers does not escape again the already escaped line from force_escape.
    QTest::newRow("linenumbers") << QStringLiteral("\"<a>\"|force_escape|linenumbers")
                                 << QStringLiteral("1. [<a>]");
    // The safe item stays unbracketed and the unsafe one is escaped.
    QTest::newRow("unordered_list") << QStringLiteral("safelist|unordered_list")
                                    << QStringLiteral("\t<li><i></li>\n\t<li>[<u>]</li>");
    QTest::newRow("urlize")
            << QStringLiteral("url_unsafe|urlizetrunc:8")
            << QStringLiteral("[<x> ]<a href=\"[http://a.com/?q=]\" "
                              "rel=\"nofollow\">[http://\u2026]</a>"
                              "[<y>&r=1 \"]<a href=\"[http://www.b.org]\" rel=\"nofollow\">"
                              "[www.b.o\u2026]</a>[\"]");
    // The id goes through the stream's escape, while the JSON body is written as it is.
    QTest::newRow("json_script") << QStringLiteral("one|json_script:lt")
                                 << QStringLiteral("<script id=\"[<]\" type=\"application/json\">"
                                                   "[\"only\"]</script>");
}

// The filters escape through the stream of the resolution, so a stream for
// another output format changes their escaping too. (Here the expression is
// resolved into the stream, as a tag does with its arguments.)
void tst_DefaultFilters::escapingThroughDerivedStream()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);

    // A template created on the stack gives the parser the template it needs.
    TemplateImpl t(&m_engine);
    // An empty token list: the parser is only there so the FilterExpression can parse the
    // expression with it.
    Parser parser({}, &t);
    const FilterExpression filterExpression(expression, &parser);
    // A context over the shared values, with auto-escaping left at its default.
    Context c(m_context);
    QString output;
    QTextStream text(&output);
    // The BracketStream writes through text into output.
    BracketStream stream(&text);
    // resolve writes its result into the stream instead of returning it, so every escape goes
    // through BracketStream.
    filterExpression.resolve(&stream, &c);
    // QTextStream buffers what it is given; output holds the text only after the flush.
    text.flush();
    QCOMPARE(output, expected);
}

// dictsort reaches the properties of QObjects through the lookup registry.
void tst_DefaultFilters::dictsortObjects()
{
    // Joins the name property of each sorted QObject with commas, so the order can be compared as
    // one string.
    const auto names = [](const QVariant &sorted) {
        QStringList list;
        for (const QVariant &item : sorted.toList())
            list.append(item.value<QObject *>()->property("name").toString());
        return list.join(QLatin1Char(','));
    };
    const QVariant people = m_context.value(QStringLiteral("people"));
    // The filters are applied directly, without a template; their argument is passed as a safe
    // string.
    const QSharedPointer<Filter> dictsort = m_filters.value(QStringLiteral("dictsort"));
    const QSharedPointer<Filter> reversed = m_filters.value(QStringLiteral("dictsortreversed"));
    // "Zed" sorts before "amy" because uppercase letters come first.
    QCOMPARE(names(dictsort->apply(people, safeString(QStringLiteral("name")))),
             QStringLiteral("Zed,amy"));
    // Reversed by age: 22 comes before 19.
    QCOMPARE(names(reversed->apply(people, safeString(QStringLiteral("age")))),
             QStringLiteral("amy,Zed"));
    // Sorting by a dotted lookup that fails on the objects gives an empty string rather than a
    // list.
    QCOMPARE(dictsort->apply(people, safeString(QStringLiteral("objectName.x"))),
             QVariant(QString()));
}

namespace {

// ["a", ["a", [...]]]: an item with children, depth levels deep.
QVariantList nestedItems(int depth)
{
    // depth 1 gives ["a"]; each further step wraps the current list as the child list of a new
    // "a", so depth 3 gives ["a", ["a", ["a"]]].
    QVariantList list{QStringLiteral("a")};
    for (int i = 1; i < depth; ++i)
        list = QVariantList{QStringLiteral("a"), list};
    return list;
}

// [[[...]]]: lists in lists, depth levels deep.
QVariant nestedLists(int depth)
{
    // Starts empty, so depth 1 gives [] and depth 3 gives [[[]]].
    QVariantList list;
    // Wrapped in a QVariant: clang reads braces around a lone list as a copy.
    for (int i = 1; i < depth; ++i)
        list = QVariantList{QVariant(list)};
    // The list converts to a QVariant on return.
    return list;
}

} // namespace

/*
 * Texts long enough to be normalized in pieces, with combining characters
 * and composing jamo and vowel signs throughout, give what normalizing
 * them whole gives.
 */
void tst_DefaultFilters::longTexts()
{
    // Built from eight pieces repeated 3000 times.
    QString mixed;
    // The pieces cover decomposed and precomposed é, a Hangul syllable from jamo, a two-part vowel
    // sign, stacked combining marks, a character that decomposes, a space and a ligature.
    const QString pieces[] = {QStringLiteral("e\u0301"), QStringLiteral("\u00e9"),
                              QStringLiteral("\u1100\u1161\u11a8"), QStringLiteral("\u0b47\u0b3e"),
                              QStringLiteral("a\u0323\u0302"), QStringLiteral("\u0f73"),
                              QStringLiteral(" "), QStringLiteral("\ufb01")};
    // (i * 7 + i / 5) % 8 changes which pieces meet: i = 0 gives piece 0, i = 1 piece 7, i = 2
    // piece 6, i = 5 piece 4.
    for (int i = 0; i < 3000; ++i)
        mixed += pieces[(i * 7 + i / 5) % std::size(pieces)];
    m_context.insert(QStringLiteral("mixed_text"), mixed);
    // A limit above the length truncates nothing, and the text comes out in NFC, equal to
    // normalizing the whole string at once.
    QCOMPARE(render(QStringLiteral("mixed_text|truncatechars:100000"), false),
             mixed.normalized(QString::NormalizationForm_C));

    // 5000 precomposed é characters.
    QString acute;
    // The same text decomposed: 5000 pairs of e and U+0301, 10000 units.
    QString decomposed;
    for (int i = 0; i < 5000; ++i) {
        acute += QChar(0xe9);
        decomposed += QStringLiteral("e\u0301");
    }
    m_context.insert(QStringLiteral("acute"), acute);
    m_context.insert(QStringLiteral("decomposed"), decomposed);
    // slugify strips the accent, leaving 5000 e characters.
    QCOMPARE(render(QStringLiteral("acute|slugify"), false), QString(5000, QLatin1Char('e')));
    // NFC makes each pair one é, so four é and the ellipsis make five.
    QCOMPARE(render(QStringLiteral("decomposed|truncatechars:5"), false),
             QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u2026"));
    // truncatechars_html counts characters the same way.
    QCOMPARE(render(QStringLiteral("decomposed|truncatechars_html:5"), false),
             QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u2026"));

    // Brackets around a link move out of it, however many there are.
    const QString brackets = QString(2000, QLatin1Char('(')) + QStringLiteral("http://a.com/x")
            + QString(2000, QLatin1Char(')'));
    // 2000 opening and 2000 closing brackets around one URL.
    m_context.insert(QStringLiteral("brackets"), brackets);
    // All the brackets end up outside the link, with the URL alone inside.
    QCOMPARE(render(QStringLiteral("brackets|urlize"), false),
             QString(2000, QLatin1Char('('))
                     + QStringLiteral("<a href=\"http://a.com/x\" rel=\"nofollow\">http://a.com/x</a>")
                     + QString(2000, QLatin1Char(')')));

    // Tags that never close are text.
    const QString unclosed = QString(5000, QLatin1Char('<')) + QStringLiteral("abc");
    // 5000 '<' followed by "abc".
    m_context.insert(QStringLiteral("unclosed"), unclosed);
    // The '<' characters count as text, so 4999 of them and the ellipsis make the limit of 5000.
    QCOMPARE(render(QStringLiteral("unclosed|truncatechars_html:5000"), false),
             QString(4999, QLatin1Char('<')) + QChar(0x2026));
}

// A list nested a thousand deep is written in full, each level indented.
void tst_DefaultFilters::deepList()
{
    // Deep enough to test the nesting, while still rendered on the main thread.
    constexpr int depth = 1000;
    // Built with nestedItems, so each level holds "a" and its child list.
    m_context.insert(QStringLiteral("deep"), nestedItems(depth));
    const QString output = render(QStringLiteral("deep|unordered_list"), false);
    // One "a" item per level: 1000 in all.
    QCOMPARE(output.count(QLatin1String("<li>a")), depth);
    // Every level but the innermost has a sublist: 999 in all.
    QCOMPARE(output.count(QLatin1String("</ul>")), depth - 1);
    // The first two levels, with one more tab for each level.
    QVERIFY(output.startsWith(QStringLiteral("\t<li>a\n\t<ul>\n\t\t<li>a\n\t\t<ul>\n")));
    // The innermost item sits 1000 tabs deep and, having no sublist, closes on its own line.
    const QString innermost = QString(depth, QLatin1Char('\t')) + QStringLiteral("<li>a</li>\n");
    QVERIFY(output.contains(innermost));
    // The output ends by closing the outermost list and item.
    QVERIFY(output.endsWith(QStringLiteral("\n\t</ul>\n\t</li>")));
}

/*
 * Values nested deeper than the stack of the rendering thread allows end
 * the render with an error, not a crash: here on a thread with 1 MiB of
 * stack, where the value itself is made and dropped on this thread.
 */
void tst_DefaultFilters::valuesNestedTooDeeply_data()
{
    // Rows hold only the expression; the values are built in valuesNestedTooDeeply.
    QTest::addColumn<QString>("expression");
    // Printing the value itself, with no filter.
    QTest::newRow("output") << QStringLiteral("deep");
    QTest::newRow("pprint") << QStringLiteral("deep|pprint");
    QTest::newRow("json_script") << QStringLiteral("deep|json_script:\"d\"");
    QTest::newRow("unordered_list") << QStringLiteral("deep|unordered_list");
    // The only row that uses items, the nestedItems value; the others use deep.
    QTest::newRow("unordered_list-items") << QStringLiteral("items|unordered_list");
    QTest::newRow("escape") << QStringLiteral("deep|escape");
    QTest::newRow("join") << QStringLiteral("deep|join:\",\"");
}

void tst_DefaultFilters::valuesNestedTooDeeply()
{
    QFETCH(QString, expression);
    // 30000 levels, meant to be too deep for the 1 MiB stack of the rendering thread.
    constexpr int depth = 30000;
    // Both values are built here on the test thread and destroyed when this function returns, so
    // neither building nor freeing them runs on the small stack.
    const QVariant deep = nestedLists(depth);
    const QVariant items = nestedItems(depth);
    // The template is compiled on the test thread and must compile without error.
    const Template t = m_engine.newTemplate(QStringLiteral("{{ %1 }}").arg(expression),
                                            QStringLiteral("deep"));
    QVERIFY(t->error() == NoError);
    // The "nested too deeply" warning is registered before rendering, so the failOnWarning set in
    // init does not fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nested too deeply")));
    // The lambda captures by reference; deep, items and t outlive the thread because wait()
    // returns only after it ends.
    QThread *thread = QThread::create([&] {
        // The context is built on the thread and destroyed there when the lambda ends.
        Context c({{QStringLiteral("deep"), deep}, {QStringLiteral("items"), items}});
        // The output is discarded; only the error recorded on the template is checked.
        std::ignore = t->render(&c);
    });
    // The stack size must be set before start(): 1024 * 1024 bytes.
    thread->setStackSize(1024 * 1024);
    thread->start();
    // Blocks until the thread has finished; the thread object is then deleted.
    QVERIFY(thread->wait());
    delete thread;
    // The render records its error on the template; it must be SyntaxError with the "nested too
    // deeply" message.
    QCOMPARE(t->error(), SyntaxError);
    // QVERIFY2 prints the actual message if the check fails.
    QVERIFY2(t->errorString().endsWith(QLatin1String("nested too deeply")),
             qPrintable(t->errorString()));
}

void tst_DefaultFilters::random()
{
    // Renders 200 times with escaping off, so "x&y" comes back raw.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(render(QStringLiteral("strs|random"), false));
    // The set must equal both items: every result is an item of the list, and each item came up at
    // least once.
    QCOMPARE(seen, (QSet<QString> {QStringLiteral("x&y"), QStringLiteral("z")}));
    // An empty list gives an empty string.
    QCOMPARE(render(QStringLiteral("nolist|random"), true), QString());
}

// Without an argument the distance is measured from the current time.
void tst_DefaultFilters::timesinceNow()
{
    // now is read once, so the values inserted below are fixed relative to each other.
    const QDateTime now = QDateTime::currentDateTime();
    // 10 days and 1 minute ago prints as "1 week, 3 days"; the minutes are dropped.
    m_context.insert(QStringLiteral("past"), now.addDays(-10).addSecs(-60));
    // The extra 60 seconds keep the distance above 10 days during the time between insert and
    // render, so it does not fall to "1 week, 2 days".
    m_context.insert(QStringLiteral("coming"), now.addDays(10).addSecs(60));
    // The same instant expressed in UTC gives the same distance from local now, so the values are
    // compared as instants.
    m_context.insert(QStringLiteral("coming_utc"), now.toUTC().addDays(10).addSecs(60));
    // Numbers and units here are joined by no-break spaces, U+00A0.
    QCOMPARE(render(QStringLiteral("past|timesince"), true),
             QStringLiteral("1\u00a0week, 3\u00a0days"));
    QCOMPARE(render(QStringLiteral("coming|timeuntil"), true),
             QStringLiteral("1\u00a0week, 3\u00a0days"));
    QCOMPARE(render(QStringLiteral("coming_utc|timeuntil"), true),
             QStringLiteral("1\u00a0week, 3\u00a0days"));
    // A future value measured with timesince gives zero.
    QCOMPARE(render(QStringLiteral("coming|timesince"), true), QStringLiteral("0\u00a0minutes"));
}

/*
 * Names of months and days, and a.m. and p.m., come from the locale of the
 * context's localizer (Qt's names); English locales and none keep Django's
 * English. So do the decimal point and the thousands separator of
 * floatformat.
 */
void tst_DefaultFilters::localizedNames_data()
{
    // A locale name for QLocale; an empty one means no localizer is set.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("output");

    // The weekday and month names and their abbreviations (D, M, b and N) come from Qt's German
    // names.
    QTest::newRow("German names") << "de_DE" << "d|date:\"l, j. F Y; D M b N\""
                                  << "Mittwoch, 2. Januar 2008; Mi. Jan jan Jan.";
    // a and A both give the German AM text.
    QTest::newRow("German a.m. and p.m.") << "de_DE" << "dt|time:\"a A\"" << "AM AM";
    // German noon gives "12 PM", not Django's "noon".
    QTest::newRow("German noon") << "de_DE" << "noon|time" << "12 PM";
    // In Russian, F gives the month name on its own and E the form used after a day number; the
    // two differ.
    QTest::newRow("Russian month alone and after a day")
            << "ru_RU" << "d|date:\"F, j E\"" << QStringLiteral("\u044f\u043d\u0432\u0430\u0440\u044c, 2 "
                                                           "\u044f\u043d\u0432\u0430\u0440\u044f");
    // r ignores the localizer and keeps the English names.
    QTest::newRow("RFC 5322 stays English") << "de_DE" << "utc|date:\"r\""
                                            << "Thu, 21 Dec 2000 16:01:07 +0000";
    // en_US keeps Django's own words such as "Oct." and "noon".
    QTest::newRow("English locale") << "en_US" << "noon|date:\"N j, P a\"" << "Oct. 7, noon p.m.";
    QTest::newRow("no locale") << "" << "d|date:\"F\"" << "January";
    // German uses "." for grouping and "," as the decimal point.
    QTest::newRow("German floatformat grouping")
            << "de_DE" << "big|floatformat:\"2g\"" << "12.345.678.901,00";
    QTest::newRow("German decimal point") << "de_DE" << "pi|floatformat:3" << "34,232";
    // 34.2 is too small to need a separator, and English keeps the "." decimal point.
    QTest::newRow("English floatformat grouping")
            << "en_US" << "pi|floatformat:\"g\"" << "34.2";
}

void tst_DefaultFilters::localizedNames()
{
    QFETCH(QString, locale);
    QFETCH(QString, expression);
    QFETCH(QString, output);

    // A new template per row, named "page".
    const Template t = m_engine.newTemplate(QStringLiteral("{{ %1 }}").arg(expression),
                                            QStringLiteral("page"));
    Context c(m_context);
    // An empty locale skips setLocalizer, leaving the context's own localizer.
    if (!locale.isEmpty())
        c.setLocalizer(QSharedPointer<QtLocalizer>::create(QLocale(locale)));
    const QString rendered = t->render(&c);
    // The dump row also records the locale, since the output depends on it.
    if (m_dump.isOpen()) {
        const QJsonObject row {{QStringLiteral("name"), QLatin1String(QTest::currentDataTag())},
                               {QStringLiteral("expression"), expression},
                               {QStringLiteral("locale"), locale},
                               {QStringLiteral("output"), rendered}};
        m_dump.write(QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n');
    }
    QCOMPARE(rendered, output);
}

// Generates main() with a QCoreApplication, no GUI, and runs all tests of tst_DefaultFilters.
QTEST_GUILESS_MAIN(tst_DefaultFilters)

#include "tst_defaultfilters.moc"
