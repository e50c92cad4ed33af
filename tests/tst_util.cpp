// SPDX-License-Identifier: MIT
#include <torvo/metaenumvariable.h>
#include <torvo/util.h>

#include <QtTest/QtTest>

#include <cmath>

using namespace Torvo;

// Gives the tests a QObject subclass with a registered enumeration, so its static meta-object has
// an enumerator called "Level" for MetaEnumVariable values, and a derived pointer type for the
// variantIsTrue rows.
class Flagged : public QObject
{
    Q_OBJECT
public:
    // Low is 0 and High is 1; level(0) and level(1) in the equality rows depend on these values.
    enum Level { Low, High };
    Q_ENUM(Level)
    using QObject::QObject;
};

namespace {

// Wraps text in a SafeString inside a QVariant; by default it is left unmarked, so rows that need
// a safe string pass IsSafe.
QVariant safeText(const QString &text, SafeString::Safety safety = SafeString::IsNotSafe)
{
    return QVariant::fromValue(SafeString(text, safety));
}

// Finds the "Level" enumerator by name in Flagged's meta-object and pairs it with a raw integer;
// the value is not checked against the enumeration's keys.
QVariant level(int value)
{
    const QMetaObject &meta = Flagged::staticMetaObject;
    return QVariant::fromValue(
            MetaEnumVariable(meta.enumerator(meta.indexOfEnumerator("Level")), value));
}

// An enumeration of another class whose values coincide with Level's.
QVariant otherEnumValue(int value)
{
    // Qt::CaseSensitivity has integer values that Level also uses. A row built from it differs
    // from level() only in its enumeration.
    const QMetaEnum e = QMetaEnum::fromType<Qt::CaseSensitivity>();
    return QVariant::fromValue(MetaEnumVariable(e, value));
}

// What is left of the stack in a frame that holds 64 KiB.
Q_NEVER_INLINE quintptr stackLeftBelow64KiB()
{
    // The array is volatile so the compiler keeps it and its writes. This makes the frame really
    // hold 64 KiB of stack below the caller's. The loop writes one byte in each KiB.
    volatile char frame[64 * 1024];
    for (size_t i = 0; i < sizeof frame; i += 1024)
        frame[i] = 0;
    // frame[0] is zero, so the sum equals stackLeft(). Reading it keeps the array in use until the
    // measurement is taken.
    return Torvo::stackLeft() + quintptr(frame[0]);
}

} // namespace

// Runs table-driven checks of the utility functions, plus a stack measurement that runs in a
// thread with a known stack size.
class tst_Util : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unescapeStringLiteral_data();
    void unescapeStringLiteral();
    void variantIsTrue_data();
    void variantIsTrue();
    void safeStrings();
    void typeChecks_data();
    void typeChecks();
    void equals_data();
    void equals();
    void calcFileSize_data();
    void calcFileSize();
    void unknownUnitSystem();
    void listToString_data();
    void listToString();
    void stackLeft();

private:
    // Has no properties, so it shows the default truth of a non-null object. It also parents the
    // Flagged object created in variantIsTrue_data, which is deleted with it.
    QObject m_plain;
    // Gets a dynamic "__true__" property in initTestCase so the row can check that the property,
    // not the pointer, decides truth.
    QObject m_false;
    QObject m_true;
};

// QtTest calls initTestCase before any data function. The properties are therefore set before the
// variantIsTrue rows that point at these objects are evaluated.
void tst_Util::initTestCase()
{
    m_false.setProperty("__true__", false);
    // The integer 1 rather than true shows that the property's value is judged by its own truth,
    // not only by being a bool.
    m_true.setProperty("__true__", 1);
}

void tst_Util::unescapeStringLiteral_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("expected");

    // The enclosing quote characters are stripped and \' becomes a plain apostrophe.
    QTest::newRow("apostrophe") << QStringLiteral("'it\\'s'") << QStringLiteral("it's");
    QTest::newRow("double quote") << QStringLiteral("\"say \\\"hi\\\"\"")
                                  << QStringLiteral("say \"hi\"");
    // A doubled backslash collapses to one. In the next row, the order of the passes changes which
    // backslash survives.
    QTest::newRow("backslash pair") << QStringLiteral("'a\\\\b'") << QStringLiteral("a\\b");
    // The apostrophe pass runs first and takes the second backslash.
    QTest::newRow("pair before apostrophe") << QStringLiteral("'a\\\\'b'")
                                            << QStringLiteral("a\\'b");
    // Only quote and backslash escapes are handled; \n stays as two characters.
    QTest::newRow("unknown escape kept") << QStringLiteral("'a\\nb'") << QStringLiteral("a\\nb");
    QTest::newRow("only quotes") << QStringLiteral("''") << QString();
    // A single character is shorter than a pair of quotes, and it too gives an empty string.
    QTest::newRow("one character") << QStringLiteral("'") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_Util::unescapeStringLiteral()
{
    QFETCH(QString, literal);
    QFETCH(QString, expected);
    QCOMPARE(Torvo::unescapeStringLiteral(literal), expected);
}

void tst_Util::variantIsTrue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");

    // Only numbers above zero count as true: -1, -5 and -0.5 are expected to be false, like zero.
    QTest::newRow("invalid") << QVariant() << false;
    QTest::newRow("bool true") << QVariant(true) << true;
    QTest::newRow("bool false") << QVariant(false) << false;
    QTest::newRow("int 1") << QVariant(1) << true;
    QTest::newRow("int 0") << QVariant(0) << false;
    QTest::newRow("int -1") << QVariant(-1) << false;
    QTest::newRow("uint 0") << QVariant(0u) << false;
    QTest::newRow("long long -5") << QVariant(-5LL) << false;
    QTest::newRow("unsigned long long 5") << QVariant(5ULL) << true;
    QTest::newRow("double 0.0") << QVariant(0.0) << false;
    QTest::newRow("double 0.5") << QVariant(0.5) << true;
    QTest::newRow("double -0.5") << QVariant(-0.5) << false;
    QTest::newRow("float 0.5") << QVariant(0.5f) << true;
    QTest::newRow("char -1") << QVariant::fromValue(char(-1)) << false;
    QTest::newRow("char 1") << QVariant::fromValue(char(1)) << true;
    // short is expected to be judged by its text. "0" is non-empty text, so it is true, just as
    // the "string 0" row is.
    QTest::newRow("short 0 by its text") << QVariant::fromValue(short(0)) << true;
    QTest::newRow("empty string") << QVariant(QString()) << false;
    QTest::newRow("string 0") << QVariant(QStringLiteral("0")) << true;
    QTest::newRow("empty SafeString") << safeText(QString()) << false;
    QTest::newRow("SafeString") << safeText(QStringLiteral("x")) << true;
    // Containers are true when they have any element, whatever the elements are: a list holding 0
    // and a string list holding one empty string are both true.
    QTest::newRow("empty list") << QVariant(QVariantList()) << false;
    QTest::newRow("list") << QVariant(QVariantList{0}) << true;
    QTest::newRow("empty hash") << QVariant(QVariantHash()) << false;
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("a"), 0}}) << true;
    QTest::newRow("empty int list") << QVariant::fromValue(QList<int>()) << false;
    QTest::newRow("string list") << QVariant(QStringList{QString()}) << true;
    QTest::newRow("empty map") << QVariant(QVariantMap()) << false;
    // A null object pointer is false; a non-null one is true unless its "__true__" property says
    // otherwise. This also holds for a pointer to a QObject subclass.
    QTest::newRow("null object") << QVariant::fromValue(static_cast<QObject *>(nullptr)) << false;
    QTest::newRow("object") << QVariant::fromValue(&m_plain) << true;
    QTest::newRow("object __true__ false") << QVariant::fromValue(&m_false) << false;
    QTest::newRow("object __true__ 1") << QVariant::fromValue(&m_true) << true;
    // The new Flagged object is parented to m_plain, so the row does not leak it.
    QTest::newRow("derived object") << QVariant::fromValue(new Flagged(&m_plain)) << true;
    QTest::newRow("null derived object") << QVariant::fromValue(static_cast<Flagged *>(nullptr))
                                         << false;
    // A type outside the cases above, such as a valid date, is expected to be true.
    QTest::newRow("date") << QVariant(QDate(2026, 1, 2)) << true;
}

void tst_Util::variantIsTrue()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QCOMPARE(Torvo::variantIsTrue(value), expected);
}

void tst_Util::safeStrings()
{
    // A non-string value is turned into its text ("5") and the result is not marked safe.
    const SafeString five = getSafeString(QVariant(5));
    QCOMPARE(five.nested(), QStringLiteral("5"));
    QVERIFY(!five.isSafe());
    QVERIFY(!getSafeString(QVariant(QStringLiteral("s"))).isSafe());
    QVERIFY(getSafeString(QVariant()).nested().isEmpty());
    // A QSize has no text form here, so an empty string is expected, the same as for an invalid
    // variant.
    QVERIFY(getSafeString(QVariant::fromValue(QSize(1, 2))).nested().isEmpty());

    SafeString marked(QStringLiteral("m"), SafeString::IsSafe);
    marked.setNeedsEscape(true);
    // Round-tripping a SafeString through QVariant must keep both the safe mark and the escape
    // mark.
    const SafeString back = getSafeString(QVariant::fromValue(marked));
    QVERIFY(back.isSafe());
    QVERIFY(back.needsEscape());

    const SafeString unsafe(QStringLiteral("<"));
    const SafeString safe = markSafe(unsafe);
    QVERIFY(safe.isSafe());
    QCOMPARE(safe.nested(), QStringLiteral("<"));
    QVERIFY(markForEscaping(unsafe).needsEscape());
    // Marking an already safe string for escaping leaves needsEscape false and keeps it safe.
    // Marking a string safe after it was marked for escaping keeps needsEscape true.
    QVERIFY(!markForEscaping(safe).needsEscape());
    QVERIFY(markForEscaping(safe).isSafe());
    QVERIFY(markSafe(markForEscaping(unsafe)).needsEscape());
}

// isSafeString accepts QString and SafeString only. supportedOutputType also accepts int, bool,
// double, float and the date and time types, but not long long, lists, byte arrays or invalid
// values.
void tst_Util::typeChecks_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("safeString");
    QTest::addColumn<bool>("outputType");

    QTest::newRow("QString") << QVariant(QStringLiteral("a")) << true << true;
    QTest::newRow("SafeString") << safeText(QStringLiteral("a")) << true << true;
    QTest::newRow("int") << QVariant(1) << false << true;
    QTest::newRow("bool") << QVariant(true) << false << true;
    QTest::newRow("double") << QVariant(1.5) << false << true;
    QTest::newRow("float") << QVariant(1.5f) << false << true;
    QTest::newRow("date") << QVariant(QDate(2026, 12, 16)) << false << true;
    QTest::newRow("time") << QVariant(QTime(12, 0)) << false << true;
    QTest::newRow("date time") << QVariant(QDateTime()) << false << true;
    QTest::newRow("long long") << QVariant(1LL) << false << false;
    QTest::newRow("list") << QVariant(QVariantList()) << false << false;
    QTest::newRow("byte array") << QVariant(QByteArray("a")) << false << false;
    QTest::newRow("invalid") << QVariant() << false << false;
}

void tst_Util::typeChecks()
{
    QFETCH(QVariant, value);
    QFETCH(bool, safeString);
    QFETCH(bool, outputType);
    QCOMPARE(isSafeString(value), safeString);
    QCOMPARE(supportedOutputType(value), outputType);
}

// Equality rows cover several cases. SafeStrings compare by text and ignore their safe mark. A
// SafeString and a QString with the same text match in either order. A string never equals a
// number with the same text. Enum values match an equal value of the same enumeration or a plain
// int, but not a long long.
void tst_Util::equals_data()
{
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    QTest::addColumn<bool>("expected");

    const QVariant a = safeText(QStringLiteral("a"), SafeString::IsSafe);
    QTest::newRow("SafeStrings, marks differ") << a << safeText(QStringLiteral("a")) << true;
    QTest::newRow("SafeStrings differ") << a << safeText(QStringLiteral("b")) << false;
    QTest::newRow("SafeString, QString") << a << QVariant(QStringLiteral("a")) << true;
    QTest::newRow("QString, SafeString") << QVariant(QStringLiteral("a")) << a << true;
    QTest::newRow("SafeString 1, int 1") << safeText(QStringLiteral("1")) << QVariant(1) << false;
    QTest::newRow("int 1, SafeString 1") << QVariant(1) << safeText(QStringLiteral("1")) << false;
    QTest::newRow("enum values") << level(1) << level(1) << true;
    QTest::newRow("enum values differ") << level(0) << level(1) << false;
    // Both sides hold 1, but the enumerations differ (Level versus Qt::CaseSensitivity), so the
    // values must not compare equal.
    QTest::newRow("enumerations differ") << level(1) << otherEnumValue(1) << false;
    QTest::newRow("int, enum value") << QVariant(1) << level(1) << true;
    QTest::newRow("enum value, int") << level(1) << QVariant(1) << true;
    QTest::newRow("enum value, other int") << level(1) << QVariant(0) << false;
    QTest::newRow("long long, enum value") << QVariant(1LL) << level(1) << false;
    QTest::newRow("enum value, string") << level(1) << QVariant(QStringLiteral("1")) << false;
    QTest::newRow("ints") << QVariant(2) << QVariant(2) << true;
    // Plain numbers compare by value across types: int 2 equals double 2.0.
    QTest::newRow("int, double") << QVariant(2) << QVariant(2.0) << true;
    QTest::newRow("strings") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("y"))
                             << false;
    QTest::newRow("invalid values") << QVariant() << QVariant() << true;
}

void tst_Util::equals()
{
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QFETCH(bool, expected);
    QCOMPARE(Torvo::equals(left, right), expected);
}

// Rows give size, unit system (2 for powers of 1024 with KiB names, 10 for powers of 1000 with KB
// names), a multiplier applied to the size, and the expected value and unit.
void tst_Util::calcFileSize_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("unitSystem");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");

    // A size of ±1 is expected to come back as 1 "byte" in singular, with the multiplier of 1024
    // not applied.
    QTest::newRow("one byte, multiplier ignored") << 1.0 << 2 << 1024.0 << 1.0 << "byte";
    QTest::newRow("minus one byte") << -1.0 << 10 << 1.0 << 1.0 << "byte";
    QTest::newRow("zero") << 0.0 << 10 << 5.0 << 0.0 << "bytes";
    // 2 × 512 = 1024 bytes, which is exactly 1 KiB in the binary system.
    QTest::newRow("multiplied into KiB") << 2.0 << 2 << 512.0 << 1.0 << "KiB";
    QTest::newRow("1500 bytes") << 1500.0 << 10 << 1.0 << 1.5 << "KB";
    QTest::newRow("999 bytes") << 999.0 << 10 << 1.0 << 999.0 << "bytes";
    // 1000 is below 1024, so in the binary system it stays in bytes; in the decimal system 999
    // also stays below 1000.
    QTest::newRow("1000 bytes binary") << 1000.0 << 2 << 1.0 << 1000.0 << "bytes";
    QTest::newRow("negative") << -2048.0 << 2 << 1.0 << -2.0 << "KiB";
    QTest::newRow("one MB") << 1e6 << 10 << 1.0 << 1.0 << "MB";
    // 2^90 is 1024^9; dividing by 1024^8 for YiB, the largest unit, leaves 1024, since there is no
    // larger unit to move to.
    QTest::newRow("largest unit") << std::ldexp(1.0, 90) << 2 << 1.0 << 1024.0 << "YiB";
    // 1e30 / 1e24 = 1e6, kept in YB because no unit follows it.
    QTest::newRow("beyond the largest unit") << 1e30 << 10 << 1.0 << 1e6 << "YB";
}

void tst_Util::calcFileSize()
{
    QFETCH(double, size);
    QFETCH(int, unitSystem);
    QFETCH(double, multiplier);
    QFETCH(double, value);
    QFETCH(QString, unit);

    const auto result = Torvo::calcFileSize(size, unitSystem, multiplier);
    QCOMPARE(result.first, value);
    QCOMPARE(result.second, unit);
}

void tst_Util::unknownUnitSystem()
{
    // ignoreMessage must come before the call. The test fails if this warning is not printed, and
    // also if a different warning is printed.
    QTest::ignoreMessage(QtWarningMsg,
                         "Unrecognized file size unit system. Falling back to decimal unit system.");
    // Unit system 8 is not recognized, so the call falls back to decimal; with the default
    // multiplier, 1500 gives 1.5 KB.
    const auto result = Torvo::calcFileSize(1500, 8);
    QCOMPARE(result.first, 1.5);
    QCOMPARE(result.second, QStringLiteral("KB"));
}

void tst_Util::listToString_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QString>("expected");

    // Strings print as u'…', nested lists print in brackets, and items are joined by ", ". The
    // bool true is expected to print as nothing between the separators.
    QTest::newRow("mixed") << QVariantList{QStringLiteral("a"), 2, QVariant(QVariantList{1.5}),
                                           true}
                           << QStringLiteral("[u'a', 2, [1.5], ]");
    QTest::newRow("empty") << QVariantList() << QStringLiteral("[]");
    QTest::newRow("quotes kept") << QVariantList{safeText(QStringLiteral("it's \\"))}
                                 << QStringLiteral("[u'it's \\']");
    // An invalid QVariant prints as an empty item, like the bool in the "mixed" row.
    QTest::newRow("numbers") << QVariantList{-1LL, 7u, 0.25f, QVariant()}
                             << QStringLiteral("[-1, 7, 0.25, ]");
}

void tst_Util::listToString()
{
    QFETCH(QVariantList, list);
    QFETCH(QString, expected);
    // The printed list is a SafeString that is not marked safe, even when its items were.
    const SafeString printed = Torvo::toString(list);
    QCOMPARE(printed.nested(), expected);
    QVERIFY(!printed.isSafe());
}

/*
 * What is left of the stack is measured against the thread's real stack:
 * in a thread of 1 MiB, less than 1 MiB but most of it, and less in a
 * deeper frame. The stack is nearly exhausted only near its end.
 */
void tst_Util::stackLeft()
{
    // The lambda captures these by reference. They are read only after wait() returns, so the
    // thread's writes are finished by then.
    constexpr quintptr size = 1024 * 1024;
    quintptr atStart = 0;
    quintptr deeper = 0;
    // Starts as true, so the check passes only if the thread ran and reported that the stack is
    // not nearly exhausted.
    bool exhausted = true;
    QThread *thread = QThread::create([&] {
        atStart = Torvo::stackLeft();
        exhausted = stackNearlyExhausted();
        deeper = stackLeftBelow64KiB();
    });
    // The stack size must be set before start() to apply to the new thread.
    thread->setStackSize(size);
    thread->start();
    QVERIFY(thread->wait());
    delete thread;
    // Some of the 1 MiB is already used when the lambda starts, but more than half must remain;
    // the number is printed if this fails.
    QVERIFY2(atStart < size && atStart > size / 2, qPrintable(QString::number(atStart)));
    // The measurement 64 KiB deeper must have at least 64 KiB less left than the first one.
    QVERIFY(deeper <= atStart - 64 * 1024);
    QVERIFY(!exhausted);
}

// Runs every test function without constructing an application object.
QTEST_APPLESS_MAIN(tst_Util)
#include "tst_util.moc"
