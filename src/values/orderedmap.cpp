// SPDX-License-Identifier: MIT
#include <torvo/orderedmap.h>

#include "values/varianttype_p.h"

#include <QtCore/qassociativeiterable.h>
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>

#include <algorithm>

namespace Torvo {

/*
 * The entries in order, and from indexedSize entries on an index from
 * key to position. Below that a scan of the keys is as quick as hashing
 * the key, and most mappings (a widget's attributes, a record) are small.
 */
class OrderedMapPrivate : public QSharedData
{
public:
    // For example, a map scans its keys up to 8 entries, and appending the 9th builds the index.
    static constexpr qsizetype indexedSize = 9;

    [[nodiscard]] qsizetype indexOf(const QString &key) const
    {
        // An empty index means the map holds fewer than indexedSize entries, because
        // rebuildIndex() drops the index below that size.
        if (!index.isEmpty())
            return index.value(key, -1);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).first == key)
                return i;
        }
        return -1;
    }

    void append(const QString &key, const QVariant &value)
    {
        // Callers append only absent keys (insert() looks first), so each key stays at one
        // position.
        entries.append({key, value});
        // An existing index gains just the new position; otherwise, reaching the threshold indexes
        // every entry at once.
        if (!index.isEmpty())
            index.insert(key, entries.size() - 1);
        else if (entries.size() >= indexedSize)
            rebuildIndex();
    }

    void rebuildIndex()
    {
        index.clear();
        // After a removal brings the map from 9 entries down to 8, the index stays cleared and
        // lookups scan again.
        if (entries.size() < indexedSize)
            return;
        index.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            index.insert(entries.at(i).first, i);
    }

    QList<OrderedMap::Entry> entries;
    QHash<QString, qsizetype> index;
};

namespace {

/*
 * What Qt needs to treat the type as a mapping: generic code iterates it
 * as an associative container, and QVariant::toHash() and toMap() work.
 * Done once, when the first map is made.
 */
bool registerWithQt()
{
    // These converters let a QVariant holding a map be iterated by generic code and converted with
    // toHash() or toMap().
    QMetaType::registerConverter<OrderedMap, QAssociativeIterable>(
            [](const OrderedMap &map) { return QAssociativeIterable(&map); });
    QMetaType::registerConverter<OrderedMap, QVariantHash>(&OrderedMap::toHash);
    QMetaType::registerConverter<OrderedMap, QVariantMap>(&OrderedMap::toMap);
    return true;
}

void ensureRegistered()
{
    // A function-local static is initialised once, even when threads make their first maps at the
    // same time.
    [[maybe_unused]] static const bool registered = registerWithQt();
}

// The entries of a Qt map or hash, in its order, not yet indexed.
template <typename Container>
OrderedMapPrivate *entriesOf(const Container &container)
{
    auto *d = new OrderedMapPrivate;
    d->entries.reserve(container.size());
    for (auto it = container.cbegin(); it != container.cend(); ++it)
        d->entries.append({it.key(), it.value()});
    return d;
}

// The entries of any other associative container, by key: keys that Qt can
// order (numbers, strings, dates) as Qt orders them, others by their text.
OrderedMap sortedEntries(const QAssociativeIterable &iterable)
{
    // Keys stay QVariants until sorted, so numbers order numerically: 2 comes before 10, whereas
    // their text would put "10" first.
    QList<std::pair<QVariant, QVariant>> entries;
    entries.reserve(iterable.size());
    for (auto it = iterable.begin(); it != iterable.end(); ++it)
        entries.append({it.key(), it.value()});
    // Keys that compare equal keep their iteration order. Keys whose text is the same collapse in
    // insert(): the later value replaces the earlier one at its position.
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        const QPartialOrdering order = QVariant::compare(a.first, b.first);
        if (order == QPartialOrdering::Unordered)
            return a.first.toString() < b.first.toString();
        return order == QPartialOrdering::Less;
    });
    OrderedMap map;
    for (const auto &[key, value] : std::as_const(entries))
        map.insert(key.toString(), value);
    return map;
}

// A null map's begin() points here, so begin() equals end() without a private part.
const QList<OrderedMap::Entry> &noEntries()
{
    static const QList<OrderedMap::Entry> empty;
    return empty;
}

} // namespace

int orderedMapTypeId()
{
    static const int id = qMetaTypeId<OrderedMap>();
    return id;
}

// This is one integer comparison for values of other types. The pointer refers into the map's own
// entries.
const QVariant *findOrderedMapKey(int id, const QVariant &object, const QString &key)
{
    if (id != orderedMapTypeId())
        return nullptr;
    return static_cast<const OrderedMap *>(object.constData())->valueFor(key);
}

OrderedMap::OrderedMap()
{
    // Every way of making a map passes through here, so the converters exist before any map is
    // converted.
    ensureRegistered();
}

OrderedMap::OrderedMap(std::initializer_list<Entry> entries)
    : OrderedMap()
{
    // A key repeated in the list keeps its first position and its last value.
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

OrderedMap::OrderedMap(const OrderedMap &other) = default;
OrderedMap::OrderedMap(OrderedMap &&other) noexcept = default;
OrderedMap &OrderedMap::operator=(const OrderedMap &other) = default;
OrderedMap &OrderedMap::operator=(OrderedMap &&other) noexcept = default;
OrderedMap::~OrderedMap() = default;

OrderedMap OrderedMap::fromHash(const QVariantHash &hash)
{
    OrderedMap map;
    // An empty hash gives a map with no private part, like a default one.
    if (hash.isEmpty())
        return map;
    map.d = entriesOf(hash);
    // A hash has no order of its own, so entries are sorted by key, giving the same order on every
    // call. Hash keys are unique, so the sort meets no ties.
    std::sort(map.d->entries.begin(), map.d->entries.end(),
              [](const Entry &a, const Entry &b) { return a.first < b.first; });
    // The index is built only after sorting, because sorting moves the positions.
    map.d->rebuildIndex();
    return map;
}

OrderedMap OrderedMap::fromMap(const QVariantMap &map)
{
    OrderedMap ordered;
    if (map.isEmpty())
        return ordered;
    // A QVariantMap is already ordered by key, and that order is kept.
    ordered.d = entriesOf(map);
    ordered.d->rebuildIndex();
    return ordered;
}

qsizetype OrderedMap::size() const
{
    return d ? d->entries.size() : 0;
}

bool OrderedMap::contains(const QString &key) const
{
    return valueFor(key) != nullptr;
}

QVariant OrderedMap::value(const QString &key, const QVariant &defaultValue) const
{
    const QVariant *found = valueFor(key);
    return found ? *found : defaultValue;
}

const QVariant *OrderedMap::valueFor(const QString &key) const
{
    if (!d)
        return nullptr;
    const qsizetype i = d->indexOf(key);
    return i < 0 ? nullptr : &d->entries.at(i).second;
}

OrderedMap::const_iterator OrderedMap::find(const QString &key) const
{
    if (!d)
        return end();
    const qsizetype i = d->indexOf(key);
    return i < 0 ? end() : begin() + i;
}

void OrderedMap::insert(const QString &key, const QVariant &value)
{
    if (!d)
        d = new OrderedMapPrivate;
    // An existing key has its value replaced in place and keeps its position; a new key goes last.
    const qsizetype i = std::as_const(*d).indexOf(key);
    if (i >= 0)
        d->entries[i].second = value;
    else
        d->append(key, value);
}

bool OrderedMap::remove(const QString &key)
{
    if (!d)
        return false;
    const qsizetype i = std::as_const(*d).indexOf(key);
    if (i < 0)
        return false;
    d->entries.removeAt(i);
    // Removal shifts every later position, so the whole index is rebuilt, or dropped below
    // indexedSize entries.
    d->rebuildIndex();
    return true;
}

void OrderedMap::clear()
{
    d.reset();
}

const QString &OrderedMap::keyAt(qsizetype i) const
{
    // i must lie in [0, size()), which also requires a non-empty map.
    return d->entries.at(i).first;
}

const QVariant &OrderedMap::valueAt(qsizetype i) const
{
    return d->entries.at(i).second;
}

QStringList OrderedMap::keys() const
{
    QStringList keys;
    keys.reserve(size());
    for (auto it = begin(); it != end(); ++it)
        keys.append(it.key());
    return keys;
}

QVariantList OrderedMap::values() const
{
    QVariantList values;
    values.reserve(size());
    for (auto it = begin(); it != end(); ++it)
        values.append(it.value());
    return values;
}

OrderedMap::const_iterator OrderedMap::begin() const
{
    return const_iterator((d ? d->entries : noEntries()).constData());
}

OrderedMap::const_iterator OrderedMap::end() const
{
    return begin() + size();
}

QVariantHash OrderedMap::toHash() const
{
    QVariantHash hash;
    hash.reserve(size());
    for (auto it = begin(); it != end(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

// A QVariantMap orders by key, so the map's own order is lost here, as it is in toHash().
QVariantMap OrderedMap::toMap() const
{
    QVariantMap map;
    for (auto it = begin(); it != end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

bool OrderedMap::operator==(const OrderedMap &other) const
{
    // Keys are unique, so equal sizes plus every key found means equal key sets. Order is ignored:
    // {a:1, b:2} equals {b:2, a:1}.
    if (size() != other.size())
        return false;
    for (auto it = begin(); it != end(); ++it) {
        const QVariant *value = other.valueFor(it.key());
        if (!value || *value != it.value())
            return false;
    }
    return true;
}

bool isMapping(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantHash:
    case QMetaType::QVariantMap:
        return true;
    case QMetaType::UnknownType:
        return false;
    default:
        // Any type Qt can turn into an associative iterable counts as a mapping, including types
        // with converters registered as in registerWithQt().
        return value.typeId() == orderedMapTypeId()
                || QMetaType::canConvert(value.metaType(),
                                         QMetaType::fromType<QAssociativeIterable>());
    }
}

OrderedMap toOrderedMap(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantHash:
        return OrderedMap::fromHash(*static_cast<const QVariantHash *>(value.constData()));
    case QMetaType::QVariantMap:
        return OrderedMap::fromMap(*static_cast<const QVariantMap *>(value.constData()));
    default:
        break;
    }
    if (value.typeId() == orderedMapTypeId())
        return *static_cast<const OrderedMap *>(value.constData());
    // A value that is not a mapping yields an empty map.
    if (!isMapping(value))
        return {};
    // Any other associative container is ordered by its keys (see sortedEntries()).
    return sortedEntries(value.value<QAssociativeIterable>());
}

} // namespace Torvo
