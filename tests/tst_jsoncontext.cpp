// SPDX-License-Identifier: MIT
// The tool's reading of JSON context files into template values.

#include "jsoncontext.h"

#include <QtCore/qjsondocument.h>
#include <QtTest/QtTest>

using namespace TorvoTool;

class tst_JsonContext : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void nesting();
};

// Each JSON value type becomes the QVariant type templates expect.
void tst_JsonContext::values_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("string") << QByteArray(R"("text")") << QVariant(QStringLiteral("text"));
    QTest::newRow("int") << QByteArray("42") << QVariant(42);
    QTest::newRow("negative int") << QByteArray("-2147483648") << QVariant(-2147483647 - 1);
    QTest::newRow("long long") << QByteArray("2147483648") << QVariant(2147483648LL);
    QTest::newRow("negative long long") << QByteArray("-9007199254740993")
                                        << QVariant(-9007199254740993LL);
    QTest::newRow("double") << QByteArray("2.5") << QVariant(2.5);
    QTest::newRow("integral double") << QByteArray("2e3") << QVariant(2000);
    QTest::newRow("beyond 64 bits") << QByteArray("1e300") << QVariant(1e300);
    QTest::newRow("true") << QByteArray("true") << QVariant(true);
    QTest::newRow("false") << QByteArray("false") << QVariant(false);
    QTest::newRow("null") << QByteArray("null") << QVariant::fromValue(nullptr);
}

void tst_JsonContext::values()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, value);

    QVariantHash variables;
    JsonError error;
    QVERIFY(parseJsonContext("{\"v\": " + json + '}', &variables, &error));
    QVERIFY(variables.contains(QStringLiteral("v")));
    const QVariant converted = variables.value(QStringLiteral("v"));
    QCOMPARE(converted.typeId(), value.typeId());
    QCOMPARE(converted, value);
}

void tst_JsonContext::nesting()
{
    QVariantHash variables;
    JsonError error;
    QVERIFY(parseJsonContext(R"({"o": {"list": [1, "two", [null], {}]}, "e": []})", &variables,
                             &error));
    const QVariantHash object = variables.value(QStringLiteral("o")).toHash();
    QCOMPARE(variables.value(QStringLiteral("o")).typeId(), QMetaType::QVariantHash);
    const QVariant list = object.value(QStringLiteral("list"));
    QCOMPARE(list.typeId(), QMetaType::QVariantList);
    QCOMPARE(list.toList(), (QVariantList{1, QStringLiteral("two"),
                                          QVariantList{QVariant::fromValue(nullptr)},
                                          QVariantHash()}));
    QCOMPARE(variables.value(QStringLiteral("e")), QVariant(QVariantList()));
}

QTEST_APPLESS_MAIN(tst_JsonContext)
#include "tst_jsoncontext.moc"
