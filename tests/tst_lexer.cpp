// SPDX-License-Identifier: MIT
#include "pipeline/lexer_p.h"

#include <QtCore/qrandom.h>
#include <QtTest/QtTest>

using Torvo::Lexer;
using Torvo::Token;

// Needed so that Lexer::TrimMode can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Lexer::TrimMode)

namespace {

// Bit flags choosing which trim modes a row is added for; AllModes, 1|2|4 = 7, adds one row for
// each of the three modes.
enum Modes {
    Plain = 1,
    SmartTrim = 2,
    TrimBlocks = 4,
    AllModes = Plain | SmartTrim | TrimBlocks
};

// Expected tokens are only compared through describe(), which reads type, line and content, so the
// helpers fill just these three.
Token token(int type, int line, const QString &content)
{
    return Token{type, line, content};
}

Token text(int line, const QString &content)
{
    return token(Torvo::TextToken, line, content);
}

Token text(int line, const char *content)
{
    return text(line, QString::fromUtf8(content));
}

Token variable(int line, const QString &content)
{
    return token(Torvo::VariableToken, line, content);
}

Token variable(int line, const char *content)
{
    return variable(line, QString::fromUtf8(content));
}

Token block(int line, const char *content)
{
    return token(Torvo::BlockToken, line, QString::fromUtf8(content));
}

// Builds a string unit by unit so lone surrogates, which a UTF-8 literal cannot carry, can be
// placed in test input.
QString utf16(std::initializer_list<char16_t> units)
{
    QString result;
    for (char16_t unit : units)
        result.append(QChar(unit));
    return result;
}

// One line a token, «kind line "content"», with control characters and
// anything beyond ASCII spelled out so that a failing comparison shows them.
QStringList describe(const QList<Token> &tokens)
{
    // Types 0 to 3 get these names; any other type prints as its number, so an unexpected type
    // still shows in a failing comparison.
    static const char *const kinds[] = {"text", "variable", "block", "comment"};
    QStringList lines;
    for (const Token &t : tokens) {
        QString content;
        for (QChar c : t.content) {
            if (c == u'\n')
                content += QLatin1String("\\n");
            else if (c == u'\r')
                content += QLatin1String("\\r");
            else if (c == u'\t')
                content += QLatin1String("\\t");
            else if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                content += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                content += c;
        }
        const QString kind = t.type >= 0 && t.type < 4 ? QLatin1String(kinds[t.type])
                                                        : QString::number(t.type);
        // For example text(1, "a\n") prints as: text 1 "a\n".
        lines << QStringLiteral("%1 %2 \"%3\"").arg(kind).arg(t.lineNumber).arg(content);
    }
    return lines;
}

// Up to maxLength units drawn from alphabet.
template <size_t N>
QString randomInput(QRandomGenerator &random, const char16_t (&alphabet)[N], int maxLength)
{
    QString input;
    // bounded() gives 0 to maxLength - 1, so empty inputs are drawn too.
    const int length = random.bounded(maxLength);
    for (int i = 0; i < length; ++i)
        input.append(QChar(alphabet[random.bounded(int(N))]));
    return input;
}

// Adds one row per mode set in modes, suffixed with the mode, so rows whose expectations differ by
// mode share a name and are told apart by the suffix.
void addRows(const char *name, const QString &input, int modes, const QList<Token> &expected)
{
    if (modes & Plain)
        QTest::addRow("%s, plain", name) << input << Lexer::NoSmartTrim << describe(expected);
    if (modes & SmartTrim)
        QTest::addRow("%s, smart-trim", name) << input << Lexer::SmartTrim << describe(expected);
    if (modes & TrimBlocks)
        QTest::addRow("%s, trim-blocks", name) << input << Lexer::TrimBlocks << describe(expected);
}

void addRows(const char *name, const char *input, int modes, const QList<Token> &expected)
{
    addRows(name, QString::fromUtf8(input), modes, expected);
}

// For tests that take only a mode: one row for each of the three trim modes.
void addModeColumn()
{
    QTest::addColumn<Lexer::TrimMode>("mode");
    QTest::newRow("plain") << Lexer::NoSmartTrim;
    QTest::newRow("smart-trim") << Lexer::SmartTrim;
    QTest::newRow("trim-blocks") << Lexer::TrimBlocks;
}

} // namespace

class tst_Lexer : public QObject
{
    Q_OBJECT

private slots:
    void tokenize_data();
    void tokenize();
    void tokenizeAgain();
    void sourceSpans_data();
    void sourceSpans();
    void columns_data();
    void columns();
    void longRunOfBraces_data();
    void longRunOfBraces();
    void randomText_data();
    void randomText();
    void answersAllAtOnce_data();
    void answersAllAtOnce();
    void directScan();
    void textAsViews_data();
    void textAsViews();
};

void tst_Lexer::tokenize_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<Lexer::TrimMode>("mode");
    QTest::addColumn<QStringList>("expected");

    // Even empty input gives one token, an empty text.
    addRows("empty text", "", AllModes, {text(0, "")});
    addRows("variable in text", "Hello {{ name }}!", AllModes,
            {text(0, "Hello "), variable(0, "name"), text(0, "!")});
    // Plain mode ends with an empty text after the last construct; smart trim, in the next row,
    // leaves it out.
    addRows("tags", "{% if a %}x{% endif %}", Plain,
            {text(0, ""), block(0, "if a"), text(0, "x"), block(0, "endif"), text(0, "")});
    addRows("tags", "{% if a %}x{% endif %}", SmartTrim,
            {text(0, ""), block(0, "if a"), text(0, "x"), block(0, "endif")});
    // Plain mode puts an empty text between adjacent constructs, so text and constructs alternate.
    addRows("adjacent variables", "{{ a }}{{ b }}", Plain,
            {text(0, ""), variable(0, "a"), text(0, ""), variable(0, "b"), text(0, "")});
    addRows("adjacent variables", "{{ a }}{{ b }}", SmartTrim,
            {text(0, ""), variable(0, "a"), text(0, ""), variable(0, "b")});
    // A comment gives no token, and the texts on either side stay two tokens rather than being
    // joined.
    addRows("comment dropped", "a{# c #}b", AllModes, {text(0, "a"), text(0, "b")});

    // Delimiters: only } closes; a second % or # goes back inside.
    addRows("doubled percent", "{% a %%} {% b %}", Plain,
            {text(0, ""), block(0, "a %%} {% b"), text(0, "")});
    addRows("doubled percent", "{% a %%} {% b %}", SmartTrim,
            {text(0, ""), block(0, "a %%} {% b")});
    // In "{{%" the second brace opens the tag, so the first brace is left as text.
    addRows("{{% opens a tag", "{{% t %}", Plain, {text(0, "{"), block(0, "t"), text(0, "")});
    addRows("{{# opens a comment", "{{# c #}x", AllModes, {text(0, "{"), text(0, "x")});
    // The first {{ opens the variable and the first }} closes it, so the content is "{ a" and the
    // last brace is text.
    addRows("three braces", "{{{ a }}}", AllModes,
            {text(0, ""), variable(0, "{ a"), text(0, "}")});
    // With nothing between the braces, "{{}}" is not a variable, while "{{ }}" below is an empty
    // one.
    addRows("{{}} is text", "{{}}", AllModes, {text(0, "{{}}")});
    addRows("empty variable", "{{ }}", Plain, {text(0, ""), variable(0, ""), text(0, "")});
    addRows("empty variable", "{{ }}", SmartTrim, {text(0, ""), variable(0, "")});
    addRows("empty tag", "{%%}", Plain, {text(0, ""), block(0, ""), text(0, "")});
    // Closers with no opener are plain text.
    addRows("stray closers", "a }} b %} c #}", AllModes, {text(0, "a }} b %} c #}")});

    // Unfinished constructs are text.
    addRows("lone brace at the end", "abc{", AllModes, {text(0, "abc{")});
    addRows("unclosed variable at the end", "x {{ a }", AllModes, {text(0, "x {{ a }")});
    addRows("unclosed tag at the end", "{% a %", AllModes, {text(0, "{% a %")});
    addRows("unclosed comment at the end", "{# a", AllModes, {text(0, "{# a")});

    // Line numbers; a newline abandons an unclosed construct.
    addRows("blank line", "x\n\ny", AllModes, {text(2, "x\n\ny")});
    // The newline comes before the closing }}, so the whole of "{{ a\n b }}c" is one text token.
    addRows("newline abandons a variable", "{{ a\n b }}c", AllModes, {text(1, "{{ a\n b }}c")});
    addRows("newline after a brace", "{\nx", AllModes, {text(1, "{\nx")});
    addRows("newline abandons a tag", "{% a %\n} {{ x }}", Plain,
            {text(1, "{% a %\n} "), variable(1, "x"), text(1, "")});
    addRows("newline abandons a tag", "{% a %\n} {{ x }}", SmartTrim,
            {text(1, "{% a %\n} "), variable(1, "x")});
    addRows("newline abandons a comment", "{# a #\n}b", AllModes, {text(1, "{# a #\n}b")});

    // Smart trimming of constructs alone on their lines.
    addRows("indented tag", "line1\n  {% tag %}\nline3", Plain,
            {text(1, "line1\n  "), block(1, "tag"), text(2, "\nline3")});
    addRows("indented tag", "line1\n  {% tag %}\nline3", SmartTrim,
            {text(1, "line1"), block(1, "tag"), text(2, "\nline3")});
    addRows("variable alone", "a\n{{ v }}\nb", SmartTrim,
            {text(1, "a"), variable(1, "v"), text(2, "\nb")});
    addRows("comment alone", "a\n  {# note #}\nb", Plain, {text(1, "a\n  "), text(2, "\nb")});
    addRows("comment alone", "a\n  {# note #}\nb", SmartTrim, {text(1, "a"), text(2, "\nb")});
    // On the first line there is no newline before the tag, so nothing is removed.
    addRows("first line keeps its indentation", "  {% tag %}\nx", SmartTrim,
            {text(0, "  "), block(0, "tag"), text(1, "\nx")});
    // Two constructs on one line are not alone, so "a\n" keeps its newline.
    addRows("two tags on a line", "a\n{% t %}{% u %}\nb", SmartTrim,
            {text(1, "a\n"), block(1, "t"), text(1, ""), block(1, "u"), text(2, "\nb")});
    addRows("tags on consecutive lines", "{% a %}\n{% b %}\nc", Plain,
            {text(0, ""), block(0, "a"), text(1, "\n"), block(1, "b"), text(2, "\nc")});
    addRows("tags on consecutive lines", "{% a %}\n{% b %}\nc", SmartTrim,
            {text(0, ""), block(0, "a"), text(1, ""), block(1, "b"), text(2, "\nc")});
    addRows("trailing spaces at the end", "a\n{% t %}  ", Plain,
            {text(1, "a\n"), block(1, "t"), text(1, "  ")});
    // Blanks after a lone tag at the end of the input are also dropped, with no newline needed.
    addRows("trailing spaces at the end", "a\n{% t %}  ", SmartTrim, {text(1, "a"), block(1, "t")});
    addRows("trailing newline", "a\n\t{% t %}\n", SmartTrim,
            {text(1, "a"), block(1, "t"), text(2, "\n")});
    // Any text after the tag on its line keeps the line as it is.
    addRows("text after the tag", "a\n{% t %} x", SmartTrim,
            {text(1, "a\n"), block(1, "t"), text(1, " x")});
    addRows("text before the tag", "a\nb {% t %}\nc", SmartTrim,
            {text(1, "a\nb "), block(1, "t"), text(2, "\nc")});
    // Smart trim counts Unicode blanks, here U+3000 and U+00A0, as indentation; trim-blocks mode
    // does not (see "only spaces and tabs are blanks").
    addRows("unicode indentation", QStringLiteral("a\n\u3000\u00a0{% t %}\nb"), SmartTrim,
            {text(1, "a"), block(1, "t"), text(2, "\nb")});

    // CR LF: only the line feed counts as a newline.
    addRows("CR LF", "a\r\n  {% t %}\r\nb", Plain,
            {text(1, "a\r\n  "), block(1, "t"), text(2, "\r\nb")});
    // Only the line feed and the blanks after it are removed, so the text before keeps its "\r".
    addRows("CR LF", "a\r\n  {% t %}\r\nb", SmartTrim,
            {text(1, "a\r"), block(1, "t"), text(2, "\r\nb")});
    addRows("lone CR", "a\r{% t %}\rb", AllModes,
            {text(0, "a\r"), block(0, "t"), text(0, "\rb")});

    // Trim blocks: the line of a tag or comment alone on it goes whole.
    addRows("tag alone", "a\n  {% if x %}  \nb\n", TrimBlocks,
            {text(1, "a\n"), block(1, "if x"), text(3, "b\n")});
    // With CR LF, the whole "\r\n" after the tag goes.
    addRows("tag alone", "a\r\n  {% if x %}  \r\nb\r\n", TrimBlocks,
            {text(1, "a\r\n"), block(1, "if x"), text(3, "b\r\n")});
    addRows("tab before the tag", "\t{% for x in y %}\r\n", TrimBlocks,
            {text(0, ""), block(0, "for x in y"), text(1, "")});
    addRows("comment alone", "a\n{# c #}\nb", TrimBlocks, {text(1, "a\n"), text(2, "b")});
    addRows("comment alone", "a\r\n\t{# c #}\r\nb", TrimBlocks, {text(1, "a\r\n"), text(2, "b")});
    addRows("first line", "{% if %}\nx", TrimBlocks, {text(0, ""), block(0, "if"), text(1, "x")});
    addRows("last line without a line break", "x\n  {% endif %}  ", TrimBlocks,
            {text(1, "x\n"), block(1, "endif")});
    addRows("tags on consecutive lines", "{% a %}\n{% b %}\nc", TrimBlocks,
            {text(0, ""), block(0, "a"), text(1, ""), block(1, "b"), text(2, "c")});
    addRows("tags on consecutive lines", "{% a %}\r\n{% b %}\r\nc", TrimBlocks,
            {text(0, ""), block(0, "a"), text(1, ""), block(1, "b"), text(2, "c")});
    // Variables are never alone in the trim-blocks sense: the line breaks around them stay.
    addRows("variable alone is kept", "a\n{{ host }}\nb", TrimBlocks,
            {text(1, "a\n"), variable(1, "host"), text(2, "\nb")});
    addRows("variable alone is kept", "a\r\n{{ host }}\r\nb", TrimBlocks,
            {text(1, "a\r\n"), variable(1, "host"), text(2, "\r\nb")});
    // Blanks after a variable are kept as text.
    addRows("variable at the end keeps its blanks", "{{ v }}  ", TrimBlocks,
            {text(0, ""), variable(0, "v"), text(0, "  ")});
    addRows("two tags on a line", "a\n{% t %}{% u %}\nb", TrimBlocks,
            {text(1, "a\n"), block(1, "t"), text(1, ""), block(1, "u"), text(2, "\nb")});
    // A variable before the tag means the tag is not alone, so nothing is trimmed.
    addRows("variable and tag on a line", "{{ v }} {% t %}\n", TrimBlocks,
            {text(0, ""), variable(0, "v"), text(0, " "), block(0, "t"), text(1, "\n")});
    addRows("text before the tag", "a\nb {% t %}\nc", TrimBlocks,
            {text(1, "a\nb "), block(1, "t"), text(2, "\nc")});
    addRows("text after the tag", "a\n{% t %} x\n", TrimBlocks,
            {text(1, "a\n"), block(1, "t"), text(2, " x\n")});
    // The { before the tag counts as text on its line, so nothing is trimmed.
    addRows("brace before the tag", "a\n{{% t %}\nb", TrimBlocks,
            {text(1, "a\n{"), block(1, "t"), text(2, "\nb")});
    addRows("only spaces and tabs are blanks", QStringLiteral("a\n\u00a0{% t %}\nb"), TrimBlocks,
            {text(1, QStringLiteral("a\n\u00a0")), block(1, "t"), text(2, "\nb")});
    // A CR right after the tag is not a line break and not a blank, so the tag is not alone and
    // the "\r" stays.
    addRows("lone CR after the tag", "{% t %}\rb\n", TrimBlocks,
            {text(0, ""), block(0, "t"), text(1, "\rb\n")});
    addRows("CR at the end", "{% t %}\r", TrimBlocks, {text(0, ""), block(0, "t"), text(0, "\r")});
    addRows("CR before a tag", "{% t %}\r{% u %}\n", TrimBlocks,
            {text(0, ""), block(0, "t"), text(0, "\r"), block(0, "u"), text(1, "\n")});
    // Lines without a tag or comment are left untouched, blank or not.
    addRows("empty lines are kept", "a\n\n  \r\nb", TrimBlocks, {text(3, "a\n\n  \r\nb")});

    // Unpaired surrogates are ordinary units.
    addRows("unpaired surrogates",
            utf16({0xd800, u'{', u'{', u' ', 0xdc00, u' ', u'}', u'}', 0xdfff}), AllModes,
            {text(0, utf16({0xd800})), variable(0, utf16({0xdc00})), text(0, utf16({0xdfff}))});
    // A brace followed by a surrogate at the end opens nothing; both units are text.
    addRows("surrogate after a brace", utf16({u'{', 0xdbff}), AllModes,
            {text(0, utf16({u'{', 0xdbff}))});
}

void tst_Lexer::tokenize()
{
    QFETCH(QString, input);
    QFETCH(Lexer::TrimMode, mode);
    QFETCH(QStringList, expected);

    // Comparing describe() strings prints readable token lines when a row fails.
    QCOMPARE(describe(Lexer(input).tokenize(mode)), expected);
}

// Each run starts afresh, in any mode.
void tst_Lexer::tokenizeAgain()
{
    // The input gives different tokens in all three modes: an indented tag alone on its line, a
    // variable in text and an unclosed comment at the end.
    const QString input = QStringLiteral("a\n  {% t %}\nb {{ v }}\n{# c");
    const QStringList plain = describe(Lexer(input).tokenize(Lexer::NoSmartTrim));
    const QStringList smart = describe(Lexer(input).tokenize(Lexer::SmartTrim));
    const QStringList blocks = describe(Lexer(input).tokenize(Lexer::TrimBlocks));
    // Without these checks the comparisons below could pass even if tokenize() ignored its mode.
    QVERIFY(plain != smart);
    QVERIFY(plain != blocks && smart != blocks);

    // One Lexer run in several modes, SmartTrim twice, must match a fresh Lexer each time, so no
    // run may leave state that changes the next.
    Lexer lexer(input);
    QCOMPARE(describe(lexer.tokenize(Lexer::SmartTrim)), smart);
    QCOMPARE(describe(lexer.tokenize(Lexer::TrimBlocks)), blocks);
    QCOMPARE(describe(lexer.tokenize(Lexer::NoSmartTrim)), plain);
    QCOMPARE(describe(lexer.tokenize(Lexer::SmartTrim)), smart);
}

/*
 * Where each token stands in the text, «position+length»: text as far as it
 * was kept, constructs with their delimiters. Dropped comments and trimmed
 * white space lie between the spans.
 */
void tst_Lexer::sourceSpans_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<Lexer::TrimMode>("mode");
    QTest::addColumn<QStringList>("spans");

    // "a" is 0+1, "{{ x }}" with its delimiters is 1+7, and "b" starts at 8.
    QTest::newRow("variable in text") << QStringLiteral("a{{ x }}b") << Lexer::NoSmartTrim
                                      << QStringList{"0+1", "1+7", "8+1"};
    // The comment covers 1 to 7 and gets no span, so "b" still starts at 8.
    QTest::newRow("comment dropped") << QStringLiteral("a{# c #}b") << Lexer::NoSmartTrim
                                     << QStringList{"0+1", "8+1"};
    // "\n  " at 1 to 3 is trimmed and lies between the spans: "a" is 0+1, the tag 4+7, and "\nb"
    // 11+2.
    QTest::newRow("tag alone, trimmed") << QStringLiteral("a\n  {% t %}\nb") << Lexer::SmartTrim
                                        << QStringList{"0+1", "4+7", "11+2"};
    // Empty texts get zero-length spans where they stand: 0+0 before the first tag and 7+0 where
    // the "\n" was trimmed, before the tag at 8.
    QTest::newRow("tags on a line, trimmed")
            << QStringLiteral("{% a %}\n{% b %}") << Lexer::SmartTrim
            << QStringList{"0+0", "0+7", "7+0", "8+7"};
}

void tst_Lexer::sourceSpans()
{
    QFETCH(QString, input);
    QFETCH(Lexer::TrimMode, mode);
    QFETCH(QStringList, spans);

    QStringList actual;
    // Positions and lengths are read straight from the tokens, as describe() does not show them.
    for (const Token &t : Lexer(input).tokenize(mode))
        actual << QStringLiteral("%1+%2").arg(t.position).arg(t.length);
    QCOMPARE(actual, spans);
}

void tst_Lexer::columns_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<Lexer::TrimMode>("mode");
    QTest::addColumn<QStringList>("expected");

    // Like addRows(), but expected is already a list of «kind line:column» strings.
    const auto rows = [](const char *name, const QString &input, int modes,
                         const QStringList &expected) {
        if (modes & Plain)
            QTest::addRow("%s, plain", name) << input << Lexer::NoSmartTrim << expected;
        if (modes & SmartTrim)
            QTest::addRow("%s, smart-trim", name) << input << Lexer::SmartTrim << expected;
        if (modes & TrimBlocks)
            QTest::addRow("%s, trim-blocks", name) << input << Lexer::TrimBlocks << expected;
    };
    // Splits on commas, so items must hold none.
    const auto list = [](const char *items) {
        return QString::fromLatin1(items).split(QLatin1Char(','));
    };
    rows("one line", QStringLiteral("Hello {{ name }}!"), AllModes,
         list("text 0:0,variable 0:6,text 0:16"));
    rows("second line", QStringLiteral("ab\ncd{% t %}"), Plain,
         list("text 1:0,block 1:2,text 1:9"));
    // «{» is text in front of the tag «{% t %}».
    rows("brace before a tag", QStringLiteral("{{% t %}"), SmartTrim, list("text 0:0,block 0:1"));
    // UTF-16 units: é is one unit, 😀 two.
    rows("multi-byte text", QStringLiteral("x\n\U0001F600\u00e9 {% t %} {{ v }}"), Plain,
         list("text 1:0,block 1:4,text 1:11,variable 1:12,text 1:19"));
    // The carriage return ends the line before; columns start after the line feed.
    rows("after CR LF", QStringLiteral("a\r\n  {% t %}\r\n{{ v }}"), Plain,
         list("text 1:0,block 1:2,text 2:0,variable 2:0,text 2:7"));
    rows("after CR LF", QStringLiteral("a\r\n  {% t %}\r\n{{ v }}"), SmartTrim,
         list("text 1:0,block 1:2,text 2:0,variable 2:0"));
    rows("trimmed", QStringLiteral("line1\n  {% tag %}\nline3"), SmartTrim,
         list("text 1:0,block 1:2,text 2:0"));
    rows("line of a block dropped", QStringLiteral("a\n  {% if x %}  \nb {{ v }}"), TrimBlocks,
         list("text 1:0,block 1:2,text 2:0,variable 2:2,text 2:9"));
}

// Every token knows the column where it starts, 0-based in UTF-16 units.
void tst_Lexer::columns()
{
    QFETCH(QString, input);
    QFETCH(Lexer::TrimMode, mode);
    QFETCH(QStringList, expected);

    // Only three names, as these rows expect only text, variable and block tokens.
    static const char *const kinds[] = {"text", "variable", "block"};
    QStringList columns;
    for (const Token &t : Lexer(input).tokenize(mode))
        columns << QStringLiteral("%1 %2:%3")
                           .arg(QLatin1String(kinds[t.type]))
                           .arg(t.lineNumber)
                           .arg(t.column);
    QCOMPARE(columns, expected);
}

void tst_Lexer::longRunOfBraces_data()
{
    addModeColumn();
}

// 10 MB of { is one unclosed variable, so one text token.
void tst_Lexer::longRunOfBraces()
{
    QFETCH(Lexer::TrimMode, mode);
    const QString input(10 * 1024 * 1024, u'{');

    const QList<Token> tokens = Lexer(input).tokenize(mode);
    QCOMPARE(tokens.size(), 1);
    QCOMPARE(tokens.first().type, int(Torvo::TextToken));
    QCOMPARE(tokens.first().lineNumber, 0);
    // QVERIFY with == rather than QCOMPARE, so a failure does not put two ten-million-unit strings
    // into the message.
    QVERIFY(tokens.first().content == input);
}

void tst_Lexer::answersAllAtOnce_data()
{
    addModeColumn();
}

// Learning all answers of a state at once, which long texts do, cuts the
// same tokens as learning them one by one.
void tst_Lexer::answersAllAtOnce()
{
    QFETCH(Lexer::TrimMode, mode);
    // { and } are listed twice so that openers and closers come up often.
    static const char16_t alphabet[] = {u'{', u'{', u'}', u'}', u'%', u'#', u' ', u'\n', u'\r',
                                        u'\t', u'a', u'b', u'c', u'x', u'y', u'z', u'.', u'|',
                                        0x00a0, 0x00e9, 0xd800, 0x4e2d};
    // A fixed seed draws the same inputs on every run, so a failure repeats.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 2000; ++round) {
        const QString input = randomInput(random, alphabet, 120);
        // The two lexers share the input and differ only in the answers setting.
        Lexer asNeeded(input);
        asNeeded.setAnswers(Lexer::Answers::AsNeeded);
        Lexer allAtOnce(input);
        allAtOnce.setAnswers(Lexer::Answers::AllAtOnce);
        QCOMPARE(describe(allAtOnce.tokenize(mode)), describe(asNeeded.tokenize(mode)));
    }
}

// Plain mode's direct scan cuts the same tokens as the machine, on texts
// whose runs are long enough to be scanned several units at a time.
void tst_Lexer::directScan()
{
    // Braces are listed three times and a four times, which makes long runs of the same unit
    // likely.
    static const char16_t alphabet[] = {u'{', u'{', u'{', u'}', u'}', u'}', u'%', u'%', u'#',
                                        u'#', u' ', u'\n', u'\r', u'a', u'a', u'a', u'a', u'b',
                                        0x00e9, 0xd800, 0x4e2d};
    QRandomGenerator random(20261217);
    for (int round = 0; round < 3000; ++round) {
        const QString input = randomInput(random, alphabet, 200);
        Lexer direct(input);
        Lexer machine(input);
        // With the direct scan turned off this lexer gives the reference tokens.
        machine.setDirectScan(false);
        const QList<Token> expected = machine.tokenize(Lexer::NoSmartTrim);
        const QList<Token> tokens = direct.tokenize(Lexer::NoSmartTrim);
        QCOMPARE(describe(tokens), describe(expected));
        // describe() leaves out spans and columns, so they are compared here one by one.
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            QCOMPARE(tokens.at(i).position, expected.at(i).position);
            QCOMPARE(tokens.at(i).length, expected.at(i).length);
            QCOMPARE(tokens.at(i).column, expected.at(i).column);
        }
    }
}

void tst_Lexer::textAsViews_data()
{
    addModeColumn();
}

// Text tokens cut as views read the text in place, where their spans say,
// and hold what copies would.
void tst_Lexer::textAsViews()
{
    QFETCH(Lexer::TrimMode, mode);
    static const char16_t alphabet[] = {u'{', u'{', u'}', u'}', u'%', u'#', u' ', u'\n', u'\t',
                                        u'a', u'b', u'a', u'b', 0x00e9};
    QRandomGenerator random(20261218);
    for (int round = 0; round < 2000; ++round) {
        const QString input = randomInput(random, alphabet, 120);
        Lexer viewing(input);
        viewing.setTextAsViews(true);
        const QList<Token> tokens = viewing.tokenize(mode);
        // A default Lexer is the reference, so views must yield the same tokens as copies.
        QCOMPARE(describe(tokens), describe(Lexer(input).tokenize(mode)));
        for (const Token &token : tokens) {
            // The content's data pointer equals the input's at the token's position, so the token
            // reads the input in place; empty texts are skipped because their data need not point
            // into the input.
            if (token.type == Torvo::TextToken && !token.content.isEmpty())
                QCOMPARE(token.content.constData(), input.constData() + token.position);
        }
    }
}

void tst_Lexer::randomText_data()
{
    addModeColumn();
}

/*
 * Random texts made of delimiter characters, white space and lone
 * surrogates. Whatever the input, the tokens start with text, never put two
 * constructs side by side, appear in the text in order where their spans
 * say, keep constructs on one line, and count every newline once.
 * constructs side by side, appear in the text in order, keep constructs on
 * one line, count every newline once, and place every construct at its
 * opening delimiter.
 */
void tst_Lexer::randomText()
{
    QFETCH(Lexer::TrimMode, mode);
    // Lone surrogates and a no-break space are drawn alongside the delimiters.
    static const char16_t alphabet[] = {u'{', u'{', u'}', u'}', u'%', u'#', u' ', u'\n',
                                        u'\r', u'\t', u'a', 0x00a0, 0xd800, 0xdc00};
    QRandomGenerator random(20240611);

    for (int round = 0; round < 3000; ++round) {
        // Inputs stay under 40 units, so the 3000 rounds cover many short combinations of
        // delimiters.
        const QString input = randomInput(random, alphabet, 40);

        const QList<Token> tokens = Lexer(input).tokenize(mode);
        // QVERIFY and QCOMPARE return from the function on failure; the guard runs on that return
        // and then prints the input and tokens.
        const auto context = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qWarning() << "input" << input << "tokens" << describe(tokens);
        });

        QVERIFY(!tokens.isEmpty());
        QCOMPARE(tokens.first().type, int(Torvo::TextToken));
        // The last token's line equals the number of line feeds, so each newline is counted
        // exactly once.
        QCOMPARE(tokens.last().lineNumber, int(input.count(u'\n')));
        qsizetype cursor = 0;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens.at(i);
            if (i > 0) {
                QVERIFY(t.lineNumber >= tokens.at(i - 1).lineNumber);
                // Of two neighbouring tokens at least one is text, so constructs never touch.
                QVERIFY(t.type == Torvo::TextToken || tokens.at(i - 1).type == Torvo::TextToken);
            }
            if (t.type != Torvo::TextToken) {
                QVERIFY(t.type == Torvo::VariableToken || t.type == Torvo::BlockToken);
                QVERIFY(!t.content.contains(u'\n'));
                QCOMPARE(t.content, t.content.trimmed());
                // Splitting on \n yields the construct's line, and at its column the input must
                // begin with the opening delimiter.
                const QString line = input.split(u'\n').at(t.lineNumber);
                QCOMPARE(line.mid(t.column, 2),
                         QLatin1String(t.type == Torvo::VariableToken ? "{{" : "{%"));
            }
            // Each token's span follows the one before, and holds what the
            // token was cut from.
            QVERIFY(t.position >= cursor);
            QVERIFY(t.length >= 0 && t.position + t.length <= input.size());
            const QString span = input.mid(t.position, t.length);
            // A text equals its span exactly; a construct's span minus two delimiter units at each
            // end, trimmed, is its content, so "{{ x }}" leaves " x " and then "x".
            if (t.type == Torvo::TextToken)
                QCOMPARE(span, t.content);
            else
                QCOMPARE(QStringView(span).mid(2, span.size() - 4).trimmed(), t.content);
            // The next span may not start before this one ends.
            cursor = t.position + t.length;
        }
    }
}

QTEST_APPLESS_MAIN(tst_Lexer)

#include "tst_lexer.moc"
