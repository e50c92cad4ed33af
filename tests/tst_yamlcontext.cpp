// SPDX-License-Identifier: MIT
// The tool's reading of YAML context files into template values.

#include "yamlcontext.h"

#include <torvo/orderedmap.h>

#include <QtTest/QtTest>

#include <cmath>

using namespace TorvoTool;

// Tests parseYamlContext, which reads YAML text into a QVariantHash of top-level names. It checks
// scalar conversion, nesting and key order, error positions and messages, and the limits on
// nesting, alias expansion and total text.
class tst_YamlContext : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void nesting();
    void mappingOrder();
    void errors_data();
    void errors();
    void textSize_data();
    void textSize();
};

// Plain scalars by YAML's core schema; quoted ones are strings.
void tst_YamlContext::values_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("plain string") << QByteArray("some text") << QVariant(QStringLiteral("some text"));
    QTest::newRow("quoted number") << QByteArray("'42'") << QVariant(QStringLiteral("42"));
    QTest::newRow("quoted null") << QByteArray("\"null\"") << QVariant(QStringLiteral("null"));
    QTest::newRow("int") << QByteArray("42") << QVariant(42);
    QTest::newRow("negative int") << QByteArray("-7") << QVariant(-7);
    // Hexadecimal and 0o octal integers convert to int, as the YAML core schema defines.
    QTest::newRow("hexadecimal") << QByteArray("0x2a") << QVariant(42);
    QTest::newRow("octal") << QByteArray("0o52") << QVariant(42);
    // A value past the 32-bit range becomes a long long; one past 64 bits becomes a double.
    QTest::newRow("long long") << QByteArray("2147483648") << QVariant(2147483648LL);
    QTest::newRow("beyond 64 bits") << QByteArray("123456789012345678901234567890")
                                    << QVariant(1.2345678901234568e29);
    QTest::newRow("double") << QByteArray("2.5") << QVariant(2.5);
    QTest::newRow("exponent") << QByteArray("1e3") << QVariant(1000.0);
    QTest::newRow("infinity") << QByteArray("-.inf") << QVariant(-qInf());
    QTest::newRow("true") << QByteArray("true") << QVariant(true);
    QTest::newRow("False") << QByteArray("False") << QVariant(false);
    // YAML 1.1's yes and no are words in the core schema.
    QTest::newRow("yes") << QByteArray("yes") << QVariant(QStringLiteral("yes"));
    // null, ~ and an empty value are expected as a QVariant holding nullptr, which is distinct
    // from an invalid QVariant.
    QTest::newRow("null") << QByteArray("null") << QVariant::fromValue(nullptr);
    QTest::newRow("tilde") << QByteArray("~") << QVariant::fromValue(nullptr);
    QTest::newRow("empty") << QByteArray("") << QVariant::fromValue(nullptr);
    // The UTF-8 bytes for "été" must decode to a QString with the same characters.
    QTest::newRow("utf-8") << QByteArray("\xc3\xa9t\xc3\xa9") << QVariant(QStringLiteral("\u00e9t\u00e9"));
}

void tst_YamlContext::values()
{
    QFETCH(QByteArray, yaml);
    QFETCH(QVariant, value);

    QVariantHash variables;
    JsonError error;
    // Each row's scalar is placed as the value of a key v in a one-line mapping. The parser's
    // message is shown if it fails.
    QVERIFY2(parseYamlContext("v: " + yaml + '\n', &variables, &error),
             qPrintable(error.message));
    QVERIFY(variables.contains(QStringLiteral("v")));
    const QVariant converted = variables.value(QStringLiteral("v"));
    // The type ids are compared first because QVariant equality alone would accept, for example,
    // 42LL for 42.
    QCOMPARE(converted.typeId(), value.typeId());
    QCOMPARE(converted, value);
}

void tst_YamlContext::nesting()
{
    QVariantHash variables;
    JsonError error;
    QVERIFY(parseYamlContext("o:\n  list: [1, two, [~], {}]\n  anchor: &a {k: v}\n"
                             "copy: *a\ne: []\n",
                             &variables, &error));
    const QVariant object = variables.value(QStringLiteral("o"));
    // Mappings become Torvo::OrderedMap and sequences become QVariantList; an empty flow mapping
    // gives an empty OrderedMap.
    QCOMPARE(object.typeId(), qMetaTypeId<Torvo::OrderedMap>());
    QCOMPARE(object.value<Torvo::OrderedMap>().value(QStringLiteral("list")).toList(),
             (QVariantList{1, QStringLiteral("two"), QVariantList{QVariant::fromValue(nullptr)},
                           QVariant::fromValue(Torvo::OrderedMap())}));
    // The alias *a gives the same mapping that was anchored under o.anchor.
    QCOMPARE(variables.value(QStringLiteral("copy")),
             QVariant::fromValue(Torvo::OrderedMap{{QStringLiteral("k"), QStringLiteral("v")}}));
    QCOMPARE(variables.value(QStringLiteral("e")), QVariant(QVariantList()));

    // An empty file has no variables.
    QVERIFY(parseYamlContext("", &variables, &error));
    QVERIFY(variables.isEmpty());
}

// Mappings keep their keys in the order written, in block and flow style
// and through aliases; a key given twice keeps its first place and takes
// the last value.
void tst_YamlContext::mappingOrder()
{
    QVariantHash variables;
    JsonError error;
    QVERIFY(parseYamlContext("block:\n  z: 1\n  b: 2\n  a: 3\n  b: last\n"
                             "flow: &f {id: x, class: c, required: 1}\n"
                             "alias: *f\n",
                             &variables, &error));
    const auto block = variables.value(QStringLiteral("block")).value<Torvo::OrderedMap>();
    // b was given twice; it keeps its first place, between z and a, and takes the value "last".
    QCOMPARE(block.keys(), (QStringList{"z", "b", "a"}));
    QCOMPARE(block.value(QStringLiteral("b")), QVariant(QStringLiteral("last")));
    for (const char *name : {"flow", "alias"})
        QCOMPARE(variables.value(QLatin1String(name)).value<Torvo::OrderedMap>().keys(),
                 (QStringList{"id", "class", "required"}));
}

// Errors name the line and column (from 1, in characters) of the fault.
void tst_YamlContext::errors_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");

    QTest::newRow("unclosed flow sequence") << QByteArray("a: 1\nb: [1, 2\n") << 3 << 1
                                            << QStringLiteral("end of sequence flow not found");
    QTest::newRow("bad indentation") << QByteArray("a:\n  b: 1\n c: 2\n") << 3 << 2
                                     << QStringLiteral("end of map not found");
    // é is two bytes but one character, so column 9 counts characters, not bytes.
    QTest::newRow("column in characters") << QByteArray("\xc3\xa9: [\"x\" y]\n") << 1 << 9
                                          << QStringLiteral("end of sequence flow not found");
    // The top level must be a mapping; a sequence is refused at its start.
    QTest::newRow("not a mapping") << QByteArray("- a\n- b\n") << 1 << 1
                                   << QStringLiteral("the context must be a mapping of names to "
                                                     "values");
    // A complex key such as [a] is refused at the key's position.
    QTest::newRow("key that is a list") << QByteArray("? [a]\n: 1\n") << 1 << 3
                                        << QStringLiteral("a key must be a plain value");
    // Each level doubles the values; a short file must not expand to millions.
    QByteArray laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int i = 1; i < 9; ++i)
        laughs += QStringLiteral("a%1: &a%1 [*a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, "
                                 "*a%2, *a%2]\n")
                          .arg(i)
                          .arg(i - 1)
                          .toUtf8();
    // The line is 3 + 600 + 600 = 1203 characters long, and the error is reported at column 1204,
    // just past its end.
    QTest::newRow("nested too deep for the parser")
            << "a: " + QByteArray(600, '[') + QByteArray(600, ']') << 1 << 1204
            << QStringLiteral("values nested too deep");
    // Each alias nests the one before ten levels deeper.
    QByteArray deepAliases = "a0: &a0 x\n";
    for (int i = 1; i <= 60; ++i)
        deepAliases += QStringLiteral("a%1: &a%1 %2*a%3%4\n")
                               .arg(QString::number(i), QString(10, QLatin1Char('[')),
                                    QString::number(i - 1), QString(10, QLatin1Char(']')))
                               .toUtf8();
    QTest::newRow("nested too deep through aliases")
            << deepAliases << -1 << -1 << QStringLiteral("values nested more than 500 deep");
    // 10 KB of text, repeated 100,000 times: refused before it is built.
    QByteArray repeated = "a: &a \"" + QByteArray(10000, 'x') + "\"\nb: &b [*a";
    repeated += QByteArray(", *a").repeated(99) + "]\nc: [*b" + QByteArray(", *b").repeated(999)
            + "]\n";
    QTest::newRow("text repeated by aliases")
            << repeated << 1 << 4
            << QStringLiteral("the values expand to more than 256 MiB of text");
    // A line of -1 tells errors() not to check the position.
    QTest::newRow("aliases expanding") << laughs << -1 << -1
                                       << QStringLiteral("more than 1000000 values; aliases "
                                                         "expand too far");
}

void tst_YamlContext::errors()
{
    QFETCH(QByteArray, yaml);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);

    QVariantHash variables;
    JsonError error;
    QVERIFY(!parseYamlContext(yaml, &variables, &error));
    QCOMPARE(error.message, message);
    // Rows with a line number above zero also have their line and column checked.
    if (line > 0) {
        QCOMPARE(error.line, line);
        QCOMPARE(error.column, column);
    }
}

// The text of keys and values counts, each time an alias repeats it.
void tst_YamlContext::textSize_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    // Ten bytes of text: the key "a" and the value "123456789".
    QTest::newRow("at the bound") << QByteArray("a: 123456789\n") << 0 << 0;
    // The key "a" plus ten characters makes 11 bytes, over the bound. The error points to column
    // 4, where the value starts.
    QTest::newRow("one byte over") << QByteArray("a: \"1234567890\"\n") << 1 << 4;
    QTest::newRow("keys") << QByteArray("a: 1\nbcdefghijk: 2\n") << 2 << 1;
    // The alias adds the 5 bytes of its value again (1 + 5 + 1 + 5 = 12), and the error points to
    // the anchored value at column 4.
    QTest::newRow("an alias repeats") << QByteArray("a: &x 12345\nb: *x\n") << 1 << 4;
    // The running total is a 1, 12 → 3, b → 4, 345 → 7, c → 8, 6789 → 12, so the first value over
    // the bound is 6789 at column 22.
    QTest::newRow("nested values") << QByteArray("a: [12, {b: 345, c: [6789]}]\n") << 1 << 22;
}

void tst_YamlContext::textSize()
{
    QFETCH(QByteArray, yaml);
    QFETCH(int, line);
    QFETCH(int, column);

    QVariantHash variables;
    JsonError error;
    // The fourth argument sets the text bound to 10 bytes in place of the default.
    const bool parsed = parseYamlContext(yaml, &variables, &error, 10);
    // A line of 0 marks the one row that must parse.
    QCOMPARE(parsed, line == 0);
    if (!parsed) {
        QCOMPARE(error.message, QStringLiteral("the values expand to more than 10 bytes of text"));
        QCOMPARE(error.line, line);
        QCOMPARE(error.column, column);
    }
}

// Runs every test function without constructing an application object.
QTEST_APPLESS_MAIN(tst_YamlContext)
#include "tst_yamlcontext.moc"
