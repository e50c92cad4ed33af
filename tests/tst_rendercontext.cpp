// SPDX-License-Identifier: MIT
#include <torvo/rendercontext.h>

#include <QtTest/QtTest>

using Torvo::Node;
using Torvo::RenderContext;

namespace {

// The render context only compares node addresses; any distinct objects do.
struct Nodes
{
    char storage[100] = {};
    const Node *at(int i) const { return reinterpret_cast<const Node *>(&storage[i]); }
};

} // namespace

class tst_RenderContext : public QObject
{
    Q_OBJECT

private slots:
    void dataWithinOneLevel();
    void manyNodesInOneLevel();
    void levels_data();
    void levels();
    void withoutLevel();
    void isolatedLevels();
};

void tst_RenderContext::dataWithinOneLevel()
{
    const Nodes nodes;
    RenderContext context;
    context.push();

    QVERIFY(!context.contains(nodes.at(0)));
    QVERIFY(!context.data(nodes.at(0)).isValid());
    // Asking for the data creates the entry, even with nothing assigned.
    QVERIFY(context.contains(nodes.at(0)));

    context.data(nodes.at(0)) = 5;
    context.data(nodes.at(1)) = QStringLiteral("other");
    QCOMPARE(context.data(nodes.at(0)), QVariant(5));
    QCOMPARE(context.data(nodes.at(1)), QVariant(QStringLiteral("other")));
    QVERIFY(!context.contains(nodes.at(2)));
}

// A level keeps a few nodes in a list and hashes them past that: every
// value stays readable across the change, and clearing starts over.
void tst_RenderContext::manyNodesInOneLevel()
{
    const Nodes nodes;
    RenderContext context;
    for (int round = 0; round < 2; ++round) {
        context.push();
        QVERIFY(!context.contains(nodes.at(0)));
        QVERIFY(!context.contains(nodes.at(99)));
        for (int i = 0; i < 100; ++i)
            context.data(nodes.at(i)) = i + round;
        for (int i = 0; i < 100; ++i) {
            QVERIFY(context.contains(nodes.at(i)));
            QCOMPARE(context.data(nodes.at(i)), QVariant(i + round));
        }
        context.pop();
    }
}

/*
 * A value is written through data() after `pushesBefore` pushes, then the
 * levels are popped one by one; `survivingPops` says how many pops the value
 * outlives. data() and contains() work on the bottom level, so a value
 * written during a nested render stays until the outermost level goes.
 */
void tst_RenderContext::levels_data()
{
    QTest::addColumn<int>("pushesBefore");
    QTest::addColumn<int>("pushesAfter");
    QTest::addColumn<int>("survivingPops");

    QTest::newRow("one level") << 1 << 0 << 0;
    QTest::newRow("written in nested render") << 2 << 0 << 1;
    QTest::newRow("written before nested render") << 1 << 1 << 1;
    QTest::newRow("three levels") << 3 << 0 << 2;
}

void tst_RenderContext::levels()
{
    QFETCH(int, pushesBefore);
    QFETCH(int, pushesAfter);
    QFETCH(int, survivingPops);

    const Nodes nodes;
    RenderContext context;
    for (int i = 0; i < pushesBefore; ++i)
        context.push();
    context.data(nodes.at(0)) = 42;
    for (int i = 0; i < pushesAfter; ++i)
        context.push();
    QCOMPARE(context.data(nodes.at(0)), QVariant(42));

    for (int i = 0; i < survivingPops; ++i) {
        context.pop();
        QVERIFY(context.contains(nodes.at(0)));
        QCOMPARE(context.data(nodes.at(0)), QVariant(42));
    }
    context.pop();
    QVERIFY(!context.contains(nodes.at(0)));

    // The next render starts without node data.
    context.push();
    QVERIFY(!context.contains(nodes.at(0)));
    QVERIFY(!context.data(nodes.at(0)).isValid());
}

// An isolated level keeps its own data until it is popped; plain levels
// pushed above it share it, as they share the bottom level otherwise.
void tst_RenderContext::isolatedLevels()
{
    const Nodes nodes;
    RenderContext context;
    context.push();
    context.data(nodes.at(0)) = 1;

    context.pushIsolated();
    QVERIFY(!context.contains(nodes.at(0)));
    context.data(nodes.at(0)) = 2;
    context.push();
    QCOMPARE(context.data(nodes.at(0)), QVariant(2));
    context.pushIsolated();
    QVERIFY(!context.data(nodes.at(0)).isValid());
    context.pop();
    context.pop();
    QCOMPARE(context.data(nodes.at(0)), QVariant(2));

    context.pop();
    QCOMPARE(context.data(nodes.at(0)), QVariant(1));
    QVERIFY(!context.contains(nodes.at(1)));

    // As the first level, an isolated one is the bottom level.
    RenderContext fresh;
    fresh.pushIsolated();
    fresh.data(nodes.at(0)) = 3;
    fresh.push();
    QCOMPARE(fresh.data(nodes.at(0)), QVariant(3));
    fresh.pop();
    fresh.pop();
    QVERIFY(!fresh.contains(nodes.at(0)));
}

// Caller errors: with no level, nothing is kept and nothing breaks.
void tst_RenderContext::withoutLevel()
{
    const Nodes nodes;
    RenderContext context;
    context.pop();

    QVERIFY(!context.contains(nodes.at(0)));
    context.data(nodes.at(0)) = 1;
    QVERIFY(!context.contains(nodes.at(0)));
    QVERIFY(!context.data(nodes.at(0)).isValid());
    QVERIFY(!context.data(nodes.at(1)).isValid());

    context.push();
    context.pop();
    context.pop();
    context.push();
    context.data(nodes.at(0)) = 2;
    QCOMPARE(context.data(nodes.at(0)), QVariant(2));
}

QTEST_APPLESS_MAIN(tst_RenderContext)

#include "tst_rendercontext.moc"
