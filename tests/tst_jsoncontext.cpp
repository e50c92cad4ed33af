// SPDX-License-Identifier: MIT
// The tool's reading of JSON context files into template values.

#include "jsoncontext.h"

#include <torvo/orderedmap.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtTest/QtTest>

using namespace TorvoTool;

// Tests parseJsonContext(), which fills a variable hash from a JSON object, and jsonToVariant(),
// which converts any JSON text.
class tst_JsonContext : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void nesting();
    void memberOrder_data();
    void memberOrder();
    void sameValuesAsQt_data();
    void sameValuesAsQt();
};

// Each JSON value type becomes the QVariant type templates expect.
void tst_JsonContext::values_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("string") << QByteArray(R"("text")") << QVariant(QStringLiteral("text"));
    QTest::newRow("int") << QByteArray("42") << QVariant(42);
    // Written as -2147483647 - 1 so the expected value stays an int: 2147483648 does not fit an
    // int, so negating that literal would give a long long.
    QTest::newRow("negative int") << QByteArray("-2147483648") << QVariant(-2147483647 - 1);
    // One past the largest int, so the value must come back as a long long.
    QTest::newRow("long long") << QByteArray("2147483648") << QVariant(2147483648LL);
    // An odd number beyond 2^53, which a double cannot hold exactly, so this row passes only if
    // the integer is read as a long long and not through a double.
    QTest::newRow("negative long long") << QByteArray("-9007199254740993")
                                        << QVariant(-9007199254740993LL);
    QTest::newRow("double") << QByteArray("2.5") << QVariant(2.5);
    // 2e3 is integral, so it is expected as the int 2000 even though it is written with an
    // exponent.
    QTest::newRow("integral double") << QByteArray("2e3") << QVariant(2000);
    // Far outside any 64-bit integer, so it stays a double.
    QTest::newRow("beyond 64 bits") << QByteArray("1e300") << QVariant(1e300);
    QTest::newRow("true") << QByteArray("true") << QVariant(true);
    QTest::newRow("false") << QByteArray("false") << QVariant(false);
    // JSON null becomes a QVariant holding std::nullptr_t, not an invalid QVariant.
    QTest::newRow("null") << QByteArray("null") << QVariant::fromValue(nullptr);
}

void tst_JsonContext::values()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, value);

    QVariantHash variables;
    JsonError error;
    // Context files are objects whose members become variables, so each value is wrapped as the
    // member v.
    QVERIFY(parseJsonContext("{\"v\": " + json + '}', &variables, &error));
    QVERIFY(variables.contains(QStringLiteral("v")));
    const QVariant converted = variables.value(QStringLiteral("v"));
    // The types are compared first because QVariant equality can match across numeric types; a
    // double 2000.0 could pass the value comparison alone.
    QCOMPARE(converted.typeId(), value.typeId());
    QCOMPARE(converted, value);
}

void tst_JsonContext::nesting()
{
    QVariantHash variables;
    JsonError error;
    QVERIFY(parseJsonContext(R"({"o": {"list": [1, "two", [null], {}]}, "e": []})", &variables,
                             &error));
    const QVariant object = variables.value(QStringLiteral("o"));
    // Objects become Torvo::OrderedMap, not QVariantMap, which is what lets memberOrder() see the
    // order of members.
    QCOMPARE(object.typeId(), qMetaTypeId<Torvo::OrderedMap>());
    const QVariant list = object.value<Torvo::OrderedMap>().value(QStringLiteral("list"));
    QCOMPARE(list.typeId(), QMetaType::QVariantList);
    QCOMPARE(list.toList(), (QVariantList{1, QStringLiteral("two"),
                                          QVariantList{QVariant::fromValue(nullptr)},
                                          QVariant::fromValue(Torvo::OrderedMap())}));
    // An empty array becomes an empty QVariantList, not null.
    QCOMPARE(variables.value(QStringLiteral("e")), QVariant(QVariantList()));

    // After a byte order mark, which Qt's parser passes over.
    QVERIFY(parseJsonContext("\xef\xbb\xbf{\"o\": {\"b\": 1, \"a\": 2}}", &variables, &error));
    // b comes before a, as written, not sorted.
    QCOMPARE(variables.value(QStringLiteral("o")).value<Torvo::OrderedMap>().keys(),
             (QStringList{"b", "a"}));
}

// Objects keep their members in the order written; a key given twice keeps
// its first place and takes the last value, as Python's json module has it.
void tst_JsonContext::memberOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("lastValue");

    QTest::newRow("as written") << QByteArray(R"({"id": "x", "class": "c", "required": 1})")
                                << QStringList{"id", "class", "required"} << QStringLiteral("1");
    QTest::newRow("against the alphabet") << QByteArray(R"({"z": 1, "y": 2, "b": 3, "a": "4"})")
                                          << QStringList{"z", "y", "b", "a"} << QStringLiteral("4");
    // dup keeps its first place, so a is the last member and the last value is "2"; the later
    // "last" replaces the nested object.
    QTest::newRow("key twice") << QByteArray(R"({"dup": {"nested": [1]}, "a": 2, "dup": "last"})")
                               << QStringList{"dup", "a"} << QStringLiteral("2");
    QTest::newRow("escaped keys") << QByteArray(R"({"\u00e9": 1, "a\"b": 2, "\/": 3})")
                                  << QStringList{QStringLiteral("\u00e9"), "a\"b", "/"}
                                  << QStringLiteral("3");
    // Ten members written from k9 down to k0, so any order sorted by key would reverse them.
    QTest::newRow("many keys") << QByteArray(R"({"k9": 0, "k8": 0, "k7": 0, "k6": 0, "k5": 0,
                                                 "k4": 0, "k3": 0, "k2": 0, "k1": 0, "k0": "x"})")
                               << QStringList{"k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1",
                                              "k0"}
                               << QStringLiteral("x");
}

void tst_JsonContext::memberOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, keys);
    QFETCH(QString, lastValue);

    QVariantHash variables;
    JsonError error;
    // The object is put inside an array under "o" so it is read as a nested value, not as the
    // top-level context whose members become the hash.
    QVERIFY(parseJsonContext(R"({"o": [)" + json + "]}", &variables, &error));
    const auto object = variables.value(QStringLiteral("o")).toList().first().value<Torvo::OrderedMap>();
    QCOMPARE(object.keys(), keys);
    // valueAt() reads by position, so this checks that the value sits where its key stands in
    // keys().
    QCOMPARE(object.valueAt(object.size() - 1).toString(), lastValue);
    // Only the "key twice" row has dup; its value must be the one given last.
    if (object.contains(QStringLiteral("dup")))
        QCOMPARE(object.value(QStringLiteral("dup")), QVariant(QStringLiteral("last")));
}

// Beside the order of members, a JSON text reads as Qt's parser reads it.
void tst_JsonContext::sameValuesAsQt_data()
{
    QTest::addColumn<QByteArray>("json");

    // Covers signed zero, exponents, the edges of int and long long, one past the long long
    // maximum, integers beyond 64 bits, the smallest subnormal and the largest double.
    for (const char *number : {"0", "-0", "-0.0", "1.0", "10.50", "1E2", "2e-3", "0.1",
                               "2147483647", "-2147483649", "9223372036854775807",
                               "-9223372036854775808", "9223372036854775808", "1e19",
                               "123456789012345678901234567890", "4.9e-324", "1.7976931348623157e308"})
        QTest::newRow(number) << QByteArray(number);
    QTest::newRow("escapes") << QByteArray(R"("\"\\\/\b\f\n\r\t")");
    QTest::newRow("surrogate pair") << QByteArray(R"("\ud83d\ude00 \u00e9\u0000x")");
    QTest::newRow("lone surrogate") << QByteArray(R"("a\ud800b")");
    QTest::newRow("utf-8") << QByteArray("\"\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80\"");
    QTest::newRow("nested") << QByteArray(R"([[], [1, [2.5, "x"]], true, false, null])");
}

void tst_JsonContext::sameValuesAsQt()
{
    QFETCH(QByteArray, json);

    // Wrapping each row in an array makes bare scalars a whole document for both parsers; the
    // element is taken back out with first().
    const QByteArray text = "[" + json + "]";
    const QVariant qt = QJsonDocument::fromJson(text).array().first().toVariant();
    const QVariant ours = jsonToVariant(text).toList().first();
    // Qt returns integers as long long; ours may give an int for small values, so only the number
    // is compared.
    if (qt.typeId() == QMetaType::LongLong) {
        // Integers that fit an int come as one.
        QVERIFY(ours.typeId() == QMetaType::Int || ours.typeId() == QMetaType::LongLong);
        QCOMPARE(ours.toLongLong(), qt.toLongLong());
    } else if (qt.typeId() == QMetaType::Double) {
        QCOMPARE(ours.typeId(), QMetaType::Double);
        QCOMPARE(ours.toDouble(), qt.toDouble());
    } else if (qt.typeId() == QMetaType::QVariantList) {
        // Lists are compared through their JSON text, since elements may differ in int or long
        // long type while holding the same numbers.
        QCOMPARE(QJsonDocument::fromVariant(ours).toJson(), QJsonDocument::fromVariant(qt).toJson());
    } else {
        // Strings, booleans and null must match exactly.
        QCOMPARE(ours, qt);
    }
}

QTEST_APPLESS_MAIN(tst_JsonContext)
#include "tst_jsoncontext.moc"
