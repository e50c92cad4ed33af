// SPDX-License-Identifier: MIT
// The expression scanner against the regular expression that defines the
// grammar of filter expressions: both must find the same tokens in any text.
#include "expressions/expressionscanner_p.h"

#include <QtCore/qrandom.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/QtTest>

using Torvo::ExpressionScanner;

namespace {

const QRegularExpression &grammar()
{
    static const QRegularExpression rx = [] {
        // dq matches a double-quoted string in which a backslash escapes whatever character
        // follows it, a quote included, so "a\"b" is one constant. sq is the same rule for single
        // quotes.
        const QString dq = QStringLiteral("\"[^\"\\\\]*(?:\\\\.[^\"\\\\]*)*\"");
        const QString sq = QStringLiteral("'[^'\\\\]*(?:\\\\.[^'\\\\]*)*'");
        // At most one leading sign or dot is allowed, and a digit must follow it directly. So ".5"
        // is one number, but "+.5" cannot match as a number at its "+".
        const QString num = QStringLiteral("[-+\\.]?\\d[\\d\\.e]*");
        // The name class spells out ASCII letters, digits, underscore and dot, so a letter such as
        // é never belongs to a name.
        const QString name = QStringLiteral(
                "[abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.]+");
        const QString constant = QStringLiteral("(?:%1|%2)").arg(dq, sq);
        const QString localized = QStringLiteral("(?:_\\(%1\\)|_\\(%2\\)|_\\(%3\\)|_\\(%4\\))")
                                          .arg(dq, sq, num, name);
        const QString filter = QStringLiteral("\\|\\w+");
        // An argument is a colon followed by any operand kind, or even a filter, so ":|f" is a
        // single argument token.
        const QString argument =
                QStringLiteral("\\:(?:%1|%2|%3|%4|%5)").arg(constant, localized, name, num, filter);
        // Only the constant, localized and name alternatives carry ^, so they can match only at
        // the very start of the text. Numbers, filters and arguments can match anywhere.
        return QRegularExpression(QStringLiteral("^%1|^%2|^%3|%4|%5|%6")
                                          .arg(constant, localized, name, num, filter, argument));
    }();
    return rx;
}

using Tokens = QList<std::pair<qsizetype, qsizetype>>;

// Collects the start and length of every non-overlapping match, left to right, as globalMatch
// finds them. This is the reference list the scanner must reproduce exactly.
Tokens byRegularExpression(const QString &text)
{
    Tokens tokens;
    auto it = grammar().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        tokens.append({match.capturedStart(), match.capturedLength()});
    }
    return tokens;
}

// Walks the scanner the way globalMatch walks the text: each search starts where the previous
// token ended. The loop stops at the first token whose start is negative.
Tokens byScanner(const QString &text)
{
    Tokens tokens;
    const ExpressionScanner scanner(text);
    qsizetype pos = 0;
    for (auto match = scanner.next(0); match.start >= 0; match = scanner.next(pos)) {
        tokens.append({match.start, match.length});
        pos = match.start + match.length;
    }
    return tokens;
}

} // namespace

class tst_ExpressionScanner : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void randomTexts();
};

void tst_ExpressionScanner::examples_data()
{
    QTest::addColumn<QString>("text");
    // Each example text also serves as its row name. The cases cover escapes, unclosed quotes,
    // signs and dots before digits, stray colons and bars, spaces, non-ASCII letters and the empty
    // text.
    for (const char *text :
         {"a.b.c|f", "a|f:\"x y\"|g", "a|f:_(\"x\")", "a|f:-1", "a|f:1e3", "|f", "\"abc\"5", "5-3",
          "foo bar", "foo|bar baz|qux", "x |f", "a||f", "foo|bar:", "a|f:b:c", ":x", "a:b",
          "foo|bar:|baz", "a| f", "a|f: x", "foo-bar", "-a", "_(a.b)|f", "_(1.5x)", "_('it\\'s')",
          "'unclosed", "\"a\\\nb\"", "a|f:'x'|g:_(2)", ".5", "+.5", "..5", "é|f", ""})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void tst_ExpressionScanner::examples()
{
    QFETCH(QString, text);
    // The pair lists compare element by element, so the token count, the order, every start and
    // every length must all agree.
    QCOMPARE(byScanner(text), byRegularExpression(text));
}

// Random texts over the characters that matter to the grammar.
void tst_ExpressionScanner::randomTexts()
{
    // The alphabet holds the characters the grammar treats specially, plus whitespace and one
    // non-ASCII letter.
    const QString alphabet = QStringLiteral("aZe05._()|:\"'\\-+ \nxé");
    // A fixed seed makes every run produce the same texts, so a reported mismatch can be
    // reproduced.
    QRandomGenerator random(20261216);
    for (int i = 0; i < 50000; ++i) {
        QString text;
        // Lengths run from 0 to 13, so empty texts are generated as well.
        const int length = int(random.bounded(14));
        for (int k = 0; k < length; ++k)
            text.append(alphabet.at(random.bounded(alphabet.size())));
        // The first text on which the two token lists differ is named in the failure message.
        if (byScanner(text) != byRegularExpression(text))
            QFAIL(qPrintable(QStringLiteral("tokens differ for: ") + text));
    }
}

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(tst_ExpressionScanner)
#include "tst_expressionscanner.moc"
