// SPDX-License-Identifier: MIT
// Filters on lists (and on strings as lists of characters).

#include "filters_p.h"
#include "values_p.h"

#include <torvo/metatype.h>
#include <torvo/orderedmap.h>
#include <torvo/util.h>

#include <QtCore/qassociativeiterable.h>
#include <QtCore/qrandom.h>

#include <algorithm>
#include <array>

namespace Torvo::DefaultFilters {

namespace {

QVariant safeResult(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::IsSafe));
}

/*
 * The sort key of one element. A number picks an element of a list (or
 * a key of a hash, when written as a string); any other argument is a
 * dotted path of attributes, each looked up as a variable's attributes
 * are. Names that start with an underscore are private and refused.
 */
std::optional<QVariant> sortKey(const QVariant &item, const QVariant &argument)
{
    const QString path = plainText(argument);
    if (isNumber(argument) || (isString(argument) && toFloat(argument))) {
        if (isString(argument) ? !isMapping(item) : !isSequence(item))
            return std::nullopt;
        const QVariant key = MetaType::lookup(item, path);
        return key.isValid() ? std::optional<QVariant>(key) : std::nullopt;
    }
    if (path.isEmpty() || path.startsWith(QLatin1Char('_')) || path.contains(QLatin1String("._")))
        return std::nullopt;
    QVariant key = item;
    for (const QString &part : path.split(QLatin1Char('.'))) {
        key = MetaType::lookup(key, part);
        if (!key.isValid())
            return std::nullopt;
    }
    return key;
}

// The list sorted stably by the keys; an empty string when a key is
// missing or two keys cannot be ordered.
QVariant sortedBy(const QVariant &input, const QVariant &argument, bool reversed)
{
    if (!isSequence(input))
        return QString();
    const QVariantList items = toList(input);
    QList<std::pair<QVariant, qsizetype>> keyed;
    keyed.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::optional<QVariant> key = sortKey(items.at(i), argument);
        if (!key)
            return QString();
        keyed.append({*key, i});
    }
    bool comparable = true;
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        const std::optional<int> result = compareValues(a.first, b.first);
        if (!result) {
            comparable = false;
            return false;
        }
        return reversed ? *result > 0 : *result < 0;
    });
    if (!comparable)
        return QString();
    QVariantList sorted;
    sorted.reserve(items.size());
    for (const auto &entry : std::as_const(keyed))
        sorted.append(items.at(entry.second));
    return sorted;
}

// The elements of a sequence, or the characters of a string.
std::optional<QVariantList> elements(const QVariant &value)
{
    if (isString(value)) {
        QVariantList list;
        for (const QString &c : characters(plainText(value)))
            list.append(c);
        return list;
    }
    if (isSequence(value))
        return toList(value);
    return std::nullopt;
}

// What Python's iteration of the value gives: elements() or the keys of a
// mapping, in the order toOrderedMap() walks them.
std::optional<QVariantList> iterated(const QVariant &value)
{
    if (!isMapping(value))
        return elements(value);
    const QStringList keys = toOrderedMap(value).keys();
    return QVariantList(keys.cbegin(), keys.cend());
}

} // namespace

QVariant dictsort(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return sortedBy(input, argument, false);
}

QVariant dictsortreversed(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    return sortedBy(input, argument, true);
}

QVariant first(const Filter &, const QVariant &input, const QVariant &, bool)
{
    const std::optional<QVariantList> list = elements(input);
    return list && !list->isEmpty() ? list->first() : QVariant(QString());
}

QVariant last(const Filter &, const QVariant &input, const QVariant &, bool)
{
    const std::optional<QVariantList> list = elements(input);
    return list && !list->isEmpty() ? list->last() : QVariant(QString());
}

QVariant random(const Filter &, const QVariant &input, const QVariant &, bool)
{
    const std::optional<QVariantList> list = elements(input);
    if (!list || list->isEmpty())
        return QString();
    return list->at(QRandomGenerator::global()->bounded(list->size()));
}

/*
 * The string forms of the elements (of a mapping, its keys) joined by the
 * argument. With
 * auto-escaping on, every element that is not safe is escaped; the
 * separator is escaped unless it is safe, whatever the switch. With
 * auto-escaping off, a list holding anything but strings is left as it is.
 */
QVariant join(const Filter &filter, const QVariant &input, const QVariant &argument,
              bool autoescape)
{
    const std::optional<QVariantList> list = iterated(input);
    if (!list)
        return input;
    const QString separator = filter.conditionalEscape(text(argument)).nested();
    QStringList parts;
    parts.reserve(list->size());
    qsizetype size = 0;
    for (const QVariant &item : *list) {
        if (autoescape)
            parts.append(filter.conditionalEscape(text(item)).nested());
        else if (isString(item))
            parts.append(plainText(item));
        else
            return input;
        // The joined size, checked as it grows: the separator repeats.
        size += parts.constLast().size() + (parts.size() > 1 ? separator.size() : 0);
        Filter::checkOutputSize(size);
    }
    return safeResult(parts.join(separator));
}

namespace {

// len(): characters of a string, elements of a list or a hash.
std::optional<qsizetype> lengthOf(const QVariant &value)
{
    if (isString(value))
        return characterCount(plainText(value));
    if (isSequence(value))
        return toList(value).size();
    if (isMapping(value))
        return value.value<QAssociativeIterable>().size();
    return std::nullopt;
}

} // namespace

QVariant length(const Filter &, const QVariant &input, const QVariant &, bool)
{
    return qlonglong(lengthOf(input).value_or(0));
}

QVariant lengthIs(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const std::optional<qsizetype> size = lengthOf(input);
    const std::optional<qlonglong> expected = toInteger(argument);
    if (!size || !expected)
        return QString();
    return *size == *expected;
}

namespace {

/*
 * Python's slice indices: negative positions count from the end, missing
 * ones default to the ends the step runs between, and out-of-range ones are
 * clamped.
 */
QList<qsizetype> sliceIndices(qsizetype size, std::optional<qlonglong> start,
                              std::optional<qlonglong> stop, qlonglong step)
{
    const qlonglong lower = step > 0 ? 0 : -1;
    const qlonglong upper = step > 0 ? size : size - 1;
    const auto clamp = [&](std::optional<qlonglong> index, qlonglong fallback) {
        if (!index)
            return fallback;
        qlonglong i = *index < 0 ? *index + size : *index;
        return std::clamp(i, lower, upper);
    };
    const qlonglong from = clamp(start, step > 0 ? lower : upper);
    const qlonglong to = clamp(stop, step > 0 ? upper : lower);
    QList<qsizetype> indices;
    for (qlonglong i = from; step > 0 ? i < to : i > to; i += step)
        indices.append(qsizetype(i));
    return indices;
}

} // namespace

/*
 * A Python slice of a list or a string: "2", ":2", "1:", "-2:", "::2".
 * An argument that is not such a slice leaves the input as it is.
 */
QVariant slice(const Filter &, const QVariant &input, const QVariant &argument, bool)
{
    const QStringList bits = plainText(argument).split(QLatin1Char(':'));
    if (bits.size() > 3)
        return input;
    std::array<std::optional<qlonglong>, 3> numbers;
    for (qsizetype i = 0; i < bits.size(); ++i) {
        if (bits.at(i).isEmpty())
            continue;
        numbers[i] = toInteger(bits.at(i));
        if (!numbers[i])
            return input;
    }
    // A single number is the end of the slice.
    if (bits.size() == 1)
        std::swap(numbers[0], numbers[1]);
    const qlonglong step = numbers[2].value_or(1);
    if (step == 0)
        return input;

    const bool isText = isString(input);
    const std::optional<QVariantList> list = elements(input);
    if (!list)
        return input;
    QVariantList result;
    for (const qsizetype i : sliceIndices(list->size(), numbers[0], numbers[1], step))
        result.append(list->at(i));
    if (!isText)
        return result;
    QString joined;
    for (const QVariant &c : std::as_const(result))
        joined += c.toString();
    return joined;
}

namespace {

struct ListItem
{
    QVariant item;
    QVariant children;
};

// Pairs each item with the list that directly follows it, if any.
QList<ListItem> walkItems(const QVariantList &list)
{
    QList<ListItem> items;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i + 1 < list.size() && isSequence(list.at(i + 1))) {
            items.append({list.at(i), list.at(i + 1)});
            ++i;
        } else {
            items.append({list.at(i), QVariant()});
        }
    }
    return items;
}

// The items of list at the given depth, written into output: one string
// for the whole tree, so that the time is linear in the output.
void writeListItems(const Filter &filter, const QVariantList &list, int tabs, bool autoescape,
                    QString &output)
{
    checkNestingDepth(QStringLiteral("List"));
    const QString indent(tabs, QLatin1Char('\t'));
    bool first = true;
    for (const ListItem &entry : walkItems(list)) {
        if (!first)
            output += QLatin1Char('\n');
        first = false;
        const SafeString item = text(entry.item);
        output += indent + QLatin1String("<li>");
        output += autoescape ? QString(filter.conditionalEscape(item).nested())
                             : QString(item.nested());
        const QVariantList children = toList(entry.children);
        if (!children.isEmpty()) {
            output += QLatin1Char('\n') + indent + QLatin1String("<ul>\n");
            writeListItems(filter, children, tabs + 1, autoescape, output);
            output += QLatin1Char('\n') + indent + QLatin1String("</ul>\n") + indent;
        }
        output += QLatin1String("</li>");
        Filter::checkOutputSize(output.size());
    }
}

} // namespace

/*
 * A nested list as <li> items without the outer <ul>: a list that follows
 * an item holds that item's children.
 *
 *   ["States", ["Kansas", ["Lawrence", "Topeka"], "Illinois"]]
 *
 * gives States with the children Kansas (with Lawrence and Topeka) and
 * Illinois. A mapping gives its keys as items. Items are escaped unless
 * safe while auto-escaping is on.
 */
QVariant unorderedList(const Filter &filter, const QVariant &input, const QVariant &,
                       bool autoescape)
{
    const std::optional<QVariantList> list = iterated(input);
    if (!list)
        return QString();
    QString output;
    writeListItems(filter, *list, 1, autoescape, output);
    return safeResult(output);
}

} // namespace Torvo::DefaultFilters
