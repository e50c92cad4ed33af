// SPDX-License-Identifier: MIT
#ifndef TORVO_ORDEREDMAP_H
#define TORVO_ORDEREDMAP_H

#include <torvo/torvo_export.h>

#include <QtCore/qshareddata.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

#include <initializer_list>
#include <iterator>
#include <utility>

namespace Torvo {

class OrderedMapPrivate;

/*
 * A mapping of strings to values that keeps its keys in the order they
 * were first inserted, as a Python dict does: what a JSON or YAML object
 * becomes when the order its author wrote matters. Templates read it as
 * they read a QVariantHash («map.key», «map.items», «for k, v in
 * map.items», the filters), and walk it in its own order, where they walk
 * a QVariantHash in the order of its keys.
 *
 * Inserting a key that is there already replaces its value and keeps its
 * place. Finding a key takes constant time on average. The class is
 * implicitly shared; Qt sees it as an associative container
 * (QAssociativeIterable) and converts it to a QVariantHash or QVariantMap.
 *
 *     Torvo::OrderedMap attrs;
 *     attrs.insert(QStringLiteral("id"), QStringLiteral("x"));
 *     attrs.insert(QStringLiteral("class"), QStringLiteral("c"));
 *     context.insert(QStringLiteral("attrs"), QVariant::fromValue(attrs));
 */
class TORVO_EXPORT OrderedMap
{
public:
    using key_type = QString;
    using mapped_type = QVariant;
    using Entry = std::pair<QString, QVariant>;

    /// Walks the entries in order; *it is the value, as in Qt's maps.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using difference_type = qsizetype;
        using value_type = QVariant;
        using pointer = const QVariant *;
        using reference = const QVariant &;

        constexpr const_iterator() = default;
        explicit constexpr const_iterator(const Entry *entry)
            : m_entry(entry)
        {
        }

        [[nodiscard]] const QString &key() const { return m_entry->first; }
        [[nodiscard]] const QVariant &value() const { return m_entry->second; }
        const QVariant &operator*() const { return m_entry->second; }
        const QVariant *operator->() const { return &m_entry->second; }
        const QVariant &operator[](qsizetype n) const { return m_entry[n].second; }

        const_iterator &operator++() { ++m_entry; return *this; }
        const_iterator operator++(int) { return const_iterator(m_entry++); }
        const_iterator &operator--() { --m_entry; return *this; }
        const_iterator operator--(int) { return const_iterator(m_entry--); }
        const_iterator &operator+=(qsizetype n) { m_entry += n; return *this; }
        const_iterator &operator-=(qsizetype n) { m_entry -= n; return *this; }
        const_iterator operator+(qsizetype n) const { return const_iterator(m_entry + n); }
        const_iterator operator-(qsizetype n) const { return const_iterator(m_entry - n); }
        qsizetype operator-(const_iterator other) const { return m_entry - other.m_entry; }

        bool operator==(const_iterator other) const { return m_entry == other.m_entry; }
        bool operator!=(const_iterator other) const { return m_entry != other.m_entry; }
        bool operator<(const_iterator other) const { return m_entry < other.m_entry; }
        bool operator>(const_iterator other) const { return m_entry > other.m_entry; }
        bool operator<=(const_iterator other) const { return m_entry <= other.m_entry; }
        bool operator>=(const_iterator other) const { return m_entry >= other.m_entry; }

    private:
        const Entry *m_entry = nullptr;
    };
    // The map is changed through insert() and remove() only.
    using iterator = const_iterator;

    OrderedMap();
    OrderedMap(std::initializer_list<Entry> entries);
    OrderedMap(const OrderedMap &other);
    OrderedMap(OrderedMap &&other) noexcept;
    OrderedMap &operator=(const OrderedMap &other);
    OrderedMap &operator=(OrderedMap &&other) noexcept;
    ~OrderedMap();
    void swap(OrderedMap &other) noexcept { d.swap(other.d); }

    /// The entries of a hash, sorted by key as a QVariantMap holds them.
    [[nodiscard]] static OrderedMap fromHash(const QVariantHash &hash);
    [[nodiscard]] static OrderedMap fromMap(const QVariantMap &map);

    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] bool isEmpty() const { return size() == 0; }

    [[nodiscard]] bool contains(const QString &key) const;
    /// The value of key, or defaultValue when there is no such key.
    [[nodiscard]] QVariant value(const QString &key,
                                 const QVariant &defaultValue = QVariant()) const;
    /// value(key), as Qt's maps have it.
    const QVariant operator[](const QString &key) const { return value(key); }
    /// The value of key where the map holds it, or null.
    [[nodiscard]] const QVariant *valueFor(const QString &key) const;
    [[nodiscard]] const_iterator find(const QString &key) const;
    [[nodiscard]] const_iterator constFind(const QString &key) const { return find(key); }

    /// Sets the value of key: in its place when the key is there, else last.
    void insert(const QString &key, const QVariant &value);
    /// Removes key; the entries after it move up. False when there was none.
    bool remove(const QString &key);
    void clear();

    /// The entry at position i, from 0 to size() - 1.
    [[nodiscard]] const QString &keyAt(qsizetype i) const;
    [[nodiscard]] const QVariant &valueAt(qsizetype i) const;

    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] QVariantList values() const;

    [[nodiscard]] const_iterator begin() const;
    [[nodiscard]] const_iterator end() const;
    [[nodiscard]] const_iterator cbegin() const { return begin(); }
    [[nodiscard]] const_iterator cend() const { return end(); }
    [[nodiscard]] const_iterator constBegin() const { return begin(); }
    [[nodiscard]] const_iterator constEnd() const { return end(); }

    [[nodiscard]] QVariantHash toHash() const;
    [[nodiscard]] QVariantMap toMap() const;

    /// Equal when both hold the same keys with equal values, in any order
    /// (as Python's dicts compare).
    [[nodiscard]] bool operator==(const OrderedMap &other) const;
    [[nodiscard]] bool operator!=(const OrderedMap &other) const { return !(*this == other); }

private:
    QSharedDataPointer<OrderedMapPrivate> d;
};

/// Whether the value is a mapping: a QVariantHash, a QVariantMap, an
/// OrderedMap, or another associative container that Qt can iterate.
[[nodiscard]] TORVO_EXPORT bool isMapping(const QVariant &value);

/*
 * The entries of a mapping in the order templates walk it: an OrderedMap's
 * own order; for every other mapping the order of its keys, as a
 * QVariantMap keeps them. A QVariantHash, whose order Qt draws anew in
 * every process, thus gives the same output on every run. Keys that are
 * not strings become their text. Empty for a value that is no mapping.
 * Tag and filter libraries walk mappings through this, so that all of
 * them agree on the order.
 */
[[nodiscard]] TORVO_EXPORT OrderedMap toOrderedMap(const QVariant &value);

} // namespace Torvo

Q_DECLARE_SHARED(Torvo::OrderedMap)
Q_DECLARE_METATYPE(Torvo::OrderedMap)

#endif // TORVO_ORDEREDMAP_H
