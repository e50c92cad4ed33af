// SPDX-License-Identifier: MIT
#include <torvo/abstractlocalizer.h>
#include <torvo/context.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>

#include <QtTest/QtTest>

#include <memory>
#include <thread>

#include "stublocalizer.h"

using Torvo::AbstractLocalizer;
using Torvo::Context;
using Torvo::Node;
using Torvo::RenderContext;
using Torvo::SafeString;

namespace {

// A localizer that can be told apart from the null localizer.
class FixedLocalizer : public StubLocalizer
{
public:
    // Returns a non-null locale, so isNullLocalizer never reports this localizer as the null one.
    QString currentLocale() const override { return QStringLiteral("xx_XX"); }
};

// True only for a non-null pointer whose currentLocale() is a null QString and which is not a
// FixedLocalizer; a fresh context's localizer passes, as does the one a context reports after its
// localizer is reset or dropped by a copy.
bool isNullLocalizer(const QSharedPointer<AbstractLocalizer> &localizer)
{
    return localizer && localizer->currentLocale().isNull()
            && !dynamic_cast<FixedLocalizer *>(localizer.data());
}

// A context with every copied field away from its default.
void configure(Context &context)
{
    // An int is stored, so lookup hands it back as-is; a string would come back wrapped in a
    // SafeString, as lookup_data shows.
    context.insert(QStringLiteral("name"), 1);
    context.setAutoEscape(false);
    context.setAutoLocalize(true);
    context.setMutating(true);
    // External media are stored as (absolute path, name) pairs; verifyConfigured checks only the
    // name half.
    context.addExternalMedia(QStringLiteral("/abs/a.png"), QStringLiteral("a.png"));
    context.setUrlType(Context::RelativeUrls);
    context.setRelativeMediaPath(QStringLiteral("media"));
}

// Checks every field that configure set, for use on copies and assignment targets; the localizer
// is left out because copies do not carry it over.
void verifyConfigured(const Context &context)
{
    QCOMPARE(context.lookup(QStringLiteral("name")), QVariant(1));
    QVERIFY(!context.autoEscape());
    QVERIFY(context.autoLocalize());
    QVERIFY(context.isMutating());
    QCOMPARE(context.externalMedia().size(), 1);
    QCOMPARE(context.externalMedia().constFirst().second, QStringLiteral("a.png"));
    QCOMPARE(context.urlType(), Context::RelativeUrls);
    QCOMPARE(context.relativeMediaPath(), QStringLiteral("media"));
}

// Only the address matters: it is a stable key for renderContext() data, and being static, every
// call returns the same pointer.
const Node *someNode()
{
    static const char node = 0;
    return reinterpret_cast<const Node *>(&node);
}

} // namespace

// QtTest runs each private slot as a test in declaration order; a slot named with _data fills the
// row table for the slot of the same name.
class tst_Context : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void madeAfterAnotherIsFreed_data();
    void madeAfterAnotherIsFreed();
    void lookup_data();
    void lookup();
    void scopes();
    void insertUpward();
    void madeFromHash();
    void stackHash_data();
    void stackHash();
    void insertObject();
    void settings();
    void localizer();
    void copy();
    void assignment();
    void emptyStack();
    void largeScope();
    void binding();
};

void tst_Context::defaults()
{
    const Context context;
    QVERIFY(!context.lookup(QStringLiteral("anything")).isValid());
    QVERIFY(!context.lookup(QString()).isValid());
    // A default context has one empty scope; index 1 is already past the end and also yields an
    // empty hash.
    QVERIFY(context.stackHash(0).isEmpty());
    QVERIFY(context.stackHash(1).isEmpty());
    QVERIFY(context.autoEscape());
    QVERIFY(!context.autoLocalize());
    QVERIFY(!context.isMutating());
    QVERIFY(context.externalMedia().isEmpty());
    // The default URL type compares as 0; madeAfterAnotherIsFreed shows this is
    // Context::AbsoluteUrls.
    QCOMPARE(int(context.urlType()), 0);
    QVERIFY(context.relativeMediaPath().isNull());
    // A render context exists even when nothing was set.
    QVERIFY(context.renderContext());
    QVERIFY(isNullLocalizer(context.localizer()));

    const QVariantHash variables{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    // The hash becomes the only scope, at index 0, so index 1 is empty.
    const Context filled(variables);
    QCOMPARE(filled.stackHash(0), variables);
    QVERIFY(filled.stackHash(1).isEmpty());
    QCOMPARE(filled.lookup(QStringLiteral("b")), QVariant(2));
}

void tst_Context::madeAfterAnotherIsFreed_data()
{
    // Each row frees the dirty context either on the test thread or on a separate thread that is
    // joined before the next context is made.
    QTest::addColumn<bool>("freedOnAnotherThread");
    QTest::newRow("freed here") << false;
    QTest::newRow("freed on another thread") << true;
}

// Contexts may reuse the memory of freed ones: a new context starts as new
// whatever the last one freed held, and where it was freed.
void tst_Context::madeAfterAnotherIsFreed()
{
    QFETCH(bool, freedOnAnotherThread);
    // Three rounds give freed memory repeated chances to be handed to the next context.
    for (int round = 0; round < 3; ++round) {
        auto used = std::make_unique<Context>();
        configure(*used);
        // Push a scope, set a localizer and store render data, so every kind of state is dirty
        // before the context is freed.
        used->push();
        used->setLocalizer(QSharedPointer<FixedLocalizer>::create());
        used->renderContext()->push();
        used->renderContext()->data(someNode()) = 1;
        if (freedOnAnotherThread)
            std::thread([&used] { used.reset(); }).join();
        else
            used.reset();

        // Each check below matches what defaults() expects from a brand-new context.
        const Context context;
        QVERIFY(!context.lookup(QStringLiteral("name")).isValid());
        QVERIFY(context.stackHash(1).isEmpty());
        QVERIFY(context.autoEscape());
        QVERIFY(!context.autoLocalize());
        QVERIFY(context.externalMedia().isEmpty());
        QCOMPARE(context.urlType(), Context::AbsoluteUrls);
        QVERIFY(context.relativeMediaPath().isNull());
        QVERIFY(isNullLocalizer(context.localizer()));
        // The node is looked up inside a freshly pushed render scope, as the freed context stored
        // it, and the pop keeps the render stack balanced.
        context.renderContext()->push();
        QVERIFY(!context.renderContext()->contains(someNode()));
        context.renderContext()->pop();
    }
}

// Each row pairs a stored value with what lookup should return for it.
void tst_Context::lookup_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");

    const auto safeString = [](const QString &text, SafeString::Safety safety) {
        return QVariant::fromValue(SafeString(text, safety));
    };
    // A not-safe string with needsEscape set, to show lookup keeps the flag instead of rebuilding
    // the string.
    SafeString marked(QStringLiteral("<i>"), SafeString::IsNotSafe);
    marked.setNeedsEscape(true);

    QTest::newRow("int") << QVariant(3) << QVariant(3);
    QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("a")})
                          << QVariant(QVariantList{1, QStringLiteral("a")});
    // A plain string becomes a SafeString that is not safe and not marked.
    QTest::newRow("string") << QVariant(QStringLiteral("<b>"))
                            << safeString(QStringLiteral("<b>"), SafeString::IsNotSafe);
    // A null QString is still wrapped, not passed through as invalid.
    QTest::newRow("empty string") << QVariant(QString())
                                  << safeString(QString(), SafeString::IsNotSafe);
    QTest::newRow("safe string") << safeString(QStringLiteral("<b>"), SafeString::IsSafe)
                                 << safeString(QStringLiteral("<b>"), SafeString::IsSafe);
    QTest::newRow("string marked for escaping") << QVariant::fromValue(marked)
                                                << QVariant::fromValue(marked);
    // Byte arrays are not turned into SafeStrings.
    QTest::newRow("byte array stays") << QVariant(QByteArray("raw"))
                                      << QVariant(QByteArray("raw"));
}

void tst_Context::lookup()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);

    Context context;
    context.insert(QStringLiteral("value"), stored);
    const QVariant found = context.lookup(QStringLiteral("value"));

    // Checking the type first proves that a plain string was converted to SafeString.
    QCOMPARE(found.metaType(), expected.metaType());
    // SafeStrings are compared field by field: nested text, isSafe() and needsEscape().
    if (expected.metaType() == QMetaType::fromType<SafeString>()) {
        const auto result = found.value<SafeString>();
        const auto wanted = expected.value<SafeString>();
        QCOMPARE(result.nested(), wanted.nested());
        QCOMPARE(result.isSafe(), wanted.isSafe());
        QCOMPARE(result.needsEscape(), wanted.needsEscape());
    } else {
        QCOMPARE(found, expected);
    }
}

void tst_Context::scopes()
{
    Context context;
    context.insert(QStringLiteral("name"), 1);
    context.insert(QStringLiteral("outer"), QStringLiteral("o"));

    context.push();
    context.insert(QStringLiteral("name"), 2);
    QCOMPARE(context.lookup(QStringLiteral("name")), QVariant(2));
    // The outer string comes back as a SafeString, so its nested text is compared.
    QCOMPARE(context.lookup(QStringLiteral("outer")).value<SafeString>().nested(),
             QStringLiteral("o"));

    // Replacing in the same scope keeps one entry with the new value.
    context.insert(QStringLiteral("name"), 3);
    // stackHash(0) shows only the innermost scope; outer names are not merged in.
    QCOMPARE(context.stackHash(0), (QVariantHash{{QStringLiteral("name"), 3}}));

    // An invalid value in an inner scope still hides the outer one.
    context.push();
    // Storing an invalid QVariant counts as having the name, so lookup stops at this scope.
    context.insert(QStringLiteral("name"), QVariant());
    QVERIFY(!context.lookup(QStringLiteral("name")).isValid());

    // Each pop removes one scope, so the value set at that depth returns: 3, then 1.
    context.pop();
    QCOMPARE(context.lookup(QStringLiteral("name")), QVariant(3));
    context.pop();
    QCOMPARE(context.lookup(QStringLiteral("name")), QVariant(1));
    QCOMPARE(context.stackHash(0).value(QStringLiteral("name")), QVariant(1));
}

// An update reaches the innermost scope that has the name, past scopes
// pushed since; a new name goes into the innermost scope.
void tst_Context::insertUpward()
{
    // After two pushes the stack is, from index 2 outward in, {name:1}, {middle:1} and an empty
    // innermost scope.
    Context context(QVariantHash{{QStringLiteral("name"), 1}});
    context.push();
    context.insert(QStringLiteral("middle"), 1);
    context.push();

    context.insertUpward(QStringLiteral("name"), 2);
    context.insertUpward(QStringLiteral("middle"), 2);
    context.insertUpward(QStringLiteral("new"), 2);
    // Only "new" lands in the empty innermost scope; each existing name is updated where it
    // already lives.
    QCOMPARE(context.stackHash(0), (QVariantHash{{QStringLiteral("new"), 2}}));
    QCOMPARE(context.stackHash(1), (QVariantHash{{QStringLiteral("middle"), 2}}));
    QCOMPARE(context.stackHash(2), (QVariantHash{{QStringLiteral("name"), 2}}));

    // The third pop also removes the constructor's scope; insertUpward on the empty stack still
    // stores the value.
    context.pop();
    context.pop();
    context.pop();
    context.insertUpward(QStringLiteral("name"), 3);
    QCOMPARE(context.lookup(QStringLiteral("name")), QVariant(3));
}

/*
 * A context keeps the values it was made with, whatever the caller does to
 * its hash afterwards; what is stored at the context's first level shadows
 * those values without reaching the caller's hash, and a pushed scope's
 * values give way to them again when it is popped.
 */
void tst_Context::madeFromHash()
{
    const QString name = QStringLiteral("name");
    const QString list = QStringLiteral("list");
    QVariantHash variables{{name, 1}, {list, QVariantList{1, 2}}};
    Context context(variables);
    // These changes to the caller's hash come after construction and must not reach the context.
    variables.insert(name, 2);
    variables.insert(QStringLiteral("added"), 3);
    variables[list] = QVariantList{3};
    QCOMPARE(context.lookup(name), QVariant(1));
    QVERIFY(!context.lookup(QStringLiteral("added")).isValid());
    QCOMPARE(context.lookup(list), QVariant(QVariantList{1, 2}));

    // With no push yet, insert and insertUpward of a new name both write to the constructor's
    // scope at index 0.
    context.insert(name, 10);
    context.insertUpward(QStringLiteral("other"), 11);
    QCOMPARE(context.lookup(name), QVariant(10));
    QCOMPARE(context.stackHash(0), (QVariantHash{{name, 10},
                                                  {list, QVariantList{1, 2}},
                                                  {QStringLiteral("other"), 11}}));

    context.push();
    context.insert(name, 20);
    // insertUpward passes the pushed scope, which lacks "list", and updates the constructor's
    // scope, so the new value outlives the pop.
    context.insertUpward(list, 30);
    QCOMPARE(context.lookup(name), QVariant(20));
    QCOMPARE(context.stackHash(0), (QVariantHash{{name, 20}}));
    context.pop();
    QCOMPARE(context.lookup(name), QVariant(10));
    QCOMPARE(context.lookup(list), QVariant(30));

    // The copy shares no scopes: its insert leaves the original at 10.
    Context copy(context);
    copy.insert(name, 40);
    QCOMPARE(context.lookup(name), QVariant(10));
    QCOMPARE(copy.lookup(list), QVariant(30));
    // The caller's hash holds only its own edits; nothing stored in the context came back into it.
    QCOMPARE(variables, (QVariantHash{{name, 2}, {list, QVariantList{3}},
                                      {QStringLiteral("added"), 3}}));
}

void tst_Context::stackHash_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariantHash>("expected");

    // Index 0 is the innermost scope, the last one pushed.
    QTest::newRow("innermost") << 0 << QVariantHash{{QStringLiteral("level"), 2}};
    QTest::newRow("middle") << 1 << QVariantHash{{QStringLiteral("level"), 1}};
    QTest::newRow("outermost") << 2 << QVariantHash{{QStringLiteral("level"), 0}};
    // Any index outside 0..2, including negative ones, gives an empty hash rather than failing.
    QTest::newRow("one past the last") << 3 << QVariantHash();
    QTest::newRow("negative") << -1 << QVariantHash();
    QTest::newRow("far out") << 1000 << QVariantHash();
}

void tst_Context::stackHash()
{
    QFETCH(int, index);
    QFETCH(QVariantHash, expected);

    Context context(QVariantHash{{QStringLiteral("level"), 0}});
    // Builds three scopes whose "level" values 0, 1 and 2 match their distance from the innermost.
    for (int level = 1; level <= 2; ++level) {
        context.push();
        context.insert(QStringLiteral("level"), level);
    }
    QCOMPARE(context.stackHash(index), expected);

    // The hash is a copy.
    QVariantHash copy = context.stackHash(index);
    copy.insert(QStringLiteral("added"), true);
    QVERIFY(!context.lookup(QStringLiteral("added")).isValid());
}

void tst_Context::insertObject()
{
    QObject object;
    Context context;
    // A QObject pointer keeps its type and identity through insert and lookup.
    context.insert(QStringLiteral("object"), &object);

    const QVariant found = context.lookup(QStringLiteral("object"));
    QCOMPARE(found.metaType(), QMetaType::fromType<QObject *>());
    QCOMPARE(found.value<QObject *>(), &object);
}

void tst_Context::settings()
{
    Context context;
    configure(context);
    verifyConfigured(context);

    context.addExternalMedia(QStringLiteral("/abs/b.png"), QStringLiteral("b.png"));
    // Media come back in the order they were added.
    const QList<std::pair<QString, QString>> media{
            {QStringLiteral("/abs/a.png"), QStringLiteral("a.png")},
            {QStringLiteral("/abs/b.png"), QStringLiteral("b.png")}};
    QCOMPARE(context.externalMedia(), media);
    context.clearExternalMedia();
    QVERIFY(context.externalMedia().isEmpty());

    // Values beyond the named ones come back unchanged.
    context.setUrlType(static_cast<Context::UrlType>(7));
    // Values outside the enum's named ones are stored and returned unchanged.
    QCOMPARE(int(context.urlType()), 7);
}

void tst_Context::localizer()
{
    Context context;
    const auto fixed = QSharedPointer<FixedLocalizer>::create();
    context.setLocalizer(fixed);
    // The same shared pointer that was set comes back.
    QCOMPARE(context.localizer(), fixed);

    // Setting an empty pointer falls back to the null localizer rather than leaving none.
    context.setLocalizer({});
    QVERIFY(isNullLocalizer(context.localizer()));
}

void tst_Context::copy()
{
    Context original;
    configure(original);
    original.setLocalizer(QSharedPointer<FixedLocalizer>::create());
    original.renderContext()->push();
    original.renderContext()->data(someNode()) = 1;

    // Copying carries over settings and scopes, but gives the copy the null localizer and its own
    // render context without the stored node data.
    Context copy(original);
    verifyConfigured(copy);
    QVERIFY(isNullLocalizer(copy.localizer()));
    QVERIFY(copy.renderContext() != original.renderContext());
    QVERIFY(!copy.renderContext()->contains(someNode()));

    // The scopes change independently.
    copy.insert(QStringLiteral("name"), 2);
    // After this push the copy has two scopes while the original keeps one, which stackHash(1)
    // confirms.
    copy.push();
    copy.insert(QStringLiteral("inner"), 3);
    original.insert(QStringLiteral("late"), 4);
    QCOMPARE(original.lookup(QStringLiteral("name")), QVariant(1));
    QVERIFY(!original.lookup(QStringLiteral("inner")).isValid());
    QVERIFY(original.stackHash(1).isEmpty());
    QVERIFY(!copy.lookup(QStringLiteral("late")).isValid());
    QCOMPARE(copy.lookup(QStringLiteral("name")), QVariant(2));
}

void tst_Context::assignment()
{
    Context source;
    configure(source);
    source.setLocalizer(QSharedPointer<FixedLocalizer>::create());

    Context target;
    const auto targetLocalizer = QSharedPointer<FixedLocalizer>::create();
    target.setLocalizer(targetLocalizer);
    RenderContext *targetRenderContext = target.renderContext();
    target.push();
    target.insert(QStringLiteral("gone"), true);

    // Assignment copies settings and scopes, dropping the target's pushed scope, but keeps the
    // target's own localizer and render context.
    target = source;
    verifyConfigured(target);
    QVERIFY(!target.lookup(QStringLiteral("gone")).isValid());
    QCOMPARE(target.localizer(), targetLocalizer);
    QCOMPARE(target.renderContext(), targetRenderContext);

    // Self-assignment leaves the configured state and the localizer as they were.
    Context &self = target;
    target = self;
    verifyConfigured(target);
    QCOMPARE(target.localizer(), targetLocalizer);

    // A copy of a null-localizer context into one with a null localizer too.
    Context plain;
    // The null localizer instance is kept across assignment, not replaced by the source's
    // FixedLocalizer.
    const auto plainLocalizer = plain.localizer();
    plain = source;
    QCOMPARE(plain.localizer(), plainLocalizer);
}

// Caller errors: popping the last scope, and more, leaves a context that
// answers nothing; an insert then opens a scope for its value.
void tst_Context::emptyStack()
{
    Context context(QVariantHash{{QStringLiteral("name"), 1}});
    // The second pop acts on an already empty stack.
    context.pop();
    context.pop();
    QVERIFY(!context.lookup(QStringLiteral("name")).isValid());
    QVERIFY(context.stackHash(0).isEmpty());

    // Copying an empty context gives another empty one.
    Context copy(context);
    QVERIFY(!copy.lookup(QStringLiteral("name")).isValid());

    // With no scope left, insert creates one, so the stack holds exactly one scope again.
    context.insert(QStringLiteral("name"), 2);
    QCOMPARE(context.lookup(QStringLiteral("name")), QVariant(2));
    QCOMPARE(context.stackHash(0), (QVariantHash{{QStringLiteral("name"), 2}}));
    QVERIFY(context.stackHash(1).isEmpty());

    // Push followed by pop returns to that single scope with its value intact.
    context.push();
    context.pop();
    QCOMPARE(context.lookup(QStringLiteral("name")), QVariant(2));
}

// A pushed scope holding many names behaves as one holding a few.
void tst_Context::largeScope()
{
    Context context(QVariantHash{{QStringLiteral("n3"), QStringLiteral("outer")},
                                 {QStringLiteral("kept"), 1}});
    context.push();
    QVariantHash expected;
    // Twenty names, each inserted twice, so every entry is replaced once within the same scope.
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("n%1").arg(i);
        context.insert(name, i);
        context.insert(name, i * 10);
        expected.insert(name, i * 10);
        QCOMPARE(context.lookup(name), QVariant(i * 10));
        // The first name stays readable as the scope grows.
        QCOMPARE(context.lookup(QStringLiteral("n0")), QVariant(0));
    }
    // Each name appears once, holding its second value.
    QCOMPARE(context.stackHash(0), expected);
    QCOMPARE(context.lookup(QStringLiteral("kept")), QVariant(1));
    context.pop();
    // After the pop, the outer value of n3 is visible again, and names only in the popped scope
    // are gone.
    QCOMPARE(context.lookup(QStringLiteral("n3")).value<SafeString>().nested(),
             QStringLiteral("outer"));
    QVERIFY(!context.lookup(QStringLiteral("n4")).isValid());
}

// A bound name reads its owner's value in place until the context lets
// go of the binding; copies never depend on it.
void tst_Context::binding()
{
    const QString x = QStringLiteral("x");
    const QVariantList items{1, 2};
    Context::Binding binding;
    Context context(QVariantHash{{x, QStringLiteral("outer")}});
    context.push();
    // The binding points at the list element; bind sets bound, and lookup reads through the
    // pointer, giving the int 1 unwrapped.
    binding.value = &items.at(0);
    context.bind(x, &binding);
    QVERIFY(binding.bound);
    QCOMPARE(context.lookup(x), QVariant(1));

    // Taken while bound, the copy holds the value at that moment, not the binding.
    const Context copy(context);
    QCOMPARE(context.stackHash(0), (QVariantHash{{x, 1}}));
    // Retargeting the pointer changes what the context reads but not the copy, which still holds
    // 1.
    binding.value = &items.at(1);
    QCOMPARE(context.lookup(x), QVariant(2));
    QCOMPARE(copy.lookup(x), QVariant(1));

    // Inserting the name again in the same scope releases the binding; an
    // inner scope only shadows it.
    context.push();
    // Inserting in an inner scope only shadows the binding, so it stays bound.
    context.insert(x, 3);
    QVERIFY(binding.bound);
    context.pop();
    // Inserting in the binding's own scope releases it and stores a plain value.
    context.insert(x, 4);
    QVERIFY(!binding.bound);
    QCOMPARE(context.lookup(x), QVariant(4));
    // Rebinding reads through the pointer, now at the second item, 2.
    context.bind(x, &binding);
    QCOMPARE(context.lookup(x), QVariant(2));

    // A scope that turns into a hash holds copies, as does one left bound
    // when popped.
    for (int i = 0; i < 10; ++i)
        context.insert(QStringLiteral("n%1").arg(i), i);
    // Ten more names turn the scope into a hash; the binding is released and its value kept as a
    // copy.
    QVERIFY(!binding.bound);
    QCOMPARE(context.lookup(x), QVariant(2));
    // Binding into a scope that is now a hash leaves bound false.
    context.bind(x, &binding);
    QVERIFY(!binding.bound);
    // Removes the scope pushed after construction, holding the copied value.
    context.pop();
    context.push();
    // A binding in a fresh scope is released when that scope is popped.
    context.bind(x, &binding);
    context.pop();
    QVERIFY(!binding.bound);
    // With all pushed scopes gone, the constructor's string is what remains.
    QCOMPARE(context.lookup(x).value<SafeString>().nested(), QStringLiteral("outer"));
}

// Creates main() without a QApplication, since these tests need no event loop.
QTEST_APPLESS_MAIN(tst_Context)

#include "tst_context.moc"
