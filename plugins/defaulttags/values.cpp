// SPDX-License-Identifier: MIT
#include "values_p.h"

#include "text.h"

#include <torvo/metatype.h>
#include <torvo/safestring.h>
#include <torvo/util.h>

#include <QtCore/qobject.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Torvo::DefaultTags {

using PluginSupport::isMapping;
using PluginSupport::isNull;
using PluginSupport::isSequence;
using PluginSupport::isString;
using PluginSupport::plainText;
using PluginSupport::toList;

namespace {

// Copies string keys into a variant list, keeping their order, so that a loop over a mapping
// visits its keys as items.
QVariantList keysOf(const QStringList &keys)
{
    QVariantList list;
    list.reserve(keys.size());
    for (const QString &key : keys)
        list.append(key);
    return list;
}

// Characters by code point, so that a surrogate pair stays one item.
QVariantList charactersOf(const QString &text)
{
    QVariantList list;
    const QStringList characters = PluginSupport::characters(text);
    list.reserve(characters.size());
    for (const QString &c : characters)
        list.append(c);
    return list;
}

bool isQObject(const QVariant &value)
{
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// The printed form of a for loop's record, as Django prints its dict.
QString describe(const ForLoopHandle &handle);

// A nested loop's parentloop is another loop handle and is printed recursively. An empty hash
// prints as "{}" to match Django's empty dict. Any other value prints as its plain text.
QString describeParent(const QVariant &parent)
{
    if (parent.typeId() == qMetaTypeId<ForLoopHandle>())
        return describe(parent.value<ForLoopHandle>());
    if (parent.typeId() == QMetaType::QVariantHash && parent.toHash().isEmpty())
        return QStringLiteral("{}");
    return plainText(parent);
}

// A handle without a loop prints as an empty string. For example, with length 3 and counter0 1
// this gives counter 2, revcounter 2, revcounter0 1, first False and last False.
QString describe(const ForLoopHandle &handle)
{
    if (!handle.loop)
        return {};
    const ForLoop &l = *handle.loop;
    const auto boolean
            = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // The last arg() call takes two strings, so it fills %6 and %7 together.
    return QStringLiteral("{'parentloop': %1, 'counter0': %2, 'counter': %3, 'revcounter': %4, "
                          "'revcounter0': %5, 'first': %6, 'last': %7}")
            .arg(describeParent(l.parentloop))
            .arg(l.counter0)
            .arg(l.counter0 + 1)
            .arg(l.length - l.counter0)
            .arg(l.length - l.counter0 - 1)
            .arg(boolean(l.counter0 == 0), boolean(l.counter0 == l.length - 1));
}

QString describeGroup(const GroupedResult &group)
{
    // The grouper prints as plain text and the list in the library's string form.
    return QStringLiteral("GroupedResult(grouper=%1, list=%2)")
            .arg(plainText(group.grouper), toString(group.list).nested());
}

// A value that holds no loop, or an attribute name that forLoopField() does not know, gives an
// invalid QVariant, so the lookup finds nothing.
QVariant forLoopLookup(const QVariant &object, const QString &property)
{
    const ForLoop *loop = forLoopOf(object);
    if (!loop)
        return {};
    const std::optional<ForLoopField> field = forLoopField(property);
    return field ? loop->field(*field) : QVariant();
}

// Both fields can be read by name or by index "0" and "1", the same order in which
// iterationValues() unpacks a group. Any other property gives an invalid QVariant.
QVariant groupLookup(const QVariant &object, const QString &property)
{
    const auto group = object.value<GroupedResult>();
    if (property == QLatin1String("grouper") || property == QLatin1String("0"))
        return group.grouper;
    if (property == QLatin1String("list") || property == QLatin1String("1"))
        return group.list;
    return {};
}

} // namespace

// Every number is derived from counter0 and length and returned as qlonglong. For example, with
// length 4 and counter0 3: counter is 4, revcounter is 1 and revcounter0 is 0. The final return is
// reached only for a value outside the enum.
QVariant ForLoop::field(ForLoopField field) const
{
    switch (field) {
    case ForLoopField::Counter:
        return qlonglong(counter0 + 1);
    case ForLoopField::Counter0:
        return qlonglong(counter0);
    case ForLoopField::RevCounter:
        return qlonglong(length - counter0);
    case ForLoopField::RevCounter0:
        return qlonglong(length - counter0 - 1);
    case ForLoopField::First:
    case ForLoopField::Last:
        return isTrue(field);
    case ForLoopField::ParentLoop:
        return parentloop;
    }
    return {};
}

// first and last are computed directly, without building a QVariant. Any other field is built and
// then tested with variantIsTrue, so revcounter0 on the last pass (0) is false.
bool ForLoop::isTrue(ForLoopField field) const
{
    switch (field) {
    case ForLoopField::First:
        return counter0 == 0;
    case ForLoopField::Last:
        return counter0 == length - 1;
    default:
        return variantIsTrue(this->field(field));
    }
}

// Matching is exact and case-sensitive, so "Counter" or "counter " gives nullopt.
std::optional<ForLoopField> forLoopField(QStringView name)
{
    static constexpr std::pair<QStringView, ForLoopField> fields[] = {
            {u"counter", ForLoopField::Counter},         {u"counter0", ForLoopField::Counter0},
            {u"revcounter", ForLoopField::RevCounter},   {u"revcounter0", ForLoopField::RevCounter0},
            {u"first", ForLoopField::First},             {u"last", ForLoopField::Last},
            {u"parentloop", ForLoopField::ParentLoop}};
    // Sizes first, as most names differ in length; the names are short, so
    // comparing them here costs less than a call.
    for (const auto &[word, field] : fields) {
        if (word.size() == name.size()
            && std::equal(word.begin(), word.end(), name.begin()))
            return field;
    }
    return std::nullopt;
}

const ForLoop *forLoopOf(const QVariant &value)
{
    // Read in place: a copy of the handle would count a reference.
    if (value.metaType() != QMetaType::fromType<ForLoopHandle>())
        return nullptr;
    // The pointer is valid only while value still holds this handle. It does not keep the record
    // alive by itself.
    return static_cast<const ForLoopHandle *>(value.constData())->loop.get();
}

// Groupers are compared with equalValues(), so two None groupers are equal. The lists are compared
// with the library's equals().
bool GroupedResult::operator==(const GroupedResult &other) const
{
    return equalValues(grouper, other.grouper) && equals(list, other.list);
}

// std::call_once runs the registration a single time, even when several threads call this at once.
void registerValueTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerLookUpOperatorFor<ForLoopHandle>(forLoopLookup);
        registerLookUpOperatorFor<GroupedResult>(groupLookup);
        // A string form makes both records true in conditions and printable.
        QMetaType::registerConverter<ForLoopHandle, QString>(describe);
        QMetaType::registerConverter<GroupedResult, QString>(describeGroup);
    });
}

// None is checked first, so a missing container gives nullopt rather than false. Strings come
// next: "ab" in "cab" gives true, while 5 in "cab" gives nullopt.
std::optional<bool> containsValue(const QVariant &container, const QVariant &item)
{
    if (isNone(container))
        return std::nullopt;
    if (isString(container)) {
        if (!isString(item))
            return std::nullopt;
        return plainText(container).contains(plainText(item));
    }
    // Keys of hashes are strings: nothing else is ever one of them.
    if (container.typeId() == QMetaType::QVariantHash)
        return isString(item) && container.toHash().contains(plainText(item));
    if (container.typeId() == QMetaType::QVariantMap)
        return isString(item) && container.toMap().contains(plainText(item));
    // A group counts as containing its grouper and its list, the two items iterationValues() gives
    // it.
    if (isSequence(container) || container.typeId() == qMetaTypeId<GroupedResult>()) {
        const QVariantList elements = iterationValues(container);
        return std::any_of(elements.cbegin(), elements.cend(), [&item](const QVariant &element) {
            return equalValues(item, element);
        });
    }
    if (isMapping(container))
        return isString(item) && toOrderedMap(container).contains(plainText(item));
    return std::nullopt;
}

bool isNone(const QVariant &value)
{
    // A value counts as None when it is invalid (missing) or when the library considers it null.
    return !value.isValid() || isNull(value);
}

// For example, a missing value and a null value are equal, but null and 0 are not.
bool equalValues(const QVariant &left, const QVariant &right)
{
    if (isNone(left) || isNone(right))
        return isNone(left) && isNone(right);
    return equals(left, right);
}

// Two equal numbers or strings give false. Only None, booleans and QObject pointers have identity
// here.
bool isSameValue(const QVariant &left, const QVariant &right)
{
    if (isNone(left) || isNone(right))
        return isNone(left) && isNone(right);
    if (left.typeId() == QMetaType::Bool && right.typeId() == QMetaType::Bool)
        return left.toBool() == right.toBool();
    if (isQObject(left) && isQObject(right))
        return left.value<QObject *>() == right.value<QObject *>();
    return false;
}

bool isIterable(const QVariant &value)
{
    return isString(value) || isSequence(value) || isMapping(value)
            || value.typeId() == qMetaTypeId<GroupedResult>();
}

// The list's storage is taken over, leaving value holding a moved-from list. Any other type falls
// back to the const overload.
QVariantList iterationValues(QVariant &&value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return std::move(*static_cast<QVariantList *>(value.data()));
    return iterationValues(std::as_const(value));
}

// Lists are read in place first. Strings are checked before the general sequence and mapping cases
// so that they give characters. A QVariantMap yields its keys in the map's order. A scalar such as
// a number yields an empty list, so a loop over it runs zero times.
QVariantList iterationValues(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::QVariantList)
        return *static_cast<const QVariantList *>(value.constData());
    if (isString(value))
        return charactersOf(plainText(value));
    if (type == QMetaType::QVariantMap)
        return keysOf(static_cast<const QVariantMap *>(value.constData())->keys());
    if (type == qMetaTypeId<GroupedResult>()) {
        const auto *group = static_cast<const GroupedResult *>(value.constData());
        return {group->grouper, group->list};
    }
    if (isSequence(value))
        return toList(value);
    if (isMapping(value))
        return keysOf(toOrderedMap(value).keys());
    return {};
}

} // namespace Torvo::DefaultTags
