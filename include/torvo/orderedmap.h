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

/**
 * A mapping of strings to values that keeps its keys in the order they were
 * first inserted, as a Python dict does.
 *
 * It is what a JSON or YAML object becomes when the order its author wrote
 * matters. Templates read it as they read a QVariantHash (\c map.key,
 * \c map.items, <tt>{% for k, v in map.items %}</tt>, the filters), and walk
 * it in its own order, where they walk a QVariantHash in the order of its
 * keys.
 *
 * \code
 * Torvo::OrderedMap attrs;
 * attrs.insert(QStringLiteral("id"), QStringLiteral("x"));
 * attrs.insert(QStringLiteral("class"), QStringLiteral("c"));
 * context.insert(QStringLiteral("attrs"), QVariant::fromValue(attrs));
 * // {% for name, value in attrs.items %} gives id, then class
 * \endcode
 *
 * Inserting a key that is there already replaces its value and keeps its
 * place. Finding a key takes constant time on average. The map is changed
 * through insert(), remove() and clear() only; its iterators are read-only.
 *
 * The class is implicitly shared: copies are cheap, and the same threading
 * rules as for Qt's containers apply (const access from several threads is
 * safe; a change needs the only access). Qt sees it as an associative
 * container (QAssociativeIterable) and converts it to a QVariantHash or a
 * QVariantMap.
 */
class TORVO_EXPORT OrderedMap
{
public:
    using key_type = QString;    ///< The type of the keys, as in Qt's and the standard maps.
    using mapped_type = QVariant; ///< The type of the values.
    using Entry = std::pair<QString, QVariant>; ///< A key and its value.

    /**
     * Walks the entries in order: a random-access iterator over the
     * entries whose \c *it is the value, as in Qt's maps.
     *
     * An iterator stays valid until the map (or the copy it shares its
     * entries with) is changed or destroyed.
     */
    class const_iterator
    {
    public:
        /// \name Standard iterator types
        //@{
        using iterator_category = std::random_access_iterator_tag; ///< Random access.
        using difference_type = qsizetype;  ///< The distance between two iterators.
        using value_type = QVariant;        ///< What the iterator shows: the value of an entry.
        using pointer = const QVariant *;   ///< A pointer to a value.
        using reference = const QVariant &; ///< A reference to a value.
        //@}

        /// An iterator that points nowhere; only for assigning to.
        constexpr const_iterator() = default;
        /// An iterator at \p entry; used by OrderedMap.
        explicit constexpr const_iterator(const Entry *entry)
            : m_entry(entry)
        {
        }

        /// The key of the entry.
        [[nodiscard]] const QString &key() const { return m_entry->first; }
        /// The value of the entry.
        [[nodiscard]] const QVariant &value() const { return m_entry->second; }
        /// The value of the entry.
        const QVariant &operator*() const { return m_entry->second; }
        /// The value of the entry, to reach its members.
        const QVariant *operator->() const { return &m_entry->second; }
        /// The value of the entry \p n places further on.
        const QVariant &operator[](qsizetype n) const { return m_entry[n].second; }

        /**
         * \name Moving
         * As for a pointer into an array: moving is not checked against the
         * ends of the map.
         */
        //@{
        /// Moves to the next entry.
        const_iterator &operator++() { ++m_entry; return *this; }
        /// Moves to the next entry and returns the iterator as it was.
        const_iterator operator++(int) { return const_iterator(m_entry++); }
        /// Moves to the previous entry.
        const_iterator &operator--() { --m_entry; return *this; }
        /// Moves to the previous entry and returns the iterator as it was.
        const_iterator operator--(int) { return const_iterator(m_entry--); }
        /// Moves \p n entries on.
        const_iterator &operator+=(qsizetype n) { m_entry += n; return *this; }
        /// Moves \p n entries back.
        const_iterator &operator-=(qsizetype n) { m_entry -= n; return *this; }
        /// The iterator \p n entries on.
        const_iterator operator+(qsizetype n) const { return const_iterator(m_entry + n); }
        /// The iterator \p n entries back.
        const_iterator operator-(qsizetype n) const { return const_iterator(m_entry - n); }
        /// The number of entries from \p other to this iterator.
        qsizetype operator-(const_iterator other) const { return m_entry - other.m_entry; }
        //@}

        /**
         * \name Comparison
         */
        //@{
        /// Compares the positions of two iterators into the same map.
        bool operator==(const_iterator other) const { return m_entry == other.m_entry; }
        bool operator!=(const_iterator other) const { return m_entry != other.m_entry; }
        bool operator<(const_iterator other) const { return m_entry < other.m_entry; }
        bool operator>(const_iterator other) const { return m_entry > other.m_entry; }
        bool operator<=(const_iterator other) const { return m_entry <= other.m_entry; }
        bool operator>=(const_iterator other) const { return m_entry >= other.m_entry; }
        //@}

    private:
        const Entry *m_entry = nullptr;
    };
    /// The same as const_iterator: the map is changed through insert(),
    /// remove() and clear() only.
    using iterator = const_iterator;

    /// An empty map.
    OrderedMap();
    /// A map of \p entries, inserted in their order (a later duplicate key
    /// replaces the value of the earlier one and keeps its place).
    OrderedMap(std::initializer_list<Entry> entries);
    /// A copy that shares the entries until either map changes.
    OrderedMap(const OrderedMap &other);
    /// Takes over the entries of \p other.
    OrderedMap(OrderedMap &&other) noexcept;
    /// Makes this map a copy of \p other, sharing its entries until either map changes.
    OrderedMap &operator=(const OrderedMap &other);
    /// Takes over the entries of \p other.
    OrderedMap &operator=(OrderedMap &&other) noexcept;
    ~OrderedMap();
    /// Swaps the entries of the two maps; never fails.
    void swap(OrderedMap &other) noexcept { d.swap(other.d); }

    /// The entries of a hash, sorted by key as a QVariantMap holds them,
    /// so that the order does not depend on the hash's seed.
    [[nodiscard]] static OrderedMap fromHash(const QVariantHash &hash);
    /// The entries of a map, in the map's order (sorted by key).
    [[nodiscard]] static OrderedMap fromMap(const QVariantMap &map);

    /// The number of entries.
    [[nodiscard]] qsizetype size() const;
    /// True when the map has no entries.
    [[nodiscard]] bool isEmpty() const { return size() == 0; }

    /// Whether the map holds \p key.
    [[nodiscard]] bool contains(const QString &key) const;
    /// The value of \p key, or \p defaultValue when there is no such key.
    [[nodiscard]] QVariant value(const QString &key,
                                 const QVariant &defaultValue = QVariant()) const;
    /// value(key), as Qt's maps have it: an invalid QVariant for a missing key.
    const QVariant operator[](const QString &key) const { return value(key); }
    /// The value of \p key where the map holds it, or null when there is no
    /// such key; valid until the map changes. Saves a copy of the value.
    [[nodiscard]] const QVariant *valueFor(const QString &key) const;
    /// The iterator at \p key, or end() when there is no such key.
    [[nodiscard]] const_iterator find(const QString &key) const;
    /// The same as find().
    [[nodiscard]] const_iterator constFind(const QString &key) const { return find(key); }

    /// Sets the value of \p key: in its place when the key is there, else last.
    void insert(const QString &key, const QVariant &value);
    /// Removes \p key; the entries after it move up. False when there was none.
    bool remove(const QString &key);
    /// Removes every entry.
    void clear();

    /// The key of the entry at position \p i, which must be from 0 to size() - 1.
    [[nodiscard]] const QString &keyAt(qsizetype i) const;
    /// The value of the entry at position \p i, which must be from 0 to size() - 1.
    [[nodiscard]] const QVariant &valueAt(qsizetype i) const;

    /// The keys, in order.
    [[nodiscard]] QStringList keys() const;
    /// The values, in the order of their keys.
    [[nodiscard]] QVariantList values() const;

    /**
     * \name Iterators
     * The entries from the first inserted to the last; the iterators are
     * valid until the map changes.
     */
    //@{
    /// The iterator at the first entry.
    [[nodiscard]] const_iterator begin() const;
    /// The iterator just past the last entry.
    [[nodiscard]] const_iterator end() const;
    /// The same as begin().
    [[nodiscard]] const_iterator cbegin() const { return begin(); }
    /// The same as end().
    [[nodiscard]] const_iterator cend() const { return end(); }
    /// The same as begin().
    [[nodiscard]] const_iterator constBegin() const { return begin(); }
    /// The same as end().
    [[nodiscard]] const_iterator constEnd() const { return end(); }
    //@}

    /// The entries as a QVariantHash (whose order is Qt's own).
    [[nodiscard]] QVariantHash toHash() const;
    /// The entries as a QVariantMap, sorted by key.
    [[nodiscard]] QVariantMap toMap() const;

    /// Equal when both hold the same keys with equal values, in any order
    /// (as Python's dicts compare).
    [[nodiscard]] bool operator==(const OrderedMap &other) const;
    /// The opposite of operator==().
    [[nodiscard]] bool operator!=(const OrderedMap &other) const { return !(*this == other); }

private:
    QSharedDataPointer<OrderedMapPrivate> d;
};

/// Whether the value is a mapping: a QVariantHash, a QVariantMap, an
/// OrderedMap, or another associative container that Qt can iterate.
[[nodiscard]] TORVO_EXPORT bool isMapping(const QVariant &value);

/**
 * The entries of a mapping in the order templates walk it.
 *
 * That is an OrderedMap's own order, and for every other mapping the order
 * of its keys, as a QVariantMap keeps them. A QVariantHash, whose order Qt
 * draws anew in every process, thus gives the same output on every run.
 * Keys that are not strings become their text. Empty for a value that is
 * no mapping (see isMapping()).
 *
 * Tag and filter libraries walk mappings through this, so that all of them
 * agree on the order.
 */
[[nodiscard]] TORVO_EXPORT OrderedMap toOrderedMap(const QVariant &value);

} // namespace Torvo

Q_DECLARE_SHARED(Torvo::OrderedMap)
Q_DECLARE_METATYPE(Torvo::OrderedMap)

#endif // TORVO_ORDEREDMAP_H
