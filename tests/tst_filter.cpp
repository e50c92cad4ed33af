// SPDX-License-Identifier: MIT
#include "bracketstream.h"

#include <torvo/filter.h>
#include <torvo/outputstream.h>

#include <QtTest/QtTest>

using namespace Torvo;

namespace {

// Returns its input unchanged, so the escaping results come only from the base Filter helpers.
class Identity : public Filter
{
public:
    QVariant apply(const QVariant &input, const QVariant &, bool) const override { return input; }
};

SafeString text(const char *s, SafeString::Safety safety)
{
    return SafeString(QString::fromUtf8(s), safety);
}

} // namespace

class tst_Filter : public QObject
{
    Q_OBJECT

private slots:
    void escaping_data();
    void escaping();
    void escapesThroughRecordedStream();
    void defaults();
};

void tst_Filter::escaping_data()
{
    QTest::addColumn<SafeString>("input");
    QTest::addColumn<bool>("conditional");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("safe");

    // escape() always escapes and keeps the input's safety flag, so safe input stays marked safe
    // after escaping.
    QTest::newRow("escape safe") << text("<b>", SafeString::IsSafe) << false
                                 << QStringLiteral("&lt;b&gt;") << true;
    QTest::newRow("escape unsafe") << text("<b>", SafeString::IsNotSafe) << false
                                   << QStringLiteral("&lt;b&gt;") << false;
    // conditionalEscape() leaves a safe string as it is and escapes an unsafe one.
    QTest::newRow("conditional safe") << text("<b>", SafeString::IsSafe) << true
                                      << QStringLiteral("<b>") << true;
    QTest::newRow("conditional unsafe") << text("<b>", SafeString::IsNotSafe) << true
                                        << QStringLiteral("&lt;b&gt;") << false;
}

// Without a recorded stream a filter escapes as a plain OutputStream does.
void tst_Filter::escaping()
{
    QFETCH(SafeString, input);
    QFETCH(bool, conditional);
    QFETCH(QString, expected);
    QFETCH(bool, safe);

    Identity filter;
    OutputStream plain;
    // The first pass runs before any stream is set and the second with a plain OutputStream; both
    // must give the same result.
    for (OutputStream *stream : {static_cast<OutputStream *>(nullptr), &plain}) {
        if (stream)
            filter.setStream(stream);
        const SafeString result = conditional ? filter.conditionalEscape(input)
                                              : filter.escape(input);
        QCOMPARE(static_cast<const QString &>(result.nested()), expected);
        QCOMPARE(result.isSafe(), safe);
        // Neither helper leaves the result marked as needing escape.
        QVERIFY(!result.needsEscape());
    }
}

void tst_Filter::escapesThroughRecordedStream()
{
    Identity filter;
    BracketStream brackets;
    filter.setStream(&brackets);
    // Once a BracketStream is set, escaping goes through it, which gives "[<]" rather than an HTML
    // entity.
    QCOMPARE(filter.escape(QStringLiteral("<")).nested(), QStringLiteral("[<]"));
    // A plain QString passed to escape() comes out unsafe.
    QVERIFY(!filter.escape(QStringLiteral("<")).isSafe());
    QCOMPARE(filter.conditionalEscape(text("a", SafeString::IsNotSafe)).nested(),
             QStringLiteral("[a]"));

    // A safe string keeps its marks through conditionalEscape.
    SafeString marked = text("<i>", SafeString::IsSafe);
    marked.setNeedsEscape(true);
    // The needsEscape mark set on a safe string survives conditionalEscape().
    QVERIFY(filter.conditionalEscape(marked).needsEscape());
}

void tst_Filter::defaults()
{
    const Identity filter;
    // A filter is not safe by default and has no context until one is given.
    QVERIFY(!filter.isSafe());
    QVERIFY(!filter.context());
}

QTEST_APPLESS_MAIN(tst_Filter)
#include "tst_filter.moc"
