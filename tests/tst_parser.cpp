// SPDX-License-Identifier: MIT
#include "testengine.h"

#include <torvo/parser.h>
#include <torvo/token.h>

#include <QtTest/QtTest>

using namespace Torvo;

// QTest calls init() before each test function, so each test starts by setting up the test
// libraries on the one shared engine.
class tst_Parser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void parse_data();
    void parse();
    void errors_data();
    void errors();
    void laterLibraryWins();
    void missingDefaultLibrary();
    void deepNesting();
    void tokenStream();
    void tagName_data();
    void tagName();
    void sourceText();

private:
    // The template is always named "page", which is why that name ends the error messages below.
    Template compile(const QString &content, bool smartTrim = false);
    Engine m_engine;
};

void tst_Parser::init()
{
    useTestLibraries(m_engine);
}

Template tst_Parser::compile(const QString &content, bool smartTrim)
{
    // Smart trim is set again on every compile because the engine is shared, so the setting from
    // one errors row does not carry into the next.
    m_engine.setSmartTrimEnabled(smartTrim);
    return m_engine.newTemplate(content, QStringLiteral("page"));
}

void tst_Parser::parse_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("output");

    QTest::newRow("text and variable") << "Hello {{ name }}!"
                                       << "Hello World!";
    QTest::newRow("empty body") << "{% wrap %}{% endwrap %}"
                                << "[]";
    QTest::newRow("nested bodies") << "a{% wrap %}b{% wrap %}{{ name }}{% endwrap %}{% endwrap %}"
                                   << "a[b[World]]";
    // Only the first word of a closing tag counts.
    QTest::newRow("closing tag with arguments") << "{% wrap %}x{% endwrap wrap %}"
                                                << "[x]";
    // Only the part before else is rendered, bracketed.
    QTest::newRow("two closing tags") << "{% cond %}a{% else %}b{% endcond %}"
                                      << "[a]";
    QTest::newRow("leading node after text") << "text{% lead %}"
                                             << "textlead";
    QTest::newRow("leading node in a body") << "{{ name }}{% wrap %}{% lead %}{% endwrap %}"
                                            << "World[lead]";
    // Inside skip, an unknown tag and an empty variable raise no error and render nothing.
    QTest::newRow("skipped body") << "{% skip %}{% nosuch %}{{ }}{% endskip %}!"
                                  << "[]!";
    // The same tag name renders differently once the other library is loaded.
    QTest::newRow("loaded library") << "{% count %}{% load torvo_othertags %}{% count %}"
                                    << "1[]other";
    // A string taken from the context has the string methods only.
    QTest::newRow("string attributes") << "{{ name.upper }}{{ name.size }}{{ name.0 }}"
                                       << "WORLD";
    // The arguments are joined by "|", and a filter applies to quoted literals as well as to
    // variables.
    QTest::newRow("expression arguments") << "{% echo name|upper \"a b\" 'c'|upper 3 %}"
                                          << "WORLD|a b|C|3";
}

void tst_Parser::parse()
{
    QFETCH(QString, content);
    QFETCH(QString, output);

    const Template t = compile(content);
    QCOMPARE(t->errorString(), QString());
    // Every parse row renders with name set to "World".
    Context c(QVariantHash{{QStringLiteral("name"), QStringLiteral("World")}});
    QCOMPARE(t->render(&c), output);
}

void tst_Parser::errors_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("smartTrim");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The message quotes the token that follows, and lines count from 0.
    QTest::newRow("empty variable") << "{{ }}abc" << false << int(EmptyVariableError)
                                    << "Empty variable before \"abc\", line 0, page";
    QTest::newRow("empty variable at the end") << "x\n{{ }}" << true << int(EmptyVariableError)
                                               << "Empty variable before \"\", line 1, page";
    // The quoted token is cut to its first 20 characters, "0123456789abcdefghij".
    QTest::newRow("next token cut to 20") << "{{ }}0123456789abcdefghijklmnop" << false
                                          << int(EmptyVariableError)
                                          << "Empty variable before \"0123456789abcdefghij\", "
                                             "line 0, page";
    QTest::newRow("empty block tag") << "{%%}x" << false << int(EmptyBlockTagError)
                                     << "Empty block tag before \"x\", line 0, page";
    QTest::newRow("unknown tag") << "{% foo %}" << false << int(InvalidBlockTagError)
                                 << "Invalid block tag on line 0: 'foo''. Did you forget to "
                                    "register or load this tag?";
    // Only a blank ends the tag name.
    QTest::newRow("tab after tag name") << "{% wrap\tx %}" << false << int(InvalidBlockTagError)
                                        << "Invalid block tag on line 0: 'wrap\tx''. Did you "
                                           "forget to register or load this tag?";
    // Inside a body the message lists the closing tags that are expected instead of asking about
    // registration.
    QTest::newRow("unknown tag in a body")
            << "{% cond %}\n{% foo %}{% endcond %}" << false << int(InvalidBlockTagError)
            << "Invalid block tag on line 1: 'foo', expected 'else', 'endcond'";
    // The line reported is the line of the opening tag (1), not the line where the text ends.
    QTest::newRow("unclosed body") << "\n{% wrap %}\nx" << false << int(UnclosedBlockTagError)
                                   << "Unclosed tag in template page. Expected one of: "
                                      "(endwrap), line 1, page";
    QTest::newRow("unclosed two-way body") << "{% cond %}x" << false << int(UnclosedBlockTagError)
                                           << "Unclosed tag in template page. Expected one of: "
                                              "(else endcond), line 0, page";
    // The place is named once, where the error arose, not again by each
    // enclosing tag it passes on its way out.
    QTest::newRow("placed once inside blocks")
            << "{% wrap %}\n{% wrap %}\n{{ a|nosuch }}{% endwrap %}{% endwrap %}" << false
            << int(UnknownFilterError) << "Unknown filter: nosuch, line 2, page";
    QTest::newRow("tag error placed once inside blocks")
            << "{% wrap %}\n{% wrap %}\n{% throw x %}{% endwrap %}{% endwrap %}" << false
            << int(SyntaxError) << "bad tag: throw x, line 2, page";
    QTest::newRow("unknown filter") << "\n\n{{ a|nosuch }}" << false << int(UnknownFilterError)
                                    << "Unknown filter: nosuch, line 2, page";
    // The expected text, including its double space, must match exactly.
    QTest::newRow("expression syntax") << "{{ a b }}" << false << int(SyntaxError)
                                       << "Could not parse the remainder,  b from a b, line 0, "
                                          "page";
    // The filtered value counts as one of the arguments, so needarg with none written has 1 of 2.
    QTest::newRow("filter argument") << "\n{{ a|needarg }}" << false << int(SyntaxError)
                                     << "needarg requires 2 arguments, 1 provided, line 1, page";
    QTest::newRow("filter argument in a tag") << "{% echo a|noarg:1 %}" << false
                                              << int(SyntaxError)
                                              << "noarg requires 1 arguments, 2 provided, line 0, "
                                                 "page";
    QTest::newRow("variable syntax") << "{{ a. }}" << false << int(SyntaxError)
                                     << "Variable may not end with a dot: a., line 0, page";
    QTest::newRow("tag argument syntax") << "{% echo a|nosuch %}" << false
                                         << int(UnknownFilterError)
                                         << "Unknown filter: nosuch, line 0, page";
    // A tag factory that gives no node is reported as EmptyBlockTagError.
    QTest::newRow("factory without node") << "{% null %}" << false << int(EmptyBlockTagError)
                                          << "Failed to get node from null, line 0, page";
    QTest::newRow("factory throws") << "\n{% throw x y %}" << false << int(SyntaxError)
                                    << "bad tag: throw x y, line 1, page";
    // A leading node is accepted after text (see parse_data) but not after a variable.
    QTest::newRow("leading node after variable") << "{{ a }}{% lead %}" << false
                                                 << int(SyntaxError)
                                                 << "Node appeared twice in template: LeadNode";
    // For skip, a closing tag with an extra word does not count, unlike endwrap in parse_data.
    QTest::newRow("no closing tag to skip to") << "{% skip %}{% endskip x %}" << false
                                               << int(UnclosedBlockTagError)
                                               << "No closing tag found for endskip, line 0, page";
    QTest::newRow("library not found") << "{% load nosuch %}" << false << int(SyntaxError)
                                       << "Plugin library 'nosuch' not found., line 0, page";
    // Names with a path or a wildcard are not resolved and are reported as not found.
    QTest::newRow("library name with a path")
            << "{% load ../plugins/vx6/torvo/torvo_othertags %}" << false << int(SyntaxError)
            << "Plugin library '../plugins/vx6/torvo/torvo_othertags' not found., line 0, page";
    QTest::newRow("library name with a wildcard") << "{% load torvo_other* %}" << false
                                                  << int(SyntaxError)
                                                  << "Plugin library 'torvo_other*' not found., "
                                                     "line 0, page";
}

void tst_Parser::errors()
{
    QFETCH(QString, content);
    QFETCH(bool, smartTrim);
    QFETCH(int, code);
    QFETCH(QString, message);

    // This expects and hides one warning of any text; QTest fails a test if an expected message
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const Template t = compile(content, smartTrim);
    QCOMPARE(t->errorString(), message);
    QCOMPARE(int(t->error()), code);
}

// Of two libraries with the same tag and filter names, the one opened later wins.
void tst_Parser::laterLibraryWins()
{
    // torvo_othertags is listed second, so its count tag and upper filter are the ones used.
    useTestLibraries(m_engine,
                     {QStringLiteral("torvo_testtags"), QStringLiteral("torvo_othertags")});
    const Template t = compile(QStringLiteral("{% count %}{{ a|upper }}"));
    Context c;
    QCOMPARE(t->render(&c), QStringLiteral("otherother"));
}

void tst_Parser::missingDefaultLibrary()
{
    // A default library that cannot be found makes even plain text fail to compile.
    useTestLibraries(m_engine, {QStringLiteral("torvo_testtags"), QStringLiteral("nosuch")});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const Template t = compile(QStringLiteral("text"));
    QCOMPARE(t->errorString(), QStringLiteral("Plugin library 'nosuch' not found."));
    QCOMPARE(t->error(), SyntaxError);
}

// Nesting is bounded, so that no template can exhaust the stack; the error
// names each enclosing tag on its way out.
void tst_Parser::deepNesting()
{
    // depth opening tags, then "x", then depth closing tags.
    const auto nested = [](int depth) {
        return QStringLiteral("{% wrap %}").repeated(depth) + QStringLiteral("x")
                + QStringLiteral("{% endwrap %}").repeated(depth);
    };
    Context c;
    const QString deep = QStringLiteral("[").repeated(255) + QStringLiteral("x")
            + QStringLiteral("]").repeated(255);
    // 255 levels still compile and render.
    QCOMPARE(compile(nested(255))->render(&c), deep);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    // Far past the limit, the error message also names every enclosing tag, so only its start is
    // compared, and only its first 100 characters are shown on failure.
    const Template t = compile(nested(100000));
    QCOMPARE(t->error(), SyntaxError);
    QVERIFY2(t->errorString().startsWith(
                     QStringLiteral("Block tags nested more than 256 levels deep, line 0, page")),
             qPrintable(t->errorString().left(100)));
}

/*
 * The tags' view of the tokens: taken in text order, put back in front,
 * also before the first one, while the caller's list stays as it was.
 */
void tst_Parser::tokenStream()
{
    // Each token is given as type, line and content.
    const QList<Token> tokens{{TextToken, 0, QStringLiteral("a")},
                              {BlockToken, 0, QStringLiteral("b")},
                              {TextToken, 1, QStringLiteral("c")}};
    Parser parser(tokens, nullptr);
    // A token can be put back even before the first one has been taken.
    parser.prependToken({VariableToken, 0, QStringLiteral("first")});
    QCOMPARE(parser.takeNextToken().content, QStringLiteral("first"));
    QCOMPARE(parser.takeNextToken().content, QStringLiteral("a"));
    parser.prependToken({VariableToken, 0, QStringLiteral("again")});
    QCOMPARE(parser.takeNextToken().content, QStringLiteral("again"));
    // This drops "b" without returning it.
    parser.removeNextToken();
    QVERIFY(parser.hasNextToken());
    QCOMPARE(parser.takeNextToken().content, QStringLiteral("c"));
    QVERIFY(!parser.hasNextToken());
    // Taking past the end gives an empty text token rather than failing.
    const Token past = parser.takeNextToken();
    QCOMPARE(past.type, int(TextToken));
    QCOMPARE(past.content, QString());
    // The parser's taking and removing leave the caller's list untouched.
    QCOMPARE(tokens.at(1).content, QStringLiteral("b"));
}

// The name a tag is dispatched by: up to the first space, and only a space.
void tst_Parser::tagName_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("name");

    QTest::newRow("with arguments") << "if a and b"
                                    << "if";
    QTest::newRow("alone") << "endif"
                           << "endif";
    QTest::newRow("tab") << "block\tname x"
                         << "block\tname";
    // A leading space ends the name at once, giving an empty name.
    QTest::newRow("leading space") << " x"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_Parser::tagName()
{
    QFETCH(QString, content);
    QFETCH(QString, name);

    QCOMPARE(Parser::tagName(content), name);
}

// Spans of the template text; outside it, or without a text, nothing.
void tst_Parser::sourceText()
{
    // sourceText(start, length) over the 9-character text: (1, 7) gives "{{ b }}". A span ending
    // exactly at the end is empty but not null. One that runs past the end, or has a negative
    // start or length, is null.
    const Parser parser(QStringLiteral("a{{ b }}c"), {}, nullptr);
    QCOMPARE(parser.sourceText(1, 7), QStringLiteral("{{ b }}"));
    QVERIFY(parser.sourceText(9, 0).isEmpty());
    QVERIFY(!parser.sourceText(9, 0).isNull());
    QVERIFY(parser.sourceText(8, 2).isNull());
    QVERIFY(parser.sourceText(-1, 1).isNull());
    QVERIFY(parser.sourceText(1, -1).isNull());

    // A parser made without template text has no spans to give.
    const Parser withoutText({}, nullptr);
    QVERIFY(withoutText.sourceText(0, 1).isNull());
}

// A QCoreApplication is created, but no GUI application.
QTEST_GUILESS_MAIN(tst_Parser)

#include "tst_parser.moc"
