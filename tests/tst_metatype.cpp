// SPDX-License-Identifier: MIT
#include <torvo/metaenumvariable.h>
#include <torvo/metatype.h>
#include <torvo/orderedmap.h>
#include <torvo/util.h>

#include <QtTest/QtTest>

using Torvo::MetaEnumVariable;
using Torvo::MetaType;
using Torvo::OrderedMap;
using Torvo::SafeString;

class Box : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode CONSTANT)
    Q_PROPERTY(Options options READ options CONSTANT)
    Q_PROPERTY(int weight READ weight CONSTANT)

public:
    // Small, Medium and Large take the values 0, 1 and 2, so mode() returning Medium is the enum
    // value 1 that the "enum property" row expects. Q_ENUM lets the lookup find the enumeration by
    // its name "Mode" and each key by its own name, such as "Large".
    enum Mode { Small, Medium, Large };
    Q_ENUM(Mode)
    enum Option { Lid = 1, Handle = 2 };
    // Lid and Handle are separate bits, so options() combines them into 3, the number the "flags
    // property" row reads through options.value.
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)
    enum Sign { Negative = -1, Zero = 0 };
    // Sign has a key whose value is -1; the "negative key" row expects that looking up Negative on
    // a Box gives an invalid variant rather than an enum value.
    Q_ENUM(Sign)

    using QObject::QObject;

    // These getters return fixed values that the rows compare against: Medium, Lid | Handle and 7.
    Mode mode() const { return Medium; }
    Options options() const { return Options(Lid) | Handle; }
    int weight() const { return 7; }
};
// Declares the bitwise operators for Box::Options, so that Options(Lid) | Handle in options()
// gives a flags value.
Q_DECLARE_OPERATORS_FOR_FLAGS(Box::Options)

struct Point
{
    // Q_GADGET gives Point a static meta-object without deriving from QObject, so a lookup can
    // reach x and axis by property name and Axis by enumeration name.
    Q_GADGET
    Q_PROPERTY(int x MEMBER x)
    Q_PROPERTY(Axis axis MEMBER axis)

public:
    // X is 0 and Y is 1, so the default axis of Y is the enum value 1 the "gadget enum property"
    // row expects, and two keys give Axis.keyCount 2.
    enum Axis { X, Y };
    Q_ENUM(Axis)

    int x = 3;
    Axis axis = Y;
};

// Application types that only the registry can look into.
struct Opaque
{
    // The 5 is what opaqueLookup hands back for "v" once registry() has registered it.
    int v = 5;
};
// Convenient has no members; registerForType() only needs a metatype of its own to register
// operators against.
struct Convenient
{
};

// Lets QVariant hold these three types, so the tests can wrap them with QVariant::fromValue and
// get their ids with qMetaTypeId.
Q_DECLARE_METATYPE(Point)
Q_DECLARE_METATYPE(Opaque)
Q_DECLARE_METATYPE(Convenient)

namespace {

// The lookup operator registry() registers for Opaque: it answers only the name "v", with the int
// field, and gives an invalid variant for any other name, which the check for "w" relies on.
QVariant opaqueLookup(const QVariant &object, const QString &property)
{
    if (property == QLatin1String("v"))
        return object.value<Opaque>().v;
    return {};
}

// answerA and answerB ignore their arguments and differ only in the string they return, so
// registerForType() can tell which of the two the registry kept.
QVariant answerA(const QVariant &, const QString &)
{
    return QStringLiteral("a");
}

QVariant answerB(const QVariant &, const QString &)
{
    return QStringLiteral("b");
}

// Follows a dotted path the way a template variable does after its first part.
QVariant lookupPath(QVariant value, const QString &path)
{
    // Splitting "children.1.objectName" gives three parts, and each lookup starts from the
    // previous result, so an invalid variant from one step is passed on through the remaining
    // steps.
    const QStringList parts = path.split(QLatin1Char('.'));
    for (const QString &part : parts)
        value = MetaType::lookup(value, part);
    return value;
}

// The name must be an enumeration the meta-object declares; otherwise indexOfEnumerator gives -1
// and enumerator() an invalid QMetaEnum. A value of -1 stands for the enumeration itself, as the
// "enumeration" row shows.
QVariant enumValue(const QMetaObject &metaObject, const char *enumName, int value)
{
    const QMetaEnum e = metaObject.enumerator(metaObject.indexOfEnumerator(enumName));
    return QVariant::fromValue(MetaEnumVariable(e, value));
}

// Wraps UTF-8 text in a SafeString variant, the type that upper, lower and strip are expected to
// return.
QVariant safeText(const char *text)
{
    return QVariant::fromValue(SafeString(QString::fromUtf8(text)));
}

} // namespace

class tst_MetaType : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lookup_data();
    void lookup();
    void stringMethods_data();
    void stringMethods();
    void stringMethodSafety();
    void registry();
    void registerForType();
    void warningCategory();
    void metaEnumVariableType();

private:
    // m_box carries an object name and a dynamic property set in initTestCase(); m_parent has just
    // two child objects, the second one named. Both live for the whole run, because lookup_data()
    // stores pointers to them in its rows.
    Box m_box;
    Box m_parent;
};

void tst_MetaType::initTestCase()
{
    m_box.setObjectName(QStringLiteral("box"));
    // "colour" is not declared with Q_PROPERTY, so the "dynamic property" row checks that a lookup
    // also reads properties set at run time.
    m_box.setProperty("colour", QStringLiteral("red"));
    // m_parent owns both children: the first is unnamed and the second is named "second", so
    // children.size gives 2 and children.1.objectName gives "second".
    new QObject(&m_parent);
    (new QObject(&m_parent))->setObjectName(QStringLiteral("second"));
}

void tst_MetaType::init()
{
    // Only the rows that expect a warning may produce one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

// Each row gives a starting value, a dotted path that lookupPath follows, the expected result
// (compared by type as well as value) and the text of a warning the row must emit.
void tst_MetaType::lookup_data()
{
    QTest::addColumn<QVariant>("object");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("warning");

    // The objects are stored as QObject pointers; the "derived pointer" row instead passes a Box
    // pointer, to check that a pointer to a derived class is looked into as well.
    const QVariant box = QVariant::fromValue(static_cast<QObject *>(&m_box));
    const QVariant parent = QVariant::fromValue(static_cast<QObject *>(&m_parent));
    const QMetaObject &boxMeta = Box::staticMetaObject;
    // Returning the QTestData reference lets each call chain its four column values onto the new
    // row.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    // An empty string in the warning column means the row expects no warning at all.
    const QString none;

    row("objectName") << box << "objectName" << QVariant(QStringLiteral("box")) << none;
    // mode gives Medium as a MetaEnumVariable, whose key and value attributes the next two rows
    // read as "Medium" and 1.
    row("enum property") << box << "mode" << enumValue(boxMeta, "Mode", 1) << none;
    row("enum property key") << box << "mode.key" << QVariant(QStringLiteral("Medium")) << none;
    row("enum property value") << box << "mode.value" << QVariant(1) << none;
    row("flags property") << box << "options.value" << QVariant(3) << none;
    row("plain property") << box << "weight" << QVariant(7) << none;
    row("derived pointer") << QVariant::fromValue(&m_box) << "weight" << QVariant(7) << none;
    // Names on an object that are not properties reach its enumerations: "Mode" gives the
    // enumeration itself (value -1), and "Large" gives the key with value 2. "Negative", a key of
    // Sign, gives nothing.
    row("enumeration") << box << "Mode" << enumValue(boxMeta, "Mode", -1) << none;
    row("enumeration key") << box << "Large" << enumValue(boxMeta, "Mode", 2) << none;
    row("negative key") << box << "Negative" << QVariant() << none;
    // The enumeration answers name, scope (the declaring class), keyCount and an empty key. An
    // index of 1 picks the key at that index, -1 gives the enumeration again, and 3, one past the
    // last of three keys, gives nothing.
    row("enumeration name") << box << "Mode.name" << QVariant(QStringLiteral("Mode")) << none;
    row("enumeration scope") << box << "Mode.scope" << QVariant(QStringLiteral("Box")) << none;
    row("enumeration keyCount") << box << "Mode.keyCount" << QVariant(3) << none;
    row("enumeration has no key") << box << "Mode.key" << QVariant(QString()) << none;
    row("key by index") << box << "Mode.1.key" << QVariant(QStringLiteral("Medium")) << none;
    row("negative key index") << box << "Mode.-1" << enumValue(boxMeta, "Mode", -1) << none;
    row("key index past the end") << box << "Mode.3" << QVariant() << none;
    row("unknown enum attribute") << box << "Mode.label" << QVariant() << none;
    row("dynamic property") << box << "colour" << QVariant(QStringLiteral("red")) << none;
    row("unknown attribute") << box << "nothing" << QVariant() << none;
    // m_box has no children, so this row expects an invalid variant rather than an empty list;
    // m_parent's two children give size 2 as a qlonglong.
    row("no children") << box << "children" << QVariant() << none;
    row("children") << parent << "children.size" << QVariant(2LL) << none;
    row("child attribute") << parent << "children.1.objectName"
                           << QVariant(QStringLiteral("second")) << none;
    // A null QObject pointer gives an invalid variant and, since the warning column is empty, no
    // warning.
    row("null object") << QVariant::fromValue(static_cast<QObject *>(nullptr)) << "objectName"
                       << QVariant() << none;

    // Lists answer size and count as qlonglong, and answer a decimal index from 0 to size - 1. The
    // index 3 (past the end), -1 and a non-numeric name such as "first" all give nothing.
    const QVariant list = QVariantList{QStringLiteral("x"), 2, 3.5};
    row("list size") << list << "size" << QVariant(3LL) << none;
    row("list count") << list << "count" << QVariant(3LL) << none;
    row("list first") << list << "0" << QVariant(QStringLiteral("x")) << none;
    row("list last") << list << "2" << QVariant(3.5) << none;
    row("list past the end") << list << "3" << QVariant() << none;
    row("list negative index") << list << "-1" << QVariant() << none;
    row("list name") << list << "first" << QVariant() << none;
    // QStringList and QList<int> are indexed as well, and their elements come back as QString and
    // int.
    row("string list") << QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")}) << "1"
                       << QVariant(QStringLiteral("y")) << none;
    row("int list") << QVariant::fromValue(QList<int>{10, 20}) << "1" << QVariant(20) << none;

    // The hash has a "size" key, so that row shows a key taking precedence over the attribute of
    // the same name; count, keys, values and items still answer. Each item is a two-element list
    // of key and value.
    const QVariant hash = QVariantHash{{QStringLiteral("a"), 1}, {QStringLiteral("size"), 5}};
    row("hash key") << hash << "a" << QVariant(1) << none;
    row("key hides size") << hash << "size" << QVariant(5) << none;
    row("hash count") << hash << "count" << QVariant(2LL) << none;
    row("hash keys") << hash << "keys.size" << QVariant(2LL) << none;
    row("hash values") << hash << "values.size" << QVariant(2LL) << none;
    row("hash items") << hash << "items.size" << QVariant(2LL) << none;
    row("hash item pair") << hash << "items.0.size" << QVariant(2LL) << none;
    row("hash unknown") << hash << "b" << QVariant() << none;
    // Map keys come back as a list of strings in map order, and items.1 is the pair for the second
    // key.
    const QVariant map = QVariantMap{{QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}};
    row("map key") << map << "b" << QVariant(2) << none;
    row("map keys") << map << "keys"
                    << QVariant(QVariantList{QStringLiteral("b"), QStringLiteral("c")}) << none;
    row("map items") << map << "items.1"
                     << QVariant(QVariantList{QStringLiteral("c"), 3}) << none;
    // A typed QHash<QString, int> is looked into like a QVariantHash, and its values come back as
    // int.
    const QVariant intHash = QVariant::fromValue(QHash<QString, int>{{QStringLiteral("n"), 4}});
    row("typed hash key") << intHash << "n" << QVariant(4) << none;
    row("typed hash size") << intHash << "size" << QVariant(1LL) << none;
    // Hashes give their keys in order, whatever the hash seed; an
    // OrderedMap keeps its own order.
    const QVariant unsorted = QVariantHash{{QStringLiteral("c"), 3}, {QStringLiteral("a"), 1},
                                           {QStringLiteral("b"), 2}, {QStringLiteral("d"), 4}};
    // Inserted as c, a, b, d, the keys are expected sorted as a, b, c, d; the values follow them
    // as 1 to 4, and items.3 is the pair for "d".
    row("hash keys in order") << unsorted << "keys"
                              << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b"),
                                                       QStringLiteral("c"), QStringLiteral("d")})
                              << none;
    row("hash values in order") << unsorted << "values" << QVariant(QVariantList{1, 2, 3, 4})
                                << none;
    row("hash items in order") << unsorted << "items.3"
                               << QVariant(QVariantList{QStringLiteral("d"), 4}) << none;
    const QVariant typedHash = QVariant::fromValue(
            QHash<QString, int>{{QStringLiteral("z"), 1}, {QStringLiteral("y"), 2},
                                {QStringLiteral("x"), 3}, {QStringLiteral("w"), 4}});
    // Inserted as z, y, x, w, the keys of a typed hash are expected back as w, x, y, z.
    row("typed hash keys in order") << typedHash << "keys"
                                    << QVariant(QVariantList{QStringLiteral("w"), QStringLiteral("x"),
                                                             QStringLiteral("y"), QStringLiteral("z")})
                                    << none;
    // Int keys come back as strings but keep the QMap's numeric order: 9 comes before 10, although
    // "10" sorts before "9" as text.
    row("int keys in their order") << QVariant::fromValue(QMap<int, int>{{10, 1}, {9, 2}}) << "keys"
                                   << QVariant(QVariantList{QStringLiteral("9"), QStringLiteral("10")})
                                   << none;
    // An OrderedMap keeps insertion order, so its keys come back as z, size, a, unsorted; its
    // "size" key also hides the attribute.
    const QVariant ordered = QVariant::fromValue(
            OrderedMap{{QStringLiteral("z"), 1}, {QStringLiteral("size"), 5}, {QStringLiteral("a"), 3}});
    row("ordered map key") << ordered << "z" << QVariant(1) << none;
    row("ordered map key hides size") << ordered << "size" << QVariant(5) << none;
    row("ordered map count") << ordered << "count" << QVariant(3LL) << none;
    row("ordered map keys") << ordered << "keys"
                            << QVariant(QVariantList{QStringLiteral("z"), QStringLiteral("size"),
                                                     QStringLiteral("a")})
                            << none;
    row("ordered map values") << ordered << "values" << QVariant(QVariantList{1, 5, 3}) << none;
    row("ordered map items") << ordered << "items.0"
                             << QVariant(QVariantList{QStringLiteral("z"), 1}) << none;
    row("ordered map unknown") << ordered << "b" << QVariant() << none;

    const QVariant point = QVariant::fromValue(Point());
    row("gadget property") << point << "x" << QVariant(3) << none;
    row("gadget enum property") << point << "axis" << enumValue(Point::staticMetaObject, "Axis", 1)
                                << none;
    row("gadget enumeration") << point << "Axis.keyCount" << QVariant(2) << none;
    // A name that the gadget has neither as a property nor as an enumeration goes on to the
    // registry, which warns with the name of the metatype Point.
    row("gadget falls through to registry")
            << point << "nothing" << QVariant() << "Don't know how to handle metatype Point";

    // Strings inside containers answer the string methods; other names
    // still reach the string as a sequence of characters.
    const QVariant person = QVariantHash{{QStringLiteral("name"), QStringLiteral("ada")}};
    // A string inside a hash answers upper as a SafeString. size gives 3 as a qlonglong, 0 gives
    // its first character as a QChar, and the unknown name "reverse" gives nothing, as it also
    // does on a SafeString directly.
    row("nested string method") << person << "name.upper" << safeText("ADA") << none;
    row("nested string size") << person << "name.size" << QVariant(3LL) << none;
    row("nested string index") << person << "name.0" << QVariant(QChar(u'a')) << none;
    row("nested string unknown") << person << "name.reverse" << QVariant() << none;
    row("safe string unknown method") << safeText("abc") << "reverse" << QVariant() << none;

    // An invalid value gives nothing and no warning. A plain int has no lookup operator, so it
    // gives nothing plus the warning naming int.
    row("invalid value") << QVariant() << "anything" << QVariant() << none;
    row("unregistered type") << QVariant(5) << "x" << QVariant()
                             << "Don't know how to handle metatype int";
}

void tst_MetaType::lookup()
{
    QFETCH(QVariant, object);
    QFETCH(QString, path);
    QFETCH(QVariant, expected);
    QFETCH(QString, warning);

    // ignoreMessage also makes the row fail if the named warning is never emitted.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    const QVariant result = lookupPath(object, path);
    // Comparing the types first stops an int 2 from passing where a qlonglong 2 is expected,
    // because QVariant equality can match numbers of different types.
    QCOMPARE(result.metaType(), expected.metaType());
    QCOMPARE(result, expected);
}

void tst_MetaType::stringMethods_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("expected");

    // The is* methods are expected to return the strings "True" and "False", not a bool.
    const auto truth = [](bool value) {
        return QVariant(value ? QStringLiteral("True") : QStringLiteral("False"));
    };
    // For the methods expected to return a plain QString: capitalize, title and swapcase.
    const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
    const auto row = [](const char *name, const char *input, const char *method) -> QTestData & {
        return QTest::newRow(name) << QString::fromUtf8(input) << QString::fromUtf8(method);
    };

    row("capitalize", "hello world", "capitalize") << text("Hello world");
    row("capitalize empty", "", "capitalize") << text("");
    row("title", "hello world", "title") << text("Hello World");
    row("title after punctuation", "(note) x", "title") << text("(Note) X");
    // title capitalizes any letter that follows a non-letter, so "they're" becomes "They'Re" and
    // "(note)" becomes "(Note)".
    row("title after apostrophe", "they're", "title") << text("They'Re");
    row("swapcase", "aB", "swapcase") << text("Ab");
    // On the empty string, isdigit, isalnum and isspace are expected to give True, while isalpha
    // gives False.
    row("isdigit", "123", "isdigit") << truth(true);
    row("isdigit letters", "12a", "isdigit") << truth(false);
    row("isdigit empty", "", "isdigit") << truth(true);
    row("isalpha empty", "", "isalpha") << truth(false);
    row("isalpha", "abc", "isalpha") << truth(true);
    row("isalnum empty", "", "isalnum") << truth(true);
    row("isalnum dash", "a-1", "isalnum") << truth(false);
    // istitle needs every word capitalized, so "Hello world" gives False.
    row("istitle", "Hello world", "istitle") << truth(false);
    row("istitle all words", "Hello World", "istitle") << truth(true);
    row("isspace blanks", "   ", "isspace") << truth(true);
    row("isspace empty", "", "isspace") << truth(true);
    row("isspace text", "a ", "isspace") << truth(false);
    // islower ignores the digit in "abc1" and gives True, while the mixed case "AbC" makes isupper
    // False.
    row("islower", "abc1", "islower") << truth(true);
    row("isupper mixed", "AbC", "isupper") << truth(false);
    // lower, upper and strip return a SafeString, unlike the methods above.
    row("lower", "AbC", "lower") << safeText("abc");
    row("upper", "AbC", "upper") << safeText("ABC");
    row("strip", "  a b \n", "strip") << safeText("a b");
    // splitlines keeps the empty line between the two newlines as an empty QString, giving three
    // items.
    row("splitlines", "a\n\nb", "splitlines")
            << QVariant(QVariantList{QStringLiteral("a"), QString(), QStringLiteral("b")});
    row("unknown", "abc", "reverse") << QVariant();
}

// Each method gives the same answer on a SafeString and on a plain QString.
void tst_MetaType::stringMethods()
{
    QFETCH(QString, input);
    QFETCH(QString, method);
    QFETCH(QVariant, expected);

    // Each row runs on a SafeString and then on a QString, so both must match the expected type
    // and value.
    for (const QVariant &object : {QVariant::fromValue(SafeString(input)), QVariant(input)}) {
        const QVariant result = MetaType::lookup(object, method);
        QCOMPARE(result.metaType(), expected.metaType());
        QCOMPARE(result, expected);
    }
}

void tst_MetaType::stringMethodSafety()
{
    // The input is marked safe. upper and lower drop that mark while strip keeps it, and strip on
    // a plain QString gives a string that is not marked safe.
    const QVariant safe = QVariant::fromValue(SafeString(QStringLiteral(" a "), SafeString::IsSafe));
    QVERIFY(!MetaType::lookup(safe, QStringLiteral("upper")).value<SafeString>().isSafe());
    QVERIFY(!MetaType::lookup(safe, QStringLiteral("lower")).value<SafeString>().isSafe());
    QVERIFY(MetaType::lookup(safe, QStringLiteral("strip")).value<SafeString>().isSafe());
    const QVariant plain(QStringLiteral(" a "));
    QVERIFY(!MetaType::lookup(plain, QStringLiteral("strip")).value<SafeString>().isSafe());
}

void tst_MetaType::registry()
{
    // SafeString and MetaEnumVariable have operators registered already, without any call in this
    // test.
    QVERIFY(MetaType::lookupAlreadyRegistered(qMetaTypeId<SafeString>()));
    QVERIFY(MetaType::lookupAlreadyRegistered(qMetaTypeId<MetaEnumVariable>()));

    const int id = qMetaTypeId<Opaque>();
    const QVariant opaque = QVariant::fromValue(Opaque());
    // Opaque starts unregistered, so the lookup warns and gives nothing.
    QVERIFY(!MetaType::lookupAlreadyRegistered(id));
    QTest::ignoreMessage(QtWarningMsg, "Don't know how to handle metatype Opaque");
    QVERIFY(!MetaType::lookup(opaque, QStringLiteral("v")).isValid());

    MetaType::registerLookUpOperator(id, opaqueLookup);
    QVERIFY(MetaType::lookupAlreadyRegistered(id));
    QCOMPARE(MetaType::lookup(opaque, QStringLiteral("v")), QVariant(5));
    // After registration an unknown name gives nothing from opaqueLookup, with no warning.
    QVERIFY(!MetaType::lookup(opaque, QStringLiteral("w")).isValid());

    // Registering nullptr removes the operator, and the lookup then warns with a different text
    // than it does for a type that was never registered.
    MetaType::registerLookUpOperator(id, nullptr);
    QVERIFY(!MetaType::lookupAlreadyRegistered(id));
    QTest::ignoreMessage(QtWarningMsg, "No lookup function for metatype Opaque");
    QVERIFY(!MetaType::lookup(opaque, QStringLiteral("v")).isValid());
}

// The convenience registers once; a second registration for the same type
// leaves the first operator in place.
void tst_MetaType::registerForType()
{
    const QVariant value = QVariant::fromValue(Convenient());
    // The convenience returns the metatype id it registered under.
    QCOMPARE(Torvo::registerLookUpOperatorFor<Convenient>(answerA), qMetaTypeId<Convenient>());
    QCOMPARE(MetaType::lookup(value, QStringLiteral("x")), QVariant(QStringLiteral("a")));
    Torvo::registerLookUpOperatorFor<Convenient>(answerB);
    QCOMPARE(MetaType::lookup(value, QStringLiteral("x")), QVariant(QStringLiteral("a")));
}

void tst_MetaType::warningCategory()
{
    // Turning off the warning level of this category silences the warning for a double, so the
    // failOnWarning rule set in init() does not fail the test. The empty rule set afterwards lets
    // later warnings through again.
    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.customtyperegistry.warning=false"));
    QVERIFY(!MetaType::lookup(QVariant(1.5), QStringLiteral("x")).isValid());
    QLoggingCategory::setFilterRules(QString());
}

void tst_MetaType::metaEnumVariableType()
{
    // MetaEnumVariable is registered under the name "MetaEnumVariable", so fromName finds the same
    // type.
    QCOMPARE(QMetaType::fromName("MetaEnumVariable"), QMetaType::fromType<MetaEnumVariable>());

    const QVariant medium = enumValue(Box::staticMetaObject, "Mode", 1);
    const QVariant y = enumValue(Point::staticMetaObject, "Axis", 1);
    const QVariant large = enumValue(Box::staticMetaObject, "Mode", 2);
    // Two variants with the same enumeration and value compare equal, and Medium (1) orders before
    // Large (2). Default-constructed values are equal to each other and hold the value -1.
    QVERIFY(medium == enumValue(Box::staticMetaObject, "Mode", 1));
    QVERIFY(medium != y); // same number, other enumeration
    QCOMPARE(QVariant::compare(medium, large), QPartialOrdering::Less);
    QVERIFY(MetaEnumVariable() == MetaEnumVariable());
    QCOMPARE(MetaEnumVariable().value, -1);
}

// Runs the tests without creating an application object; they use only plain QObjects.
QTEST_APPLESS_MAIN(tst_MetaType)
#include "tst_metatype.moc"
