// SPDX-License-Identifier: MIT
#include "scriptvalues.h"

#include <values.h>

#include <torvo/filter.h>
#include <torvo/metatype.h>
#include <torvo/orderedmap.h>
#include <torvo/safestring.h>
#include <torvo/util.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qsequentialiterable.h>
#include <QtQml/qjsengine.h>

#include <cmath>

namespace ScriptableTags {

namespace {

// The deepest nesting allowed in either direction. checkDepth passes depth 64 and throws
// UnusableValue at 65, so an object that contains itself ends with an error rather than endless
// recursion.
constexpr int maxDepth = 64;

// Largest integer a double holds exactly.
constexpr double maxExactInteger = 9007199254740992.0;

// Whole numbers up to 2^53 in size become int when they fit and qlonglong otherwise. Fractions,
// NaN, infinities and larger magnitudes stay double. For example, 3.0 gives int 3, 3e9 gives
// qlonglong 3000000000, and 2.5 and 1e17 stay double.
QVariant numberFromScript(double number)
{
    if (std::isfinite(number) && std::trunc(number) == number
        && std::abs(number) <= maxExactInteger) {
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return int(number);
        return qlonglong(number);
    }
    return number;
}

// A number of any arithmetic type (bool is told apart before), or an enum.
bool isNumber(const QVariant &value)
{
    return Torvo::PluginSupport::numberKind(value)
            != Torvo::PluginSupport::NumberKind::NotANumber
            || value.metaType().flags().testFlag(QMetaType::IsEnumeration);
}

// Text from the engine, held to the render's output limit as every value
// built while rendering is.
QString checkedText(const QString &text)
{
    // The length check runs before the text is handed on, so the render's output limit also bounds
    // strings that come from scripts.
    Torvo::Filter::checkOutputSize(text.size());
    return text;
}

} // namespace

const QString ScriptValues::safeMark = QStringLiteral("__torvoSafe");

// The reader functions and String.prototype are fetched once. objectFromScript compares prototypes
// by identity against m_stringPrototype to recognise String objects.
ScriptValues::ScriptValues(QJSEngine *engine, const QJSValue &reader)
    : m_engine(engine)
    , m_readProperty(reader.property(QStringLiteral("property")))
    , m_readKeys(reader.property(QStringLiteral("keys")))
    , m_readString(reader.property(QStringLiteral("string")))
    , m_stringPrototype(engine->globalObject().property(QStringLiteral("String")).property(
              QStringLiteral("prototype")))
{
}

void ScriptValues::checkDepth(int depth) const
{
    if (depth > maxDepth)
        throw UnusableValue{QStringLiteral("a value nested more than %1 levels deep").arg(maxDepth)};
    // Testing the interrupt at every level lets the conversion of a large value stop soon after
    // the engine is interrupted, even when no getter runs.
    if (m_engine->isInterrupted())
        throw ConversionInterrupted{};
}

QJSValue ScriptValues::read(const QJSValue &function, const QJSValueList &arguments) const
{
    // The reader function reports success as element 0 and the result or the thrown value as
    // element 1. The interrupt is tested first, so a stopped engine gives ConversionInterrupted
    // and not ScriptThrew.
    const QJSValue outcome = function.call(arguments);
    if (m_engine->isInterrupted())
        throw ConversionInterrupted{};
    if (!outcome.property(0).toBool())
        throw ScriptThrew{outcome.property(1)};
    return outcome.property(1);
}

QJSValue ScriptValues::toScript(const QVariant &value) const
{
    return toScript(value, 0);
}

QJSValue ScriptValues::toScript(const QVariant &value, int depth) const
{
    checkDepth(depth);
    const QMetaType type = value.metaType();
    if (!value.isValid() || type.id() == QMetaType::Nullptr)
        return QJSValue(QJSValue::UndefinedValue);
    // A SafeString has its own metatype, so it must be caught before the QString case. The script
    // gets a plain string, and the safe mark does not travel with it.
    if (type == QMetaType::fromType<Torvo::SafeString>())
        return QJSValue(value.value<Torvo::SafeString>().nested());
    if (type.id() == QMetaType::QString)
        return QJSValue(value.toString());
    if (type.id() == QMetaType::Bool)
        return QJSValue(value.toBool());
    // Bool is handled above, before isNumber sees it. Every number and enum becomes a double, so a
    // qlonglong larger than 2^53 loses precision.
    if (isNumber(value))
        return QJSValue(value.toDouble());
    if (type.id() == QMetaType::QDateTime)
        return m_engine->toScriptValue(value.toDateTime());
    // A QDate becomes the Date of its midnight, taken from startOfDay.
    if (type.id() == QMetaType::QDate)
        return m_engine->toScriptValue(value.toDate().startOfDay());
    if (type.flags() & QMetaType::PointerToQObject)
        return objectToScript(value.value<QObject *>(), depth);
    if (type.flags() & QMetaType::IsGadget)
        return gadgetToScript(value, depth);
    if (Torvo::isMapping(value)) {
        // Properties in the order templates walk the mapping.
        const Torvo::OrderedMap map = Torvo::toOrderedMap(value);
        QJSValue object = m_engine->newObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.setProperty(it.key(), toScript(it.value(), depth + 1));
        return object;
    }
    // QByteArray is left out here so it falls through to its string form instead of becoming an
    // array.
    if (value.canConvert<QSequentialIterable>() && type.id() != QMetaType::QByteArray) {
        const QSequentialIterable list = value.value<QSequentialIterable>();
        QJSValue array = m_engine->newArray(quint32(list.size()));
        quint32 index = 0;
        for (const QVariant &item : list)
            array.setProperty(index++, toScript(item, depth + 1));
        return array;
    }
    if (value.canConvert<QString>())
        return QJSValue(value.toString());
    return QJSValue(QJSValue::UndefinedValue);
}

// An object met again inside its own properties becomes null, so that
// objects that point at each other do not nest without end. The script
// sees what the template could read: in a sandbox, the allowed properties.
QJSValue ScriptValues::objectToScript(const QObject *object, int depth) const
{
    // m_objectPath holds only the objects on the current path. An object met twice in sibling
    // properties converts both times; only a cycle gives null.
    if (!object || m_objectPath.contains(object))
        return QJSValue(QJSValue::NullValue);
    m_objectPath.append(object);
    // The guard pops the object even when a nested conversion throws, so the path is empty again
    // for the next conversion.
    const auto leave = qScopeGuard([this] { m_objectPath.removeLast(); });
    QJSValue result = m_engine->newObject();
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        // A property is converted only when Qt can read it and the template rules allow reading
        // it.
        if (property.isReadable() && Torvo::MetaType::isPropertyReadable(meta, name))
            result.setProperty(name, toScript(property.read(object), depth + 1));
    }
    // Dynamic properties have no QMetaProperty, so only the template rule is checked for them.
    for (const QByteArray &name : object->dynamicPropertyNames()) {
        const QString key = QString::fromUtf8(name);
        if (Torvo::MetaType::isPropertyReadable(meta, key))
            result.setProperty(key, toScript(object->property(name), depth + 1));
    }
    return result;
}

QJSValue ScriptValues::gadgetToScript(const QVariant &gadget, int depth) const
{
    QJSValue result = m_engine->newObject();
    const QMetaObject *meta = gadget.metaType().metaObject();
    // When the metatype has no meta-object, the loop is skipped and the result is an empty object.
    for (int i = 0; meta && i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        if (property.isReadable() && Torvo::MetaType::isPropertyReadable(meta, name))
            result.setProperty(name, toScript(property.readOnGadget(gadget.constData()), depth + 1));
    }
    return result;
}

QVariant ScriptValues::fromScript(const QJSValue &value) const
{
    return fromScript(value, 0);
}

QVariant ScriptValues::fromScript(const QJSValue &value, int depth) const
{
    checkDepth(depth);
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isBool())
        return value.toBool();
    if (value.isNumber())
        return numberFromScript(value.toNumber());
    if (value.isString())
        return checkedText(value.toString());
    if (value.isDate())
        return value.toDateTime();
    if (value.isCallable())
        throw UnusableValue{QStringLiteral("a function")};
    if (value.isError())
        throw UnusableValue{QStringLiteral("an error object")};
    if (value.isRegExp())
        throw UnusableValue{QStringLiteral("a regular expression")};
    if (value.isArray()) {
        // A sparse array with a single element at index 1000000 has length 1000001. That length is
        // checked before the loop, and each hole reads as undefined and becomes an invalid
        // QVariant.
        const quint32 length = value.property(QStringLiteral("length")).toUInt();
        // A sparse array is short in the engine, not once converted.
        Torvo::Filter::checkOutputSize(length);
        QVariantList list;
        for (quint32 i = 0; i < length; ++i)
            list.append(fromScript(read(m_readProperty, {value, QJSValue(i)}), depth + 1));
        return list;
    }
    if (value.isObject())
        return objectFromScript(value, depth);
    // Every other kind of value and every object has been handled above, so whatever reaches this
    // line is reported as a symbol.
    throw UnusableValue{QStringLiteral("a symbol")};
}

QVariant ScriptValues::objectFromScript(const QJSValue &value, int depth) const
{
    // A String object is told apart by its prototype, and its text is read through the reader. The
    // safeMark own property then decides whether it becomes a safe SafeString or a plain QString.
    if (value.prototype().strictlyEquals(m_stringPrototype)) {
        const QString text = checkedText(read(m_readString, {value}).toString());
        if (value.hasOwnProperty(safeMark))
            return QVariant::fromValue(Torvo::markSafe(Torvo::SafeString(text)));
        return text;
    }
    const QJSValue keys = read(m_readKeys, {value});
    const quint32 count = keys.property(QStringLiteral("length")).toUInt();
    Torvo::Filter::checkOutputSize(count);
    QVariantHash hash;
    for (quint32 i = 0; i < count; ++i) {
        // The depth is unchanged here. Calling checkDepth again re-tests the interrupt between
        // keys, since reading each property can run a getter.
        checkDepth(depth);
        const QString key = keys.property(i).toString();
        // Keys come from the reader and are unique. The QVariantHash does not keep their order.
        hash.insert(key, fromScript(read(m_readProperty, {value, QJSValue(key)}), depth + 1));
    }
    return hash;
}

} // namespace ScriptableTags
