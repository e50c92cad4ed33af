// SPDX-License-Identifier: MIT
// The rules for values that the standard tag and filter libraries share
// (plugins/common/values.h): numbers as Python's int() and float() read
// them, truth, order and string forms. Each expectation is what Python
// gives for the corresponding object, except where a row says otherwise.

#include "values.h"

#include <torvo/util.h>

#include <QtCore/qdatetime.h>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace Torvo;
using namespace Torvo::PluginSupport;

// Holds four data-driven tests of the plugin value helpers; each slot named with _data fills the
// table that its partner slot of the same stem reads row by row through QFETCH.
class tst_PluginValues : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void truth_data();
    void truth();
    void order_data();
    void order();
    void kinds_data();
    void kinds();
};

namespace {

// Wraps the text in a SafeString marked safe, so rows can check that safe strings are read,
// ordered and printed like plain ones.
QVariant safe(const QString &text)
{
    return QVariant::fromValue(markSafe(SafeString(text)));
}

// Holds a nullptr_t, which is a valid QVariant; the missing value in the rows is the invalid
// QVariant instead, and the two are expected to differ in the kinds test.
QVariant null()
{
    return QVariant::fromValue(nullptr);
}

// An invalid QVariant in the expected columns stands for "no number".
QVariant integer(qlonglong n)
{
    // Returned as qlonglong, so numbers() can compare it through toLongLong() without narrowing.
    return n;
}

QVariant real(double d)
{
    return d;
}

} // namespace

// Each row gives a value and what toInteger() and toFloat() should make of it; an invalid QVariant
// means the call returns an empty optional.
void tst_PluginValues::numbers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("asInteger");
    QTest::addColumn<QVariant>("asFloat");

    const double inf = std::numeric_limits<double>::infinity();
    const QVariant none;

    QTest::newRow("int") << QVariant(42) << integer(42) << real(42);
    QTest::newRow("negative") << QVariant(-7) << integer(-7) << real(-7);
    QTest::newRow("bool") << QVariant(true) << integer(1) << real(1);
    // int() cuts towards zero, so -2.7 gives -2, while float() keeps -2.7.
    QTest::newRow("double cut towards zero") << QVariant(-2.7) << integer(-2) << real(-2.7);
    // 1e19 is above the largest qlonglong, about 9.22e18, so only the float reading exists.
    QTest::newRow("double beyond qlonglong") << QVariant(1e19) << none << real(1e19);
    QTest::newRow("unsigned beyond qlonglong")
            << QVariant(std::numeric_limits<qulonglong>::max()) << none
            << real(double(std::numeric_limits<qulonglong>::max()));
    // The expected float is left invalid here because NaN never compares equal; numbers() picks
    // the row out by its tag starting with "nan" and checks std::isnan instead.
    QTest::newRow("nan double") << QVariant(std::nan("")) << none << QVariant();
    // Blanks around the number and a leading sign are accepted, as Python's int() and float()
    // accept them.
    QTest::newRow("blanks and sign") << QVariant(QStringLiteral(" \t+42\n")) << integer(42)
                                     << real(42);
    QTest::newRow("safe string") << safe(QStringLiteral("-3")) << integer(-3) << real(-3);
    QTest::newRow("underscores") << QVariant(QStringLiteral("1_000")) << integer(1000)
                                 << real(1000);
    // Underscores are only taken singly between two digits: doubled, leading or trailing ones
    // reject the whole text.
    QTest::newRow("double underscore") << QVariant(QStringLiteral("1__000")) << none << none;
    QTest::newRow("leading underscore") << QVariant(QStringLiteral("_1")) << none << none;
    QTest::newRow("trailing underscore") << QVariant(QStringLiteral("1_")) << none << none;
    // Decimal digits of other scripts count as digits, while a superscript digit does not.
    QTest::newRow("arabic-indic digits") << QVariant(QStringLiteral("\u0661\u0662")) << integer(12)
                                         << real(12);
    QTest::newRow("superscript is no digit") << QVariant(QStringLiteral("\u00b2")) << none << none;
    // Fractions and exponents are floats only; int() of such a text fails rather than truncating.
    QTest::newRow("fraction") << QVariant(QStringLiteral("1.5")) << none << real(1.5);
    QTest::newRow("exponent") << QVariant(QStringLiteral("1e3")) << none << real(1000);
    QTest::newRow("underscores in fraction") << QVariant(QStringLiteral("1_000.000_5")) << none
                                             << real(1000.0005);
    QTest::newRow("point first") << QVariant(QStringLiteral(".5")) << none << real(0.5);
    QTest::newRow("point last") << QVariant(QStringLiteral("5.")) << none << real(5);
    QTest::newRow("point alone") << QVariant(QStringLiteral(".")) << none << none;
    QTest::newRow("exponent alone") << QVariant(QStringLiteral("e5")) << none << none;
    QTest::newRow("exponent without digits") << QVariant(QStringLiteral("1e")) << none << none;
    QTest::newRow("inf") << QVariant(QStringLiteral("inf")) << none << real(inf);
    QTest::newRow("infinity any case") << QVariant(QStringLiteral(" -InFiNiTy ")) << none
                                       << real(-inf);
    QTest::newRow("overflow") << QVariant(QStringLiteral("1e999")) << none << real(inf);
    // The result underflows to negative zero, which equals 0.0 in QCOMPARE, so numbers() checks
    // the sign bit for this row separately.
    QTest::newRow("underflow") << QVariant(QStringLiteral("-1e-999")) << none << real(-0.0);
    // This is one past the largest qlonglong, so the integer reading fails while the float reading
    // is exact.
    QTest::newRow("integer overflow") << QVariant(QStringLiteral("9223372036854775808")) << none
                                      << real(9223372036854775808.0);
    // Only base-ten text is read, so a hexadecimal prefix makes both readings fail.
    QTest::newRow("hexadecimal") << QVariant(QStringLiteral("0x10")) << none << none;
    QTest::newRow("comma") << QVariant(QStringLiteral("1,5")) << none << none;
    QTest::newRow("inner blank") << QVariant(QStringLiteral("- 5")) << none << none;
    QTest::newRow("empty") << QVariant(QString()) << none << none;
    QTest::newRow("missing") << QVariant() << none << none;
    QTest::newRow("null") << null() << none << none;
    QTest::newRow("list") << QVariant(QVariantList{1}) << none << none;
    QTest::newRow("date") << QVariant(QDate(2020, 1, 1)) << none << none;
}

// Compares the presence of each optional with the validity of the expected column, then the values
// themselves where they exist.
void tst_PluginValues::numbers()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, asInteger);
    QFETCH(QVariant, asFloat);

    const std::optional<qlonglong> i = toInteger(value);
    QCOMPARE(i.has_value(), asInteger.isValid());
    if (i)
        QCOMPARE(*i, asInteger.toLongLong());

    const std::optional<double> f = toFloat(value);
    // Depends on the data tags: any row whose tag starts with "nan" is expected to give a NaN
    // float.
    const bool nan = QByteArray(QTest::currentDataTag()).startsWith("nan");
    QCOMPARE(f.has_value(), asFloat.isValid() || nan);
    // When the presence check above fails, QCOMPARE returns from the slot first, so *f is only
    // read here once the optional holds a value.
    if (nan)
        QVERIFY(std::isnan(*f));
    else if (f)
        QCOMPARE(*f, asFloat.toDouble());
    if (QByteArray(QTest::currentDataTag()) == "underflow")
        QVERIFY(std::signbit(*f));
}

/*
 * Python's truth beside the library's, which conditions use: the two part
 * only on negative numbers.
 */
void tst_PluginValues::truth_data()
{
    // Rows give the value, Python's truth for it and the library's truth used by conditions.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("python");
    QTest::addColumn<bool>("library");

    // Negative numbers are the only rows where the two truths differ: Python counts them true, the
    // library false.
    QTest::newRow("negative int") << QVariant(-1) << true << false;
    QTest::newRow("negative double") << QVariant(-0.5) << true << false;
    QTest::newRow("negative long long") << QVariant(qlonglong(-5'000'000'000LL)) << true << false;
    QTest::newRow("positive") << QVariant(2) << true << true;
    QTest::newRow("zero") << QVariant(0) << false << false;
    QTest::newRow("zero double") << QVariant(0.0) << false << false;
    QTest::newRow("false") << QVariant(false) << false << false;
    QTest::newRow("empty string") << QVariant(QString()) << false << false;
    // A non-empty string is true even when it reads as zero, and likewise a list holding a single
    // zero.
    QTest::newRow("string 0") << QVariant(QStringLiteral("0")) << true << true;
    QTest::newRow("empty list") << QVariant(QVariantList()) << false << false;
    QTest::newRow("list of zero") << QVariant(QVariantList{0}) << true << true;
    QTest::newRow("empty hash") << QVariant(QVariantHash()) << false << false;
    QTest::newRow("null") << null() << false << false;
    QTest::newRow("missing") << QVariant() << false << false;
    QTest::newRow("date") << QVariant(QDate(2020, 1, 1)) << true << true;
}

void tst_PluginValues::truth()
{
    QFETCH(QVariant, value);
    QFETCH(bool, python);
    QFETCH(bool, library);

    QCOMPARE(pythonTruth(value), python);
    QCOMPARE(variantIsTrue(value), library);
}

// Each row gives two values and the sign of compareValues(left, right): -1 when left sorts first,
// 1 when it sorts last.
void tst_PluginValues::order_data()
{
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    // -1, 0 or 1; invalid when the two have no order.
    QTest::addColumn<QVariant>("expected");

    const QVariant unordered;
    const QDate day(2020, 1, 2);

    QTest::newRow("int and double") << QVariant(1) << QVariant(2.5) << QVariant(-1);
    QTest::newRow("bool is a number") << QVariant(true) << QVariant(1) << QVariant(0);
    // The signed -1 is compared by value, not turned into a huge unsigned number, so it sorts
    // below unsigned 1.
    QTest::newRow("negative and unsigned") << QVariant(-1) << QVariant(qulonglong(1))
                                           << QVariant(-1);
    QTest::newRow("huge unsigned and signed")
            << QVariant(std::numeric_limits<qulonglong>::max())
            << QVariant(std::numeric_limits<qlonglong>::max()) << QVariant(1);
    QTest::newRow("nan") << QVariant(std::nan("")) << QVariant(1) << unordered;
    QTest::newRow("strings") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b"))
                             << QVariant(-1);
    QTest::newRow("safe and plain string") << safe(QStringLiteral("b"))
                                           << QVariant(QStringLiteral("b")) << QVariant(0);
    // In UTF-16, U+10000 starts with the surrogate 0xD800, which is below 0xFFFF; comparing by
    // code points instead puts 0xFFFF first, so the expected result is -1.
    QTest::newRow("code points, not UTF-16 units")
            << QVariant(QStringLiteral("\uffff")) << QVariant(QStringLiteral("\U00010000"))
            << QVariant(-1);
    QTest::newRow("prefix") << QVariant(QStringLiteral("ab")) << QVariant(QStringLiteral("abc"))
                            << QVariant(-1);
    QTest::newRow("number and string") << QVariant(1) << QVariant(QStringLiteral("1"))
                                       << unordered;
    QTest::newRow("dates") << QVariant(day) << QVariant(day.addDays(-1)) << QVariant(1);
    QTest::newRow("date and date-time") << QVariant(day) << QVariant(day.startOfDay())
                                        << unordered;
    QTest::newRow("lists") << QVariant(QVariantList{1, 2}) << QVariant(QVariantList{1, 3})
                           << QVariant(-1);
    // With equal leading items, the longer list sorts last.
    QTest::newRow("list and its prefix") << QVariant(QVariantList{1, 0}) << QVariant(QVariantList{1})
                                         << QVariant(1);
    // The first items are equal hashes, which are unordered on their own, yet their equality lets
    // the comparison go on to the second items, 1 against 2.
    QTest::newRow("lists with equal hashes")
            << QVariant(QVariantList{QVariantHash{{QStringLiteral("k"), 1}}, 1})
            << QVariant(QVariantList{QVariantHash{{QStringLiteral("k"), 1}}, 2}) << QVariant(-1);
    // When the first items have no order between them, the whole lists have none either.
    QTest::newRow("lists of unlike items") << QVariant(QVariantList{QStringLiteral("a")})
                                           << QVariant(QVariantList{1}) << unordered;
    // A QStringList is compared like a QVariantList; the shorter list with an equal prefix sorts
    // first.
    QTest::newRow("string list and list")
            << QVariant(QStringList{QStringLiteral("a")})
            << QVariant(QVariantList{QStringLiteral("a"), 1}) << QVariant(-1);
    // Two hashes have no order even when both are empty.
    QTest::newRow("hashes") << QVariant(QVariantHash()) << QVariant(QVariantHash()) << unordered;
    QTest::newRow("missing") << QVariant() << QVariant() << unordered;
    QTest::newRow("null and zero") << null() << QVariant(0) << unordered;
}

void tst_PluginValues::order()
{
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QFETCH(QVariant, expected);

    const std::optional<int> result = compareValues(left, right);
    QCOMPARE(result.has_value(), expected.isValid());
    if (result)
        QCOMPARE(*result, expected.toInt());
}

/*
 * What kind of value each is, and its string form. Missing and null values
 * differ: only the null one is None.
 */
void tst_PluginValues::kinds_data()
{
    // Rows give the value, whether it counts as a sequence, a mapping or None, its string form and
    // whether that form is marked safe.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("sequence");
    QTest::addColumn<bool>("mapping");
    QTest::addColumn<bool>("none");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safe");

    QTest::newRow("string") << QVariant(QStringLiteral("<a>")) << false << false << false
                            << QStringLiteral("<a>") << false;
    QTest::newRow("safe string") << safe(QStringLiteral("<a>")) << false << false << false
                                 << QStringLiteral("<a>") << true;
    // Lists print like Python 2 lists, with strings in u'' quotes.
    QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("a")}) << true << false
                          << false << QStringLiteral("[1, u'a']") << false;
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")}) << true << false
                                 << false << QStringLiteral("[u'a']") << false;
    QTest::newRow("int list") << QVariant::fromValue(QList<int>{1, 2}) << true << false << false
                              << QStringLiteral("[1, 2]") << false;
    // A hash's string form is empty rather than a printed mapping.
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("k"), 1}}) << false << true
                          << false << QString() << false;
    QTest::newRow("number") << QVariant(5) << false << false << false << QStringLiteral("5")
                            << false;
    // Booleans print in lower case, unlike Python's True.
    QTest::newRow("bool") << QVariant(true) << false << false << false << QStringLiteral("true")
                          << false;
    QTest::newRow("null") << null() << false << false << true << QString() << false;
    // A null QObject pointer counts as None just as nullptr does, while the non-null object in the
    // next row does not.
    QTest::newRow("null object") << QVariant::fromValue<QObject *>(nullptr) << false << false
                                 << true << QString() << false;
    QTest::newRow("object") << QVariant::fromValue<QObject *>(this) << false << false << false
                            << QString() << false;
    QTest::newRow("missing") << QVariant() << false << false << false << QString() << false;
}

void tst_PluginValues::kinds()
{
    QFETCH(QVariant, value);
    QFETCH(bool, sequence);
    QFETCH(bool, mapping);
    QFETCH(bool, none);
    QFETCH(QString, text);
    QFETCH(bool, safe);

    QCOMPARE(isSequence(value), sequence);
    QCOMPARE(isMapping(value), mapping);
    QCOMPARE(isNull(value), none);
    // text() returns a SafeString; its nested() string is compared with the text column, and
    // isSafe() is expected only for the safe-string row.
    const SafeString form = PluginSupport::text(value);
    QCOMPARE(form.nested(), text);
    QCOMPARE(form.isSafe(), safe);
}

// The tests run without a QCoreApplication instance.
QTEST_APPLESS_MAIN(tst_PluginValues)
#include "tst_pluginvalues.moc"
