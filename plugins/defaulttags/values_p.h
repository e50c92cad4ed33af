// SPDX-License-Identifier: MIT
#ifndef TORVO_DEFAULTTAGS_VALUES_P_H
#define TORVO_DEFAULTTAGS_VALUES_P_H

#include "values.h"

#include <QtCore/qhash.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringview.h>
#include <QtCore/qvariant.h>

#include <memory>
#include <optional>

/*
 * What the standard tags make of Qt values beyond the library's own truth
 * and equality and the rules shared with the filters (values.h):
 * containment, identity, iteration, and the two records the tags put into
 * contexts (the for loop's `forloop` and the groups of regroup).
 */

namespace Torvo::DefaultTags {

// The rules for values that the filters share (values.h).
using PluginSupport::compareValues;
using PluginSupport::toFloat;
using PluginSupport::toInteger;

/// The attributes of a `forloop` record that a template can read.
enum class ForLoopField { Counter, Counter0, RevCounter, RevCounter0, First, Last, ParentLoop };

/*
 * The `forloop` record of one run of a for loop. The loop keeps counter0
 * up to date in place; everything else a template can ask for follows from
 * it and the length:
 *
 *   counter      counter0 + 1         revcounter   length - counter0
 *   counter0     0-based position     revcounter0  length - counter0 - 1
 *   first        counter0 == 0        last         counter0 == length - 1
 *   parentloop   the enclosing loop's record, or an empty hash
 *
 * memories holds what nodes inside the loop remember for the length of
 * the run, by node (ifchanged's last values), as Django keeps it in its
 * forloop dict: it is there for every template rendered inside the loop,
 * an included one as well.
 */
struct ForLoop
{
    /// The attribute's value now: a number, a boolean, or parentloop.
    [[nodiscard]] QVariant field(ForLoopField field) const;
    /// Whether the attribute's value is true, told without making it for
    /// first and last.
    [[nodiscard]] bool isTrue(ForLoopField field) const;

    qsizetype counter0 = 0;
    qsizetype length = 0;
    QVariant parentloop;
    QHash<const void *, QVariant> memories;
};

/// "forloop", the name under which a loop's body finds its record.
/// Inline, for the lookups of every pass.
[[nodiscard]] inline const QString &forLoopName()
{
    static const QString name = QStringLiteral("forloop");
    return name;
}

/// The field that the attribute name stands for; nothing for any other
/// name.
[[nodiscard]] std::optional<ForLoopField> forLoopField(QStringView name);

/// The record that value holds, read in place; null when it holds none.
[[nodiscard]] const ForLoop *forLoopOf(const QVariant &value);

/*
 * How a ForLoop travels in a QVariant. The record is shared, so the loop can
 * update it in place while the context holds it, and a copy that a tag
 * keeps beyond the loop stays valid.
 */
struct ForLoopHandle
{
    std::shared_ptr<ForLoop> loop;

    [[nodiscard]] bool operator==(const ForLoopHandle &other) const { return loop == other.loop; }
};

/// One group made by regroup: the value shared by the items, and the items.
/// A template reads it as «group.grouper» and «group.list», by index, or
/// unpacks it as a pair in «for grouper, items in groups».
struct GroupedResult
{
    QVariant grouper;
    QVariantList list;

    [[nodiscard]] bool operator==(const GroupedResult &other) const;
};

/// Registers the lookups and string forms of ForLoopHandle and
/// GroupedResult; safe to call more than once.
void registerValueTypes();

/// None in tags: a null value, and a missing one too, since Django
/// resolves the arguments of tags to None where a variable is missing.
[[nodiscard]] bool isNone(const QVariant &value);

/// Equality in tags: the library's equals(), where every None equals every
/// other None and nothing else.
[[nodiscard]] bool equalValues(const QVariant &left, const QVariant &right);

/*
 * Whether item is in container: an element of a list (by
 * equalValues()), a substring of a string, a key of a hash. Nothing when the
 * question makes no sense, as for a number in a string or anything in a
 * missing value.
 */
[[nodiscard]] std::optional<bool> containsValue(const QVariant &container, const QVariant &item);

/// Identity as far as values have one: both None (null or missing), the
/// same boolean, or the same QObject.
[[nodiscard]] bool isSameValue(const QVariant &left, const QVariant &right);

/// Whether iterationValues() sees the value as a collection (possibly an
/// empty one) rather than as a single thing.
[[nodiscard]] bool isIterable(const QVariant &value);

/*
 * The items a for loop visits: the elements of a list or of anything Qt can
 * iterate as a sequence, the characters of a string, the keys of a mapping
 * (in the order toOrderedMap() gives: a hash's sorted), the grouper and list
 * of a group. Anything
 * else gives no items.
 */
[[nodiscard]] QVariantList iterationValues(const QVariant &value);
/// As above; a list is moved out of the value instead of shared with it.
[[nodiscard]] QVariantList iterationValues(QVariant &&value);

} // namespace Torvo::DefaultTags

Q_DECLARE_METATYPE(Torvo::DefaultTags::ForLoopHandle)
Q_DECLARE_METATYPE(Torvo::DefaultTags::GroupedResult)

#endif // TORVO_DEFAULTTAGS_VALUES_P_H
