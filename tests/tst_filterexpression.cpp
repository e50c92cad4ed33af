// SPDX-License-Identifier: MIT
#include "bracketstream.h"
#include "testengine.h"

#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/util.h>
#include <torvo/variablenode.h>

#include <QtTest/QtTest>

#include <thread>
#include <tuple>

using namespace Torvo;

namespace {

// The subject as the tests write it: lookups joined by dots, a literal as
// its text, "_(...)" around a localized one, "-" for none.
QString describe(const Variable &v)
{
    if (!v.isValid())
        return QStringLiteral("-");
    // For a constant the parsed literal's text is used, so the row written as 'it\'s' is compared
    // as it's, with the escape already resolved.
    const QString text = v.isConstant() ? getSafeString(v.literal()).nested()
                                        : v.lookups().join(QLatin1Char('.'));
    // A localized subject keeps its lookup or literal text inside "_(...)"; "_(a.b)" and "_(1.5)"
    // in the grammar rows both take this path.
    return v.isLocalized() ? QStringLiteral("_(%1)").arg(text) : text;
}

// Holds a filter that calls reached() inside its call until the test lets
// it go on.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Released by the thread inside the filter's call; the test thread acquires it to learn that
    // the call is under way.
    QSemaphore inside;
    // Acquired by the thread inside the call, so that thread stays blocked until the test thread
    // releases it after looking at the filter.
    QSemaphore proceed;

public slots:
    // The order matters: releasing inside first lets the waiting test thread wake, while this
    // thread then blocks on proceed and so keeps the call open.
    void reached()
    {
        inside.release();
        proceed.acquire();
    }
};

// Builds a context value with chosen marks; marked("<b>", true) is safe and not marked for escape,
// and marked("<u>", false, true) is unsafe and marked for escape.
SafeString marked(const char *text, bool safe, bool needsEscape = false)
{
    SafeString s(QString::fromUtf8(text), safe ? SafeString::IsSafe : SafeString::IsNotSafe);
    s.setNeedsEscape(needsEscape);
    return s;
}

} // namespace

// Every test builds its expressions against the one parser made in initTestCase, so each filter
// name resolves to the test libraries that useTestLibraries installs on m_engine.
class tst_FilterExpression : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grammar_data();
    void grammar();
    void errors_data();
    void errors();
    void withoutParser();
    void resolve_data();
    void resolve();
    void contextDuringCallOnly();
    void callStateOfNestedCalls();
    void callStateStaysOnItsThread();
    void writesToStream();
    void listsAndTruth();

private:
    // Passes the text and the shared parser to the FilterExpression constructor; errors() relies
    // on parse faults escaping from here as an Exception.
    FilterExpression expression(const QString &text);

    // Members are destroyed in reverse order, so the parser goes first, then the template, and the
    // engine last; the template holds &m_engine and the parser holds the template's raw pointer.
    Engine m_engine;
    std::unique_ptr<TemplateImpl> m_template;
    std::unique_ptr<Parser> m_parser;
};

void tst_FilterExpression::initTestCase()
{
    // The test libraries have to be installed before the template and parser exist, because the
    // parser is the source of every filter lookup.
    useTestLibraries(m_engine);
    m_template = std::make_unique<TemplateImpl>(&m_engine);
    // The token list is empty because this parser parses no template; it only serves filters to
    // FilterExpression and getFilter.
    m_parser = std::make_unique<Parser>(QList<Token>(), m_template.get());
}

FilterExpression tst_FilterExpression::expression(const QString &text)
{
    return FilterExpression(text, m_parser.get());
}

void tst_FilterExpression::grammar_data()
{
    // The subject is compared in the form describe() prints, and the filters are compared as the
    // ordered list of their names.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("filters");

    const QStringList none;
    QTest::newRow("dotted name, filter") << "a.b.c|upper"
                                         << "a.b.c" << QStringList{QStringLiteral("upper")};
    QTest::newRow("argument with blank") << "a|arg:\"x y\"|upper"
                                         << "a" << QStringList{"arg", "upper"};
    QTest::newRow("localized argument") << "a|arg:_(\"x\")"
                                        << "a" << QStringList{"arg"};
    // The names are read again from the text: a bar inside an argument is
    // no filter.
    QTest::newRow("bar in argument") << "a|arg:\"x|y\"|upper"
                                     << "a" << QStringList{"arg", "upper"};
    // The arguments -1 and 1e3 are read as numbers, while a dash before a subject name is a syntax
    // error (see the errors rows).
    QTest::newRow("number arguments") << "a|arg:-1|arg:1e3"
                                      << "a" << QStringList{"arg", "arg"};
    // A filter with no subject still appears in filters(), but the expression counts as invalid,
    // because validity follows the subject alone.
    QTest::newRow("no subject") << "|upper"
                                << "-" << QStringList{"upper"};
    // Empty text gives an invalid subject and no filters, and it raises no exception.
    QTest::newRow("empty") << ""
                           << "-" << none;
    QTest::newRow("string literal") << "'it\\'s'"
                                    << "it's" << none;
    QTest::newRow("localized name") << "_(a.b)|upper"
                                    << "_(a.b)" << QStringList{"upper"};
    QTest::newRow("localized number") << "_(1.5)"
                                      << "_(1.5)" << none;
    // A number after the subject replaces it.
    QTest::newRow("number after string") << "\"abc\"5"
                                         << "5" << none;
    // The "-3" is read as one signed number that replaces 5, in the same way as the row above.
    QTest::newRow("signed number after number") << "5-3"
                                                << "-3" << none;
    // Filters that declare how they take an argument, written that way; and
    // one that declares nothing, either way.
    QTest::newRow("declared arguments")
            << "a|noarg|needarg:1|maybearg|maybearg:2|arg|arg:3"
            << "a" << QStringList{"noarg", "needarg", "maybearg", "maybearg", "arg", "arg"};
}

void tst_FilterExpression::grammar()
{
    QFETCH(QString, text);
    QFETCH(QString, subject);
    QFETCH(QStringList, filters);

    const FilterExpression fe = expression(text);
    QCOMPARE(describe(fe.variable()), subject);
    QCOMPARE(fe.filters(), filters);
    QCOMPARE(fe.hasFilters(), !filters.isEmpty());
    // Validity is tied only to the subject, as the "|upper" row shows: it has filters yet is
    // invalid.
    QCOMPARE(fe.isValid(), subject != QLatin1String("-"));
}

void tst_FilterExpression::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Codes are stored as int so that the comparison in errors() is made between plain integers.
    const int syntax = SyntaxError;
    // In these rows a trailing part that cannot be read is reported as "the remainder" with the
    // whole text, while a gap skipped between parts that do match is reported as "some
    // characters".
    QTest::newRow("blank between names") << "foo bar" << syntax
                                         << "Could not parse the remainder,  bar from foo bar";
    QTest::newRow("skipped word") << "foo|upper baz|arg" << syntax
                                  << "Could not parse some characters: \" baz\"";
    QTest::newRow("blank before filter") << "x |upper" << syntax
                                         << "Could not parse some characters: \" \"";
    QTest::newRow("two bars") << "a||upper" << syntax << "Could not parse some characters: \"|\"";
    QTest::newRow("colon at the end") << "foo|arg:" << syntax
                                      << "Could not parse the remainder, : from foo|arg:";
    QTest::newRow("second argument") << "a|arg:b:c" << syntax
                                     << "Could not parse the remainder, :c from a|arg:b:c";
    QTest::newRow("argument without filter") << ":x" << syntax
                                             << "Could not parse the remainder, :x from :x";
    QTest::newRow("argument of the subject") << "a:b" << syntax
                                             << "Could not parse the remainder, :b from a:b";
    // An empty argument followed by another filter is an EmptyVariableError, whereas "foo|arg:" at
    // the very end is a syntax error.
    QTest::newRow("missing argument") << "foo|arg:|upper" << int(EmptyVariableError)
                                      << "Missing argument to filter: arg";
    QTest::newRow("blank after bar") << "a| upper" << syntax
                                     << "Could not parse the remainder, | upper from a| upper";
    QTest::newRow("blank after colon") << "a|arg: x" << syntax
                                       << "Could not parse the remainder, : x from a|arg: x";
    QTest::newRow("dash in name") << "foo-bar" << syntax
                                  << "Could not parse the remainder, -bar from foo-bar";
    QTest::newRow("dash before name") << "-a" << syntax
                                      << "Could not parse the remainder, -a from -a";
    QTest::newRow("unknown filter") << "a|nosuch" << int(UnknownFilterError)
                                    << "Unknown filter: nosuch";
    // The counts include the subject: noarg given one argument reports 2 provided, and needarg
    // given none reports 1.
    QTest::newRow("argument refused") << "a|noarg:1" << syntax
                                      << "noarg requires 1 arguments, 2 provided";
    QTest::newRow("argument required") << "a|needarg" << syntax
                                       << "needarg requires 2 arguments, 1 provided";
    // The filter is checked before what follows it is read.
    QTest::newRow("argument required before a later fault") << "a|needarg|nosuch" << syntax
                                                            << "needarg requires 2 arguments, 1 "
                                                               "provided";
    QTest::newRow("trailing dot") << "a." << syntax << "Variable may not end with a dot: a.";
    QTest::newRow("underscore attribute") << "a._b|upper" << syntax
                                          << "Variables and attributes may not begin with "
                                             "underscores: a._b";
}

void tst_FilterExpression::errors()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, message);

    // A normal return from expression() reaches QFAIL. The exception's message() is compared here,
    // while withoutParser compares description(), which carries an extra note.
    try {
        expression(text);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(int(e.errorCode()), code);
    }
}

// Without a parser no library is open: a subject alone works, a filter is
// unknown.
void tst_FilterExpression::withoutParser()
{
    // The subject "a" resolves through the context with no parser at all, which gives 5.
    Context c(QVariantHash{{QStringLiteral("a"), 5}});
    QCOMPARE(FilterExpression(QStringLiteral("a"), nullptr).resolve(&c), QVariant(5));
    try {
        FilterExpression(QStringLiteral("a|upper"), nullptr);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(int(e.errorCode()), int(UnknownFilterError));
        QCOMPARE(e.description(), QStringLiteral("Unknown filter: upper (an expression built "
                                                 "without a parser has no filters)"));
    }
}

void tst_FilterExpression::resolve_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("autoescape");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<bool>("needsEscape");

    // Turns UTF-8 literals into QString variants for the expected column.
    const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };

    // How arguments arrive: non-empty strings as SafeStrings, safe when written
    // as literals; empty strings and other values as they are.
    QTest::newRow("literal argument") << "a|arg:\"lit\"" << true << text("lit:safe") << false << false;
    QTest::newRow("localized literal argument") << "a|arg:_('lit')" << true << text("lit:safe")
                                                << false << false;
    QTest::newRow("string variable argument") << "a|arg:plain" << true << text("<i>:unsafe")
                                              << false << false;
    QTest::newRow("empty string argument") << "a|arg:empty" << true << text(":unsafe") << false
                                           << false;
    QTest::newRow("number argument") << "a|arg:number" << true << text("int:5") << false << false;
    QTest::newRow("literal number argument") << "a|arg:2.5" << true << text("double:2.5") << false
                                             << false;
    QTest::newRow("no argument") << "a|arg" << true << text("none") << false << false;
    // Autoescape is off in this row only, and the probe filter reports that it saw both the
    // context and the flag.
    QTest::newRow("autoescape reaches the filter") << "a|probe" << false
                                                   << text("context:yes autoescape:off") << false
                                                   << false;

    // How results are marked.
    QTest::newRow("safe filter keeps safe input safe") << "safe|safeupper" << true << text("<B>")
                                                       << true << false;
    QTest::newRow("unsafe filter loses safety") << "safe|upper" << true << text("<B>") << false
                                                << false;
    QTest::newRow("safe filter on unsafe input") << "plain|safeupper" << true << text("<I>")
                                                 << false << false;
    // Autoescape is off here. The needsEscape mark of the input "<u>" survives upper, while the
    // result stays unsafe.
    QTest::newRow("escape mark carries over") << "marked|upper" << false << text("<U>") << false
                                              << true;
    QTest::newRow("filter's own marks stay") << "plain|escape" << true << text("&lt;i&gt;")
                                             << false << false;
    // escape on a safe input returns a safe result, unlike escape on the unsafe plain value in the
    // row above.
    QTest::newRow("safe input through escape") << "safe|escape" << true << text("&lt;b&gt;")
                                               << true << false;
    QTest::newRow("non-string result") << "plain|five" << true << QVariant(5) << false << false;
    // Trace: plain "<i>" becomes "<I>" through upper, arg:"x" replaces it with "x:safe", and
    // safeupper gives "X:SAFE", which is left unsafe.
    QTest::newRow("chain") << "plain|upper|arg:\"x\"|safeupper" << true << text("X:SAFE") << false
                           << false;
}

void tst_FilterExpression::resolve()
{
    QFETCH(QString, text);
    QFETCH(bool, autoescape);
    QFETCH(QVariant, expected);
    QFETCH(bool, safe);
    QFETCH(bool, needsEscape);

    // One context covers every argument form and every mark the rows use: an int, a string with
    // markup, an empty string, and two SafeStrings with different marks.
    Context c(QVariantHash{
            {QStringLiteral("a"), 1},
            {QStringLiteral("plain"), QStringLiteral("<i>")},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("number"), 5},
            {QStringLiteral("safe"), QVariant::fromValue(marked("<b>", true))},
            {QStringLiteral("marked"), QVariant::fromValue(marked("<u>", false, true))},
    });
    // The flag is set before both the resolve and the render below, so both paths see the same
    // autoescape.
    c.setAutoEscape(autoescape);
    const QVariant result = expression(text).resolve(&c);

    // Rendered in {{ }}, the result is written as its marks say.
    QString rendered;
    QString written;
    OutputStream renderStream(&rendered);
    OutputStream valueStream(&written);
    const VariableNode node(expression(text));
    node.render(&renderStream, &c);
    node.streamValueInContext(&valueStream, result, &c);
    QCOMPARE(rendered, written);

    // Only string results are checked as SafeString with their marks; any other result, such as
    // the int 5, is compared as a plain QVariant.
    if (!isSafeString(expected)) {
        QCOMPARE(result, expected);
        return;
    }
    // A string result has to arrive wrapped as a SafeString, because a plain QString would carry
    // no safe or escape marks to check.
    QCOMPARE(result.typeId(), qMetaTypeId<SafeString>());
    const SafeString s = result.value<SafeString>();
    QCOMPARE(static_cast<const QString &>(s.nested()), expected.toString());
    QCOMPARE(s.isSafe(), safe);
    QCOMPARE(s.needsEscape(), needsEscape);
}

// A filter sees the context only while it runs, also when it throws.
void tst_FilterExpression::contextDuringCallOnly()
{
    Context c;
    // The probe filter is taken from the parser and checked before and after the call; no context
    // may be visible outside the call.
    const QSharedPointer<Filter> probe = m_parser->getFilter(QStringLiteral("probe"));
    QVERIFY(!probe->context());
    QCOMPARE(expression(QStringLiteral("a|probe")).resolve(&c).value<SafeString>().nested(),
             QStringLiteral("context:yes autoescape:on"));
    QVERIFY(!probe->context());

    const QSharedPointer<Filter> boom = m_parser->getFilter(QStringLiteral("boom"));
    // Assigning to std::ignore discards the returned value without an unused-result warning, since
    // only the throw matters here.
    QVERIFY_THROWS_EXCEPTION(Exception,
                             std::ignore = expression(QStringLiteral("a|boom")).resolve(&c));
    // The boom filter throws during its call, yet afterwards it must show no context.
    QVERIFY(!boom->context());
}

/*
 * A filter that renders a template inside its call sees its own stream and
 * context again afterwards, and once the call is over nothing of it stays.
 */
void tst_FilterExpression::callStateOfNestedCalls()
{
    // The inner template escapes the safe "<" with the escape filter, so its output is "&lt;" even
    // though v is marked safe.
    Context c(QVariantHash{
            {QStringLiteral("v"), QVariant::fromValue(marked("<", true))},
            {QStringLiteral("inner"),
             QVariant::fromValue(m_engine.newTemplate(QStringLiteral("{{ v|escape }}"),
                                                      QStringLiteral("inner")))},
    });
    BracketStream brackets;
    // The expected result has three parts split by bars: what witness sees before the nested
    // render, the inner template's output, and what it sees after. The outer parts match, so the
    // nested render restored the outer stream and context.
    const QVariant result = expression(QStringLiteral("v|witness")).resolve(&brackets, &c);
    QCOMPARE(getSafeString(result).nested(), QStringLiteral("context [<]|&lt;|context [<]"));

    const QSharedPointer<Filter> witness = m_parser->getFilter(QStringLiteral("witness"));
    // Once the call is over the filter has no context, and escaping a plain "<" gives "&lt;".
    QVERIFY(!witness->context());
    QCOMPARE(witness->escape(QStringLiteral("<")).nested(), QStringLiteral("&lt;"));
}

// While one thread is inside a filter's call, another sees no call of it.
void tst_FilterExpression::callStateStaysOnItsThread()
{
    Gate gate;
    // The gate is stored as a QObject pointer. If nothing in the call released gate.inside, the
    // acquire below would block for ever.
    Context c(QVariantHash{{QStringLiteral("gate"), QVariant::fromValue<QObject *>(&gate)}});
    const FilterExpression fe = expression(QStringLiteral("v|witness"));
    QString seenInside;
    std::thread rendering([&] {
        BracketStream brackets;
        // This runs on another thread; resolve is called on the const fe, which the main thread
        // does not touch while this thread runs.
        seenInside = getSafeString(fe.resolve(&brackets, &c)).nested();
    });
    // The main thread blocks here until the rendering thread is inside the witness call.
    gate.inside.acquire();
    const QSharedPointer<Filter> witness = m_parser->getFilter(QStringLiteral("witness"));
    const bool contextHere = witness->context() != nullptr;
    const QString escapedHere = witness->escape(QStringLiteral("<")).nested();
    // This must come after the reads above and before join; otherwise the rendering thread stays
    // blocked in reached() and join never returns.
    gate.proceed.release();
    rendering.join();

    // The checks come after join, because a failing QVERIFY returns at once, and a still-joinable
    // std::thread would then be destroyed and call std::terminate.
    QVERIFY(!contextHere);
    QCOMPARE(escapedHere, QStringLiteral("&lt;"));
    // Unlike in the nested test, the middle part is empty here.
    QCOMPARE(seenInside, QStringLiteral("context [<]||context [<]"));
}

void tst_FilterExpression::writesToStream()
{
    Context c(QVariantHash{{QStringLiteral("plain"), QStringLiteral("<i>")}});
    QString output;
    QTextStream text(&output);
    OutputStream stream(&text);
    const FilterExpression fe = expression(QStringLiteral("plain|upper"));
    fe.resolve(&stream, &c);
    // QTextStream buffers its writes, so output holds the text only after this flush.
    text.flush();
    // The final text, unescaped; escaping is the caller's business.
    QCOMPARE(output, QStringLiteral("<I>"));
}

void tst_FilterExpression::listsAndTruth()
{
    Context c(QVariantHash{{QStringLiteral("list"), QVariantList{1, 2}},
                           {QStringLiteral("zero"), 0}});
    // A list variable converts element by element.
    QCOMPARE(expression(QStringLiteral("list")).toList(&c), (QVariantList{1, 2}));
    // A scalar 0 gives an empty list and is false, while a non-empty list is true.
    QVERIFY(expression(QStringLiteral("zero")).toList(&c).isEmpty());
    QVERIFY(expression(QStringLiteral("list")).isTrue(&c));
    QVERIFY(!expression(QStringLiteral("zero")).isTrue(&c));
    // A missing variable, and a default-constructed expression, both resolve to an invalid
    // QVariant rather than throwing.
    QVERIFY(!expression(QStringLiteral("missing")).resolve(&c).isValid());
    QVERIFY(!FilterExpression().resolve(&c).isValid());
}

QTEST_GUILESS_MAIN(tst_FilterExpression)
#include "tst_filterexpression.moc"
