// SPDX-License-Identifier: MIT
#include <torvo/safestring.h>

#include <QtTest/QtTest>

#include <functional>

using Torvo::SafeString;

// Applies an operation to a string and returns what is to be checked: the
// string itself for mutations, the result for by-value operations.
using Operation = std::function<SafeString(SafeString &)>;
// Registering the std::function type lets QTest::addColumn<Operation> and QFETCH store and read it
// in the data table.
Q_DECLARE_METATYPE(Operation)

namespace {

// Builds a string marked safe from UTF-8 text. It is used for inputs, for arguments to the
// operations and for safe separators and patterns.
SafeString safe(const char *text)
{
    return SafeString(QString::fromUtf8(text), SafeString::IsSafe);
}

// Same as safe(), but the string is marked not safe, so any rule that lowers safety can be seen
// acting on it.
SafeString unsafe(const char *text)
{
    return SafeString(QString::fromUtf8(text), SafeString::IsNotSafe);
}

// Takes its argument by value, so only the returned copy carries the needs-escape mark. For
// example, escaping(u) on the "+ drops needs-escape" row leaves the captured u unmarked.
SafeString escaping(SafeString str)
{
    str.setNeedsEscape(true);
    return str;
}

// Wraps a mutation that returns nothing into an Operation, so mutating rows and by-value rows
// share one column type.
template <typename Mutation>
Operation mutate(Mutation mutation)
{
    // The mutation is captured by copy because the Operation lives on in the test data after
    // mutate() returns. Returning s afterwards makes the mutated string itself the result that
    // operations() checks.
    return [mutation](SafeString &s) {
        mutation(s);
        return s;
    };
}

} // namespace

// QTest runs each private slot as a test function. It pairs operations_data() with operations(),
// running the latter once for every row the former adds.
class tst_SafeString : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void operations_data();
    void operations();
    void byValueLeavesOwnerUnchanged();
    void copiesOwnTheirText();
    void comparisonIgnoresMarks();
    void splitGivesPlainStrings();
    void metaType();
};

// A default string has null text and neither mark. A bool or IsSafe second argument sets safety, a
// missing one means not safe, and construction never sets needs-escape.
void tst_SafeString::construction()
{
    const SafeString empty;
    QVERIFY(empty.nested().isNull());
    QVERIFY(!empty.isSafe());
    QVERIFY(!empty.needsEscape());

    QVERIFY(SafeString(QStringLiteral("a"), true).isSafe());
    QVERIFY(!SafeString(QStringLiteral("a"), false).isSafe());
    QVERIFY(SafeString(QStringLiteral("a"), SafeString::IsSafe).isSafe());
    QVERIFY(!SafeString(QStringLiteral("a")).isSafe());
    QVERIFY(!SafeString(QStringLiteral("a"), true).needsEscape());
}

// Each row gives an input string, an operation, the text expected afterwards and the two marks
// expected on the result.
void tst_SafeString::operations_data()
{
    QTest::addColumn<SafeString>("input");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isSafe");
    QTest::addColumn<bool>("needsEscape");

    const SafeString s = safe("ab");
    const SafeString u = unsafe("ab");
    // Returns the QTestData reference, so each row's values can be streamed straight after its
    // name.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    // Concatenation: the left operand's safety survives only a safe right operand.
    row("safe + unsafe") << s << Operation([](SafeString &x) { return x + unsafe("c"); })
                         << "abc" << false << false;
    // An unsafe left operand stays unsafe even with a safe right one, so only safe + safe gives a
    // safe result.
    row("unsafe + safe") << u << Operation([](SafeString &x) { return x + safe("c"); })
                         << "abc" << false << false;
    row("safe + safe") << s << Operation([](SafeString &x) { return x + safe("c"); }) << "abc"
                       << true << false;
    // A plain QString operand counts as unsafe here.
    row("safe + QString") << s << Operation([](SafeString &x) { return x + QStringLiteral("c"); })
                          << "abc" << false << false;
    // The left operand carries needs-escape, yet the result of + has none; the text is "ab" twice.
    row("+ drops needs-escape") << escaping(u) << Operation([u](SafeString &x) { return x + u; })
                                << "abab" << false << false;
    // Unlike +, the += operator keeps the owner's needs-escape mark even while the plain text
    // makes it unsafe.
    row("+= QString") << escaping(s) << mutate([](SafeString &x) { x += QStringLiteral("c"); })
                      << "abc" << false << true;
    row("+= safe") << s << mutate([](SafeString &x) { x += safe("c"); }) << "abc" << true << false;
    row("+= unsafe") << s << mutate([](SafeString &x) { x += unsafe("c"); }) << "abc" << false
                     << false;

    // Appending and prepending plain text makes the owner unsafe; a SafeString
    // argument lowers it only when it is unsafe itself.
    row("append QString") << s
                          << mutate([](SafeString &x) { x.nested().append(QStringLiteral("c")); })
                          << "abc" << false << false;
    // Each plain text type, QLatin1String and QChar as well as QString, gives the same unsafe
    // result.
    row("append QLatin1String")
            << s << mutate([](SafeString &x) { x.nested().append(QLatin1String("c")); }) << "abc"
            << false << false;
    row("append QChar") << s << mutate([](SafeString &x) { x.nested().append(QChar(u'c')); })
                        << "abc" << false << false;
    row("append safe") << s << mutate([](SafeString &x) { x.nested().append(safe("c")); }) << "abc"
                       << true << false;
    // A safe argument never raises an unsafe owner; append can only keep or lower safety.
    row("append safe to unsafe")
            << u << mutate([](SafeString &x) { x.nested().append(safe("c")); }) << "abc" << false
            << false;
    row("append unsafe") << s << mutate([](SafeString &x) { x.nested().append(unsafe("c")); })
                         << "abc" << false << false;
    // Appending through nested() keeps the owner's needs-escape mark.
    row("append keeps needs-escape")
            << escaping(u) << mutate([](SafeString &x) { x.nested().append(safe("c")); })
            << "abc" << false << true;
    // Prepending follows the append rules, with the new text placed first, so the result reads
    // "cab".
    row("prepend QString") << s
                           << mutate([](SafeString &x) { x.nested().prepend(QStringLiteral("c")); })
                           << "cab" << false << false;
    row("prepend QChar") << s << mutate([](SafeString &x) { x.nested().prepend(QChar(u'c')); })
                         << "cab" << false << false;
    row("prepend safe") << s << mutate([](SafeString &x) { x.nested().prepend(safe("c")); })
                        << "cab" << true << false;

    // Inserting plain text leaves the safety alone.
    row("insert QString") << s << mutate([](SafeString &x) {
        // Unlike append and prepend, inserting plain text leaves a safe owner safe.
        x.nested().insert(1, QStringLiteral("c"));
    }) << "acb" << true << false;
    row("insert QLatin1String") << s << mutate([](SafeString &x) {
        x.nested().insert(1, QLatin1String("c"));
    }) << "acb" << true << false;
    // The inverse also holds: plain text inserted at the end of an unsafe string does not make it
    // safe.
    row("insert QChar") << u << mutate([](SafeString &x) { x.nested().insert(2, QChar(u'c')); })
                        << "abc" << false << false;
    // Two QChars from the array are inserted at index 0, giving "xyab".
    row("insert QChar array") << s << mutate([](SafeString &x) {
        const QChar chars[] = {u'x', u'y'};
        x.nested().insert(0, chars, 2);
    }) << "xyab" << true << false;
    // An unsafe SafeString argument does lower safety on insert.
    row("insert unsafe") << s
                         << mutate([](SafeString &x) { x.nested().insert(1, unsafe("c")); })
                         << "acb" << false << false;

    // push_back and push_front take the argument's safety, whichever it is.
    row("push_back safe onto unsafe")
            << u << mutate([](SafeString &x) { x.nested().push_back(safe("c")); }) << "abc" << true
            << false;
    // push_front copies the argument's unsafe mark over the owner's safe one, just as push_back
    // copies a safe mark onto an unsafe owner.
    row("push_front unsafe onto safe")
            << s << mutate([](SafeString &x) { x.nested().push_front(unsafe("c")); }) << "cab"
            << false << false;

    // Even chop(0), which removes nothing, marks the string unsafe.
    row("chop(0)") << s << mutate([](SafeString &x) { x.nested().chop(0); }) << "ab" << false
                   << false;
    // fill overwrites each character and keeps the length, so "ab" becomes "xx".
    row("fill") << s << mutate([](SafeString &x) { x.nested().fill(u'x'); }) << "xx" << false
                << false;
    row("remove range") << s << mutate([](SafeString &x) { x.nested().remove(0, 1); }) << "b"
                        << false << false;
    // With Qt::CaseInsensitive the pattern 'A' also removes the lowercase 'a'.
    row("remove QChar") << s << mutate([](SafeString &x) {
        x.nested().remove(QChar(u'A'), Qt::CaseInsensitive);
    }) << "b" << false << false;
    // The string passes itself as the pattern, so all of its text goes and the result is empty.
    row("remove itself") << s << mutate([](SafeString &x) { x.nested().remove(x); }) << ""
                         << false << false;
    row("remove QString") << s
                          << mutate([](SafeString &x) { x.nested().remove(QStringLiteral("b")); })
                          << "a" << false << false;
    // The character class matches both letters, leaving an empty string.
    row("remove regex") << s << mutate([](SafeString &x) {
        x.nested().remove(QRegularExpression(QStringLiteral("[ab]")));
    }) << "" << false << false;

    // Replacing a range or regex matches takes the safety of a SafeString
    // replacement; plain text makes the owner unsafe.
    row("replace range by safe")
            << u << mutate([](SafeString &x) { x.nested().replace(0, 1, safe("x")); }) << "xb"
            << true << false;
    // A plain replacement makes a safe owner unsafe, while the safe replacement above made an
    // unsafe owner safe.
    row("replace range by QString") << s << mutate([](SafeString &x) {
        x.nested().replace(0, 1, QStringLiteral("x"));
    }) << "xb" << false << false;
    row("replace range by QChar")
            << s << mutate([](SafeString &x) { x.nested().replace(0, 1, QChar(u'x')); }) << "xb"
            << false << false;
    row("replace regex by safe") << u << mutate([](SafeString &x) {
        x.nested().replace(QRegularExpression(QStringLiteral("a")), safe("x"));
    }) << "xb" << true << false;
    row("replace regex by QString") << s << mutate([](SafeString &x) {
        x.nested().replace(QRegularExpression(QStringLiteral("a")), QStringLiteral("x"));
    }) << "xb" << false << false;

    // Pattern replacement: the kinds of pattern and replacement decide.
    row("safe pattern, QLatin1String") << u << mutate([](SafeString &x) {
        x.nested().replace(safe("a"), QLatin1String("<"));
    }) << "<b" << true << false;
    // With the same safe pattern, a QString replacement yields an unsafe result.
    row("safe pattern, QString") << s << mutate([](SafeString &x) {
        x.nested().replace(safe("a"), QStringLiteral("x"));
    }) << "xb" << false << false;
    row("safe pattern, unsafe replacement") << s << mutate([](SafeString &x) {
        x.nested().replace(safe("a"), unsafe("x"));
    }) << "xb" << false << false;
    row("QString pattern, safe replacement") << s << mutate([](SafeString &x) {
        x.nested().replace(QStringLiteral("a"), safe("x"));
    }) << "xb" << false << false;
    // A QLatin1String pattern with a safe replacement yields safe, while a QString pattern with a
    // safe replacement yields unsafe.
    row("QLatin1String pattern, safe replacement") << u << mutate([](SafeString &x) {
        x.nested().replace(QLatin1String("a"), safe("x"));
    }) << "xb" << true << false;
    row("QLatin1String pattern, QLatin1String") << s << mutate([](SafeString &x) {
        x.nested().replace(QLatin1String("a"), QLatin1String("x"));
    }) << "xb" << false << false;
    // A QChar pattern with a safe replacement also yields safe; the case-insensitive flag lets 'A'
    // match 'a'.
    row("QChar pattern, safe replacement") << u << mutate([](SafeString &x) {
        x.nested().replace(QChar(u'A'), safe("x"), Qt::CaseInsensitive);
    }) << "xb" << true << false;
    row("QChar pattern, QChar") << s << mutate([](SafeString &x) {
        x.nested().replace(QChar(u'a'), QChar(u'x'));
    }) << "xb" << false << false;
    // One QChar, 'b', is replaced by the two QChars "yz", so the length grows from 2 to 3.
    row("QChar arrays") << s << mutate([](SafeString &x) {
        const QChar before[] = {u'b'};
        const QChar after[] = {u'y', u'z'};
        x.nested().replace(before, 1, after, 2);
    }) << "ayz" << false << false;

    // Base 16 turns 255 into "ff". Setting a number marks the string unsafe like any other
    // overwrite.
    row("setNum int") << s << mutate([](SafeString &x) { x.nested().setNum(255, 16); }) << "ff"
                      << false << false;
    row("setNum float") << s << mutate([](SafeString &x) { x.nested().setNum(1.5f); }) << "1.5"
                        << false << false;
    row("setUnicode") << s << mutate([](SafeString &x) {
        const QChar chars[] = {u'q'};
        x.nested().setUnicode(chars, 1);
    }) << "q" << false << false;

    // By-value results carry the owner's safety, but never its needs-escape
    // mark; case changes are never safe.
    const SafeString padded = escaping(safe(" a  b "));
    // The input is safe and marked needs-escape. trimmed() strips only the outer spaces and keeps
    // the double inner space, and its result keeps safety but not needs-escape.
    row("trimmed of safe") << padded << Operation([](SafeString &x) { return x.nested().trimmed(); })
                           << "a  b" << true << false;
    // simplified() also collapses the inner run of spaces into one.
    row("simplified") << padded << Operation([](SafeString &x) { return x.nested().simplified(); })
                      << "a b" << true << false;
    // Case changes give unsafe results; toLower() does so even though "ab" comes back unchanged.
    row("toUpper of safe") << s << Operation([](SafeString &x) { return x.nested().toUpper(); })
                           << "AB" << false << false;
    row("toLower of safe") << s << Operation([](SafeString &x) { return x.nested().toLower(); })
                           << "ab" << false << false;
    row("left") << s << Operation([](SafeString &x) { return x.nested().left(1); }) << "a" << true
                << false;
    // A substring of an unsafe string stays unsafe.
    row("right of unsafe") << u << Operation([](SafeString &x) { return x.nested().right(1); })
                           << "b" << false << false;
    row("mid") << s << Operation([](SafeString &x) { return x.nested().mid(1); }) << "b" << true
               << false;
    // Padding to width 4 with '.' puts two dots before "ab".
    row("rightJustified") << s << Operation([](SafeString &x) {
        return x.nested().rightJustified(4, u'.');
    }) << "..ab" << true << false;
    row("repeated") << s << Operation([](SafeString &x) { return x.nested().repeated(2); })
                    << "abab" << true << false;
    // The separator's unsafe mark does not affect the result; field 1 of "a,b,c" is "b" and stays
    // safe.
    row("section by SafeString") << safe("a,b,c") << Operation([](SafeString &x) {
        return x.nested().section(unsafe(","), 1, 1);
    }) << "b" << true << false;
    row("normalized") << s << Operation([](SafeString &x) {
        return x.nested().normalized(QString::NormalizationForm_C);
    }) << "ab" << true << false;
}

// The fetched input is a copy owned by this row, so a mutating operation changes only it.
void tst_SafeString::operations()
{
    QFETCH(SafeString, input);
    QFETCH(Operation, operation);
    QFETCH(QString, text);
    QFETCH(bool, isSafe);
    QFETCH(bool, needsEscape);

    const SafeString result = operation(input);
    // The cast views the nested text as a QString, so it is compared with the QString column.
    QCOMPARE(static_cast<const QString &>(result.nested()), text);
    QCOMPARE(result.isSafe(), isSafe);
    QCOMPARE(result.needsEscape(), needsEscape);
}

// A by-value call through nested() returns a new string. The owner keeps its text, its safety and
// its needs-escape mark.
void tst_SafeString::byValueLeavesOwnerUnchanged()
{
    SafeString owner = escaping(safe(" x "));
    const SafeString upper = owner.nested().toUpper();
    QCOMPARE(upper.nested(), QStringLiteral(" X "));
    QCOMPARE(owner.nested(), QStringLiteral(" x "));
    QVERIFY(owner.isSafe());
    QVERIFY(owner.needsEscape());
}

// Each copy, moved string and assigned string must update its own safety,
// never the safety of the string it came from.
void tst_SafeString::copiesOwnTheirText()
{
    // A copy takes needs-escape along with the text and marks. Appending to the copy lowers only
    // the copy's safety and leaves the original "a" untouched.
    const SafeString original = escaping(safe("a"));
    SafeString copy(original);
    QVERIFY(copy.needsEscape());
    copy.nested().append(QStringLiteral("b"));
    QVERIFY(!copy.isSafe());
    QVERIFY(original.isSafe());
    QCOMPARE(original.nested(), QStringLiteral("a"));

    SafeString assigned;
    // Copy assignment behaves the same way: chopping the assigned string leaves the original safe.
    assigned = original;
    assigned.nested().chop(1);
    QVERIFY(!assigned.isSafe());
    QVERIFY(original.isSafe());

    // The moved string carries the copy's unsafe "ab". Pushing a safe "c" makes it safe, which
    // proves the moved-to object updates its own marks.
    SafeString moved(std::move(copy));
    moved.nested().push_back(safe("c"));
    QVERIFY(moved.isSafe());
    QCOMPARE(moved.nested(), QStringLiteral("abc"));

    SafeString moveAssigned;
    // After move assignment, fill marks the new owner unsafe.
    moveAssigned = std::move(moved);
    moveAssigned.nested().fill(u'z');
    QVERIFY(!moveAssigned.isSafe());

    SafeString self = safe("s");
    const SafeString &alias = self;
    // Self-assignment through a reference keeps both the text and the safe mark.
    self = alias;
    QCOMPARE(self.nested(), QStringLiteral("s"));
    QVERIFY(self.isSafe());
}

// Equality compares text only. Safety and needs-escape are ignored, a plain QString compares
// equal, and a default string equals a null QString.
void tst_SafeString::comparisonIgnoresMarks()
{
    QVERIFY(safe("a") == escaping(unsafe("a")));
    QVERIFY(safe("a") == QStringLiteral("a"));
    QVERIFY(safe("a") != unsafe("b"));
    QVERIFY(SafeString() == QString());
}

// split returns plain strings rather than SafeStrings. The empty field between the two commas is
// kept as an empty entry unless Qt::SkipEmptyParts drops it.
void tst_SafeString::splitGivesPlainStrings()
{
    const SafeString list = safe("a,b,,c");
    const QStringList expected{QStringLiteral("a"), QStringLiteral("b"), QString(),
                               QStringLiteral("c")};
    QCOMPARE(list.nested().split(QChar(u',')), expected);
    QCOMPARE(list.nested().split(unsafe(",")), expected);
    QCOMPARE(list.nested().split(QRegularExpression(QStringLiteral(",")), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// The type is registered under its namespace-qualified name, and a lookup by that name returns the
// same QMetaType.
void tst_SafeString::metaType()
{
    const QMetaType type = QMetaType::fromType<SafeString>();
    QCOMPARE(type.name(), "Torvo::SafeString");
    QCOMPARE(QMetaType::fromName("Torvo::SafeString"), type);

    // Equality through QVariant compares the text only; there is no ordering.
    const QVariant a = QVariant::fromValue(safe("a"));
    // Through QVariant the text alone decides equality, so safe and unsafe "a" are equal.
    // compare() has no order to give and reports Unordered.
    QVERIFY(a == QVariant::fromValue(unsafe("a")));
    QVERIFY(a != QVariant::fromValue(safe("b")));
    QCOMPARE(QVariant::compare(a, QVariant::fromValue(safe("b"))),
             QPartialOrdering::Unordered);

    QString printed;
    // QDebug prints the text quoted, with the inner quotes backslash-escaped, and then its usual
    // trailing space.
    QDebug(&printed) << safe("say \"hi\"");
    QCOMPARE(printed, QStringLiteral("\"say \\\"hi\\\"\" "));
}

// Generates main() for the test without creating an application object.
QTEST_APPLESS_MAIN(tst_SafeString)
#include "tst_safestring.moc"
