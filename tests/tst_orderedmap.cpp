// SPDX-License-Identifier: MIT
// OrderedMap, and how values that are mappings are walked.

#include <torvo/orderedmap.h>
#include <torvo/util.h>

#include <QtCore/qassociativeiterable.h>
#include <QtTest/QtTest>

using Torvo::OrderedMap;

// QTest runs each private slot as a test function; mappings() runs once for each row that
// mappings_data() adds.
class tst_OrderedMap : public QObject
{
    Q_OBJECT

private slots:
    void insertionOrder();
    void manyKeys();
    void sharing();
    void equality();
    void qtSeesAMapping();
    void mappings_data();
    void mappings();
};

namespace {

// The keys are out of alphabetical order (b, c, a), so the tests can tell insertion order from
// sorted order. The values 1, 2, 3 follow insertion.
OrderedMap threeKeys()
{
    return {{QStringLiteral("b"), 1}, {QStringLiteral("c"), 2}, {QStringLiteral("a"), 3}};
}

} // namespace

// A key keeps the place of its first insertion; a new value replaces the old.
void tst_OrderedMap::insertionOrder()
{
    OrderedMap map = threeKeys();
    // Replacing the value of "b" leaves it first rather than moving it to the end, and the size
    // stays 3.
    map.insert(QStringLiteral("b"), QStringLiteral("again"));
    QCOMPARE(map.keys(), (QStringList{"b", "c", "a"}));
    QCOMPARE(map.values(), (QVariantList{QStringLiteral("again"), 2, 3}));
    QCOMPARE(map.size(), 3);
    QVERIFY(map.contains(QStringLiteral("a")));
    QVERIFY(!map.contains(QStringLiteral("x")));
    // A missing key yields the default that is passed in, and valueFor() yields a null pointer.
    QCOMPARE(map.value(QStringLiteral("x"), 7), QVariant(7));
    QCOMPARE(map.valueFor(QStringLiteral("x")), nullptr);
    QCOMPARE(map.find(QStringLiteral("c")).key(), QStringLiteral("c"));
    // Looking up a missing key gives end().
    QCOMPARE(map.find(QStringLiteral("x")), map.end());

    QVERIFY(map.remove(QStringLiteral("c")));
    // Removing a key that is already gone returns false.
    QVERIFY(!map.remove(QStringLiteral("c")));
    QCOMPARE(map.keys(), (QStringList{"b", "a"}));
    // After "c" is removed the positions close up, so "a" moves from index 2 to index 1.
    QCOMPARE(map.keyAt(1), QStringLiteral("a"));
    QCOMPARE(map.valueAt(1), QVariant(3));

    map.clear();
    QVERIFY(map.isEmpty());
    QCOMPARE(map.begin(), map.end());
    // A default-constructed map also answers lookups.
    QVERIFY(!OrderedMap().contains(QStringLiteral("a")));
}

// Past a few keys the map finds them through an index, which removals and
// replacements keep right.
void tst_OrderedMap::manyKeys()
{
    OrderedMap map;
    // Keys go in from k99 down to k0, so insertion order runs against numeric order. A hundred
    // keys is enough to reach the index.
    for (int i = 99; i >= 0; --i)
        map.insert(QStringLiteral("k%1").arg(i), i);
    // This removes k0, k3, …, k99, which is 34 keys, leaving 66.
    for (int i = 0; i < 100; i += 3)
        QVERIFY(map.remove(QStringLiteral("k%1").arg(i)));
    // k50 survived (50 % 3 is 2), so its value is replaced in place. k0 was removed, so it comes
    // back at the end, making 67 keys.
    map.insert(QStringLiteral("k50"), QStringLiteral("new"));
    map.insert(QStringLiteral("k0"), QStringLiteral("back"));
    QCOMPARE(map.size(), 67);
    // k99 was removed, so the first remaining key is k98, and the re-inserted k0 is last at index
    // 66.
    QCOMPARE(map.keyAt(0), QStringLiteral("k98"));
    QCOMPARE(map.keyAt(66), QStringLiteral("k0"));
    for (int i = 1; i < 100; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        // Removed keys read as an invalid QVariant and k50 reads as its replacement. The loop
        // starts at 1 because k0 was re-inserted and is checked on its own below.
        const QVariant expected = i == 50 ? QVariant(QStringLiteral("new"))
                : i % 3 == 0              ? QVariant()
                                          : QVariant(i);
        QCOMPARE(map.value(key), expected);
    }
    QCOMPARE(map.value(QStringLiteral("k0")), QVariant(QStringLiteral("back")));
}

void tst_OrderedMap::sharing()
{
    const OrderedMap original = threeKeys();
    // Adding a key to the copy and replacing one of its values must not show in the original.
    OrderedMap copy = original;
    copy.insert(QStringLiteral("d"), 4);
    copy.insert(QStringLiteral("a"), 0);
    QCOMPARE(original.keys(), (QStringList{"b", "c", "a"}));
    QCOMPARE(original.value(QStringLiteral("a")), QVariant(3));
    QCOMPARE(copy.keys(), (QStringList{"b", "c", "a", "d"}));
}

// Equal as Python's dicts are: the same entries, in any order.
void tst_OrderedMap::equality()
{
    const OrderedMap other{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 1},
                           {QStringLiteral("c"), 2}};
    // The same entries in a different order compare equal, both directly and wrapped in QVariant.
    QCOMPARE(threeKeys(), other);
    QVERIFY(QVariant::fromValue(threeKeys()) == QVariant::fromValue(other));
    OrderedMap changed = other;
    changed.insert(QStringLiteral("c"), 5);
    // Same keys, but one value differs (c is 5, not 2).
    QVERIFY(threeKeys() != changed);
    QVERIFY(threeKeys() != OrderedMap());
}

// Generic Qt code iterates it as a mapping, in its order, and converts it.
void tst_OrderedMap::qtSeesAMapping()
{
    const QVariant value = QVariant::fromValue(threeKeys());
    // A QVariant holding the map is usable by code that only knows QAssociativeIterable.
    QVERIFY(value.canConvert<QAssociativeIterable>());
    const auto iterable = value.value<QAssociativeIterable>();
    QCOMPARE(iterable.size(), 3);
    QStringList keys;
    for (auto it = iterable.begin(); it != iterable.end(); ++it)
        keys.append(it.key().toString());
    QCOMPARE(keys, (QStringList{"b", "c", "a"}));
    QCOMPARE(iterable.value(QStringLiteral("c")), QVariant(2));
    // toMap() gives a QVariantMap, whose keys come back sorted rather than in insertion order.
    QCOMPARE(value.toHash(), threeKeys().toHash());
    QCOMPARE(value.toMap().keys(), (QStringList{"a", "b", "c"}));
    // Truth follows emptiness: three entries are true, none is false.
    QVERIFY(Torvo::variantIsTrue(value));
    QVERIFY(!Torvo::variantIsTrue(QVariant::fromValue(OrderedMap())));
}

// Which values are mappings, and the order toOrderedMap() walks them in.
void tst_OrderedMap::mappings_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("mapping");
    QTest::addColumn<QStringList>("keys");

    // The hash and the map are built from the same five keys in an unsorted order.
    QVariantHash hash;
    QVariantMap map;
    for (const char *key : {"delta", "alpha", "charlie", "bravo", "echo"}) {
        hash.insert(QLatin1String(key), 1);
        map.insert(QLatin1String(key), 1);
    }
    const QStringList sorted{"alpha", "bravo", "charlie", "delta", "echo"};
    // For QVariantHash and QVariantMap the expected walk is in sorted key order, not insertion
    // order.
    QTest::newRow("hash") << QVariant(hash) << true << sorted;
    QTest::newRow("map") << QVariant(map) << true << sorted;
    QTest::newRow("ordered map") << QVariant::fromValue(threeKeys()) << true
                                 << QStringList{"b", "c", "a"};
    QTest::newRow("typed hash")
            << QVariant::fromValue(QHash<QString, int>{{"z", 1}, {"y", 2}, {"x", 3}, {"w", 4}})
            << true << QStringList{"w", "x", "y", "z"};
    // Integer keys come out as strings, ordered by number (9, 10, 100) rather than as text.
    QTest::newRow("numeric keys") << QVariant::fromValue(QHash<int, int>{{10, 1}, {9, 2}, {100, 3}})
                                  << true << QStringList{"9", "10", "100"};
    // Values that are not mappings give an empty key list.
    QTest::newRow("list") << QVariant(QVariantList{1}) << false << QStringList();
    QTest::newRow("string") << QVariant(QStringLiteral("ab")) << false << QStringList();
    QTest::newRow("nothing") << QVariant() << false << QStringList();
}

void tst_OrderedMap::mappings()
{
    QFETCH(QVariant, value);
    QFETCH(bool, mapping);
    QFETCH(QStringList, keys);

    QCOMPARE(Torvo::isMapping(value), mapping);
    QCOMPARE(Torvo::toOrderedMap(value).keys(), keys);
}

// The tests need no QCoreApplication, so none is created.
QTEST_APPLESS_MAIN(tst_OrderedMap)
#include "tst_orderedmap.moc"
