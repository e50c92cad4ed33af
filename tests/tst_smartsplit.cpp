// SPDX-License-Identifier: MIT
// Splitting tag content against the regular expression that defines it:
// both must find the same words in any text.
#include "nodes/smartsplit_p.h"

#include <QtCore/qrandom.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/QtTest>

namespace {

QStringList byRegularExpression(const QString &text)
{
    static const QRegularExpression rx(QStringLiteral(
            "((?:[^\\s\\'\\\"]*(?:(?:\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*')[^\\s'\"]*)+)|\\S+)"));
    QStringList words;
    auto it = rx.globalMatch(text);
    while (it.hasNext())
        words.append(it.next().captured());
    return words;
}

} // namespace

class tst_SmartSplit : public QObject
{
    Q_OBJECT

private slots:
    void randomTexts();
};

// Random texts over the characters that matter to splitting.
void tst_SmartSplit::randomTexts()
{
    const QString alphabet = QStringLiteral("ab=\"'\\ \t\n\u00a0_(x)é\r");
    QRandomGenerator random(20261216);
    for (int i = 0; i < 50000; ++i) {
        QString text;
        const int length = int(random.bounded(16));
        for (int k = 0; k < length; ++k)
            text.append(alphabet.at(random.bounded(alphabet.size())));
        if (Torvo::smartSplit(text) != byRegularExpression(text))
            QFAIL(qPrintable(QStringLiteral("words differ for: ") + text));
    }
}

QTEST_APPLESS_MAIN(tst_SmartSplit)
#include "tst_smartsplit.moc"
