// SPDX-License-Identifier: MIT
#include "values_p.h"

#include "text.h"

#include <torvo/metatype.h>
#include <torvo/safestring.h>
#include <torvo/util.h>

#include <QtCore/qassociativeiterable.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qlocale.h>
#include <QtCore/qobject.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Torvo::DefaultTags {

namespace {

bool isText(const QVariant &value)
{
    return isSafeString(value);
}

QString textOf(const QVariant &value)
{
    return getSafeString(value).nested();
}

enum class NumberKind { NotANumber, Signed, Unsigned, Floating };

// Booleans count as the numbers 0 and 1, as they do in Django.
NumberKind numberKind(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return NumberKind::Signed;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return NumberKind::Unsigned;
    case QMetaType::Float:
    case QMetaType::Double:
        return NumberKind::Floating;
    default:
        return NumberKind::NotANumber;
    }
}

template<typename T>
int order(const T &left, const T &right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

std::optional<int> compareNumbers(const QVariant &left, NumberKind leftKind, const QVariant &right,
                                  NumberKind rightKind)
{
    if (leftKind == NumberKind::Floating || rightKind == NumberKind::Floating) {
        const double l = left.toDouble();
        const double r = right.toDouble();
        if (std::isnan(l) || std::isnan(r))
            return std::nullopt;
        return order(l, r);
    }
    if (leftKind == rightKind) {
        if (leftKind == NumberKind::Signed)
            return order(left.toLongLong(), right.toLongLong());
        return order(left.toULongLong(), right.toULongLong());
    }
    // One signed, one unsigned: a negative number is below every unsigned one.
    if (leftKind == NumberKind::Signed) {
        const qlonglong l = left.toLongLong();
        return l < 0 ? -1 : order(static_cast<qulonglong>(l), right.toULongLong());
    }
    const qlonglong r = right.toLongLong();
    return r < 0 ? 1 : order(left.toULongLong(), static_cast<qulonglong>(r));
}

// Lists compare as Python's do: at the first pair of unequal elements, or
// by length when one is a prefix of the other.
std::optional<int> compareLists(const QVariantList &left, const QVariantList &right)
{
    checkNestingDepth(QStringLiteral("List"));
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (!equals(left.at(i), right.at(i)))
            return compareValues(left.at(i), right.at(i));
    }
    return order(left.size(), right.size());
}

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

QString describeParent(const QVariant &parent)
{
    if (parent.typeId() == qMetaTypeId<ForLoopHandle>())
        return describe(parent.value<ForLoopHandle>());
    if (parent.typeId() == QMetaType::QVariantHash && parent.toHash().isEmpty())
        return QStringLiteral("{}");
    return textOf(parent);
}

QString describe(const ForLoopHandle &handle)
{
    if (!handle.loop)
        return {};
    const ForLoop &l = *handle.loop;
    const auto boolean
            = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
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
    return QStringLiteral("GroupedResult(grouper=%1, list=%2)")
            .arg(textOf(group.grouper), toString(group.list).nested());
}

QVariant forLoopLookup(const QVariant &object, const QString &property)
{
    // Read in place: a copy of the handle would count a reference.
    if (object.metaType() != QMetaType::fromType<ForLoopHandle>())
        return {};
    const ForLoop *loop = static_cast<const ForLoopHandle *>(object.constData())->loop.get();
    if (!loop)
        return {};
    const ForLoop &l = *loop;
    if (property == QLatin1String("counter"))
        return static_cast<int>(l.counter0 + 1);
    if (property == QLatin1String("counter0"))
        return static_cast<int>(l.counter0);
    if (property == QLatin1String("revcounter"))
        return static_cast<int>(l.length - l.counter0);
    if (property == QLatin1String("revcounter0"))
        return static_cast<int>(l.length - l.counter0 - 1);
    if (property == QLatin1String("first"))
        return l.counter0 == 0;
    if (property == QLatin1String("last"))
        return l.counter0 == l.length - 1;
    if (property == QLatin1String("parentloop"))
        return l.parentloop;
    return {};
}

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

bool GroupedResult::operator==(const GroupedResult &other) const
{
    return equals(grouper, other.grouper) && equals(list, other.list);
}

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

std::optional<int> compareValues(const QVariant &left, const QVariant &right)
{
    const NumberKind leftKind = numberKind(left);
    const NumberKind rightKind = numberKind(right);
    if (leftKind != NumberKind::NotANumber && rightKind != NumberKind::NotANumber)
        return compareNumbers(left, leftKind, right, rightKind);
    if (isText(left) && isText(right))
        return order(textOf(left).compare(textOf(right)), 0);
    if (left.typeId() != right.typeId())
        return std::nullopt;
    switch (left.typeId()) {
    case QMetaType::QDate:
        return order(left.toDate(), right.toDate());
    case QMetaType::QTime:
        return order(left.toTime(), right.toTime());
    case QMetaType::QDateTime:
        return order(left.toDateTime(), right.toDateTime());
    case QMetaType::QVariantList:
        return compareLists(left.toList(), right.toList());
    default:
        return std::nullopt;
    }
}

std::optional<bool> containsValue(const QVariant &container, const QVariant &item)
{
    if (!container.isValid())
        return std::nullopt;
    if (isText(container)) {
        if (!isText(item))
            return std::nullopt;
        return textOf(container).contains(textOf(item));
    }
    // Keys of hashes are strings: nothing else is ever one of them.
    if (container.typeId() == QMetaType::QVariantHash)
        return isText(item) && container.toHash().contains(textOf(item));
    if (container.typeId() == QMetaType::QVariantMap)
        return isText(item) && container.toMap().contains(textOf(item));
    if (container.typeId() == QMetaType::QVariantList
        || container.typeId() == qMetaTypeId<GroupedResult>()
        || QMetaType::canConvert(container.metaType(), QMetaType::fromType<QVariantList>())) {
        const QVariantList elements = iterationValues(container);
        return std::any_of(elements.cbegin(), elements.cend(),
                           [&item](const QVariant &element) { return equals(item, element); });
    }
    if (QMetaType::canConvert(container.metaType(), QMetaType::fromType<QVariantHash>())) {
        if (!isText(item))
            return false;
        const auto iterable = container.value<QAssociativeIterable>();
        return iterable.find(QVariant(textOf(item))) != iterable.end();
    }
    return std::nullopt;
}

bool isSameValue(const QVariant &left, const QVariant &right)
{
    if (!left.isValid() || !right.isValid())
        return !left.isValid() && !right.isValid();
    if (left.typeId() == QMetaType::Bool && right.typeId() == QMetaType::Bool)
        return left.toBool() == right.toBool();
    if (isQObject(left) && isQObject(right))
        return left.value<QObject *>() == right.value<QObject *>();
    return false;
}

std::optional<double> toFloat(const QVariant &value)
{
    if (numberKind(value) != NumberKind::NotANumber)
        return value.toDouble();
    if (!isText(value))
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(textOf(value).trimmed(), &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<qlonglong> toInteger(const QVariant &value)
{
    switch (numberKind(value)) {
    case NumberKind::Signed:
    case NumberKind::Unsigned:
        return value.toLongLong();
    case NumberKind::Floating: {
        const double number = std::trunc(value.toDouble());
        // Beyond the range of qlonglong (or not a number at all) there is no
        // integer to give.
        if (!(number >= -9.2e18 && number <= 9.2e18))
            return std::nullopt;
        return static_cast<qlonglong>(number);
    }
    case NumberKind::NotANumber:
        break;
    }
    if (!isText(value))
        return std::nullopt;
    bool ok = false;
    const qlonglong number = textOf(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(number) : std::nullopt;
}

bool isIterable(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QVariantHash
            || type == QMetaType::QVariantMap || type == qMetaTypeId<GroupedResult>()
            || isText(value)
            || (value.isValid()
                && (QMetaType::canConvert(value.metaType(), QMetaType::fromType<QVariantList>())
                    || QMetaType::canConvert(value.metaType(),
                                             QMetaType::fromType<QVariantHash>())));
}

QVariantList iterationValues(QVariant &&value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return std::move(*static_cast<QVariantList *>(value.data()));
    return iterationValues(std::as_const(value));
}

QVariantList iterationValues(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::QVariantList)
        return *static_cast<const QVariantList *>(value.constData());
    if (isText(value))
        return charactersOf(textOf(value));
    if (type == QMetaType::QVariantHash)
        return keysOf(static_cast<const QVariantHash *>(value.constData())->keys());
    if (type == QMetaType::QVariantMap)
        return keysOf(static_cast<const QVariantMap *>(value.constData())->keys());
    if (type == qMetaTypeId<GroupedResult>()) {
        const auto *group = static_cast<const GroupedResult *>(value.constData());
        return {group->grouper, group->list};
    }
    if (!value.isValid())
        return {};
    if (QMetaType::canConvert(value.metaType(), QMetaType::fromType<QVariantList>()))
        return value.value<QVariantList>();
    if (QMetaType::canConvert(value.metaType(), QMetaType::fromType<QVariantHash>())) {
        QVariantList keys;
        const auto iterable = value.value<QAssociativeIterable>();
        for (auto it = iterable.begin(); it != iterable.end(); ++it)
            keys.append(it.key());
        return keys;
    }
    return {};
}

} // namespace Torvo::DefaultTags
