// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/metaenumvariable.h>
#include <torvo/util.h>
#include <torvo/variable.h>

#include <QtTest/QtTest>

using namespace Torvo;

namespace {

// String literals written in a template are expected to come back marked safe, so this helper
// marks its text IsSafe.
QVariant safeText(const char *text)
{
    return QVariant::fromValue(SafeString(QString::fromUtf8(text), SafeString::IsSafe));
}

// Looks up an enumerator of the Qt namespace by name. The value -1 stands for the enumeration
// itself rather than one of its keys.
QVariant qtEnum(const char *name, int value)
{
    const QMetaObject *qt = &Qt::staticMetaObject;
    return QVariant::fromValue(MetaEnumVariable(qt->enumerator(qt->indexOfEnumerator(name)), value));
}

} // namespace

class tst_Variable : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void errors_data();
    void errors();
    void resolve_data();
    void resolve();
    void defaultConstructed();
};

// A number is expected as an int when it fits in 32 bits and as a double otherwise. A quoted
// string becomes a safe, unescaped SafeString. A name is split on dots, and empty parts are kept.
// _( ) marks the inner text as localized.
void tst_Variable::construction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("literal");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<bool>("localized");

    const QStringList none;
    QTest::newRow("int") << "42" << QVariant(42) << none << false;
    QTest::newRow("negative int") << "-7" << QVariant(-7) << none << false;
    QTest::newRow("double") << "3.5" << QVariant(3.5) << none << false;
    QTest::newRow("leading point") << ".5" << QVariant(0.5) << none << false;
    QTest::newRow("exponent") << "1e3" << QVariant(1000.0) << none << false;
    // 2147483648 is one past the int range, so it becomes a double rather than a long long.
    QTest::newRow("beyond 32 bits") << "2147483648" << QVariant(2147483648.0) << none << false;
    QTest::newRow("double quotes") << "\"a \\\"b\\\"\"" << safeText("a \"b\"") << none << false;
    QTest::newRow("single quotes") << "'it\\'s'" << safeText("it's") << none << false;
    QTest::newRow("name") << "a_b" << QVariant() << QStringList{"a_b"} << false;
    QTest::newRow("dotted name") << "a.b_c.0" << QVariant() << QStringList{"a", "b_c", "0"} << false;
    QTest::newRow("empty part") << "a..b" << QVariant() << QStringList{"a", "", "b"} << false;
    // The localized form unwraps _( ) and parses its inner text; here that text is a name, so x
    // becomes the lookup.
    QTest::newRow("localized name") << "_(x)" << QVariant() << QStringList{"x"} << true;
    QTest::newRow("localized string") << "_('x')" << safeText("x") << none << true;
    // The C locale reads these words as numbers; in templates they are names.
    QTest::newRow("inf is a name") << "inf" << QVariant() << QStringList{"inf"} << false;
    QTest::newRow("nan is a name") << "nan" << QVariant() << QStringList{"nan"} << false;
}

void tst_Variable::construction()
{
    QFETCH(QString, text);
    QFETCH(QVariant, literal);
    QFETCH(QStringList, lookups);
    QFETCH(bool, localized);

    const Variable v(text);
    QVERIFY(v.isValid());
    QCOMPARE(v.isConstant(), literal.isValid());
    // The types are compared before the values because QVariant can call an int and a double with
    // the same value equal.
    QCOMPARE(v.literal().metaType(), literal.metaType());
    QCOMPARE(v.literal(), literal);
    if (isSafeString(literal))
        QVERIFY(v.literal().value<SafeString>().isSafe());
    // A constant has no lookups, so the empty list is expected for every literal row.
    QCOMPARE(v.lookups(), lookups);
    QCOMPARE(v.isLocalized(), localized);
}

void tst_Variable::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // "1." is refused rather than read as the number 1.0.
    QTest::newRow("number with trailing dot") << "1."
                                              << "Variable may not end with a dot: 1.";
    QTest::newRow("name with trailing dot") << "a.b."
                                            << "Variable may not end with a dot: a.b.";
    // For the localized form, the message quotes only the text inside _( ).
    QTest::newRow("localized with trailing dot") << "_(a.)"
                                                 << "Variable may not end with a dot: a.";
    QTest::newRow("leading underscore") << "_a"
                                        << "Variables and attributes may not begin with "
                                           "underscores: _a";
    QTest::newRow("attribute underscore") << "a._b"
                                          << "Variables and attributes may not begin with "
                                             "underscores: a._b";
}

void tst_Variable::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    try {
        const Variable v(text);
        // If the constructor returns without throwing, the row fails.
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.errorCode(), SyntaxError);
        QCOMPARE(e.message(), message);
    }
}

// Context strings come back as unsafe SafeStrings. Dotted names go through hashes and list
// indexes. Qt.<name> resolves from the Qt namespace's meta-object. Localized results are QStrings.
void tst_Variable::resolve_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");

    const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
    const QVariant unsafeX = QVariant::fromValue(SafeString(QStringLiteral("x")));

    QTest::newRow("string from the context") << "s" << unsafeX;
    QTest::newRow("nested") << "h.k.0" << QVariant(7);
    QTest::newRow("missing") << "missing" << QVariant();
    // A failed step in the middle of a path gives an invalid value rather than an error.
    QTest::newRow("missing on the way") << "h.nope.x" << QVariant();
    QTest::newRow("literal") << "'lit'" << safeText("lit");
    QTest::newRow("number") << "2" << QVariant(2);
    QTest::newRow("Qt alone") << "Qt" << QVariant();
    // The enumeration name alone gives a MetaEnumVariable of that enumeration with value -1.
    QTest::newRow("Qt enumeration") << "Qt.CaseSensitivity" << qtEnum("CaseSensitivity", -1);
    QTest::newRow("Qt key") << "Qt.CaseSensitive" << qtEnum("CaseSensitivity", 1);
    // The key attribute of an enum value gives the key's name as a plain QString.
    QTest::newRow("Qt key attribute") << "Qt.CaseSensitive.key" << text("CaseSensitive");
    QTest::newRow("unknown Qt name") << "Qt.Nope" << QVariant();
    // The null localizer gives strings as they are and doubles with six digits.
    QTest::newRow("localized string") << "_('lit')" << text("lit");
    QTest::newRow("localized number") << "_(3.14159265)" << text("3.14159");
    // A failed lookup stays invalid after localization, while a missing top-level name gives an
    // empty string.
    QTest::newRow("localized failed lookup") << "_(h.nope.x)" << QVariant();
    QTest::newRow("localized missing name") << "_(missing)" << text("");
}

void tst_Variable::resolve()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);

    // A context entry named Qt is never consulted.
    Context c(QVariantHash{
            {QStringLiteral("s"), QStringLiteral("x")},
            {QStringLiteral("h"), QVariantHash{{QStringLiteral("k"), QVariantList{7}}}},
            {QStringLiteral("Qt"), 5},
    });
    const QVariant result = Variable(text).resolve(&c);
    // The types are compared first because QVariant equality alone would accept an int for a
    // double.
    QCOMPARE(result.metaType(), expected.metaType());
    QCOMPARE(result, expected);
    if (isSafeString(result))
        QCOMPARE(getSafeString(result).isSafe(), getSafeString(expected).isSafe());
    // isTrue must agree with variantIsTrue applied to the resolved value.
    QCOMPARE(Variable(text).isTrue(&c), variantIsTrue(expected));
}

void tst_Variable::defaultConstructed()
{
    Context c;
    const Variable v;
    QVERIFY(!v.isValid());
    QVERIFY(!v.isConstant());
    // A default-constructed Variable resolves to an invalid value even against a context.
    QVERIFY(!v.resolve(&c).isValid());

    // Braces select the QString constructor. An empty text still leaves one empty lookup but is
    // not valid.
    const Variable empty{QString()};
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.lookups(), QStringList{QString()});
}

QTEST_APPLESS_MAIN(tst_Variable)
#include "tst_variable.moc"
