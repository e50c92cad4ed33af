// SPDX-License-Identifier: MIT
#include <torvo/metaenumvariable.h>
#include <torvo/metatype.h>
#include <torvo/orderedmap.h>
#include <torvo/safestring.h>

#include "render/sandbox_p.h"
#include "sandboxlookup_p.h"
#include "stringmethods_p.h"
#include "values/varianttype_p.h"

#include <QtCore/qassociativeiterable.h>
#include <QtCore/qhash.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qobject.h>
#include <QtCore/qsequentialiterable.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcCustomTypeRegistry, "vx.torvo.customtyperegistry")

namespace Torvo {

bool MetaEnumVariable::operator==(const MetaEnumVariable &other) const
{
    return qstrcmp(enumerator.scope(), other.enumerator.scope()) == 0
            && qstrcmp(enumerator.name(), other.enumerator.name()) == 0 && value == other.value;
}

namespace {

QVariant safeStringLookup(const QVariant &object, const QString &property)
{
    return StringMethods::call(object.value<SafeString>(), property);
}

/*
 *   name       the enumeration's name         scope     its class or namespace
 *   key        the key of the value, if any   value     the number
 *   keyCount   the number of keys             «i»       the value of key i
 */
QVariant metaEnumLookup(const QVariant &object, const QString &property)
{
    const auto var = object.value<MetaEnumVariable>();
    const QMetaEnum &e = var.enumerator;
    if (property == QLatin1String("name"))
        return QString::fromLatin1(e.name());
    if (property == QLatin1String("scope"))
        return QString::fromLatin1(e.scope());
    if (property == QLatin1String("key"))
        return QString::fromLatin1(e.valueToKey(var.value));
    if (property == QLatin1String("value"))
        return var.value;
    if (property == QLatin1String("keyCount"))
        return e.keyCount();
    bool isIndex = false;
    const int index = property.toInt(&isIndex);
    if (isIndex && index < e.keyCount())
        return QVariant::fromValue(MetaEnumVariable(e, e.value(index)));
    return {};
}

/*
 * The one process-wide registry of lookup operators by meta-type id. A null
 * operator is a registration without a function.
 *
 * Lookups run on every thread that renders and take no lock: they read the
 * current table, which is never changed once published. A registration,
 * under the lock, publishes a changed copy instead. Tables that have been
 * replaced stay until the process ends, since a lookup may still be reading
 * one; registrations are few (one per type, mostly as libraries load).
 */
class CustomTypeRegistry
{
public:
    using Table = QHash<int, MetaType::LookUpOperator>;

    CustomTypeRegistry()
    {
        Table builtIn;
        builtIn.insert(qMetaTypeId<SafeString>(), safeStringLookup);
        builtIn.insert(qRegisterMetaType<MetaEnumVariable>("MetaEnumVariable"), metaEnumLookup);
        publish(std::move(builtIn));
    }

    [[nodiscard]] const Table &table() const { return published().byId; }

    void insert(int id, MetaType::LookUpOperator op)
    {
        const std::lock_guard<std::recursive_mutex> lock(mutex);
        Table changed = table();
        changed.insert(id, op);
        publish(std::move(changed));
    }

    QVariant lookup(const QVariant &object, int typeId, const QString &property) const
    {
        const Published &current = published();
        const qsizetype index = qsizetype(typeId) - QMetaType::User;
        if (index >= 0 && index < qsizetype(current.userTypes.size())) {
            if (const MetaType::LookUpOperator op = current.userTypes[size_t(index)])
                return op(object, property);
        }
        const Table &types = current.byId;
        const auto it = types.constFind(typeId);
        if (it == types.cend()) {
            qCWarning(lcCustomTypeRegistry, "Don't know how to handle metatype %s",
                      object.metaType().name());
            return {};
        }
        if (!*it) {
            qCWarning(lcCustomTypeRegistry, "No lookup function for metatype %s",
                      object.metaType().name());
            return {};
        }
        return (*it)(object, property);
    }

    // Recursive, so that registerLookUpOperatorFor() can hold it around
    // registerLookUpOperator(), which takes it as well.
    std::recursive_mutex mutex;

private:
    /*
     * A table as lookups read it: the operators by id, and those of the
     * first types registered at run time (ids from QMetaType::User on) in
     * an array indexed from there, which a lookup reads without hashing.
     */
    struct Published
    {
        static constexpr qsizetype MaxIndexed = 1024;

        explicit Published(Table table)
            : byId(std::move(table))
        {
            for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
                const qsizetype index = qsizetype(it.key()) - QMetaType::User;
                if (index < 0 || index >= MaxIndexed || !it.value())
                    continue;
                if (index >= qsizetype(userTypes.size()))
                    userTypes.resize(size_t(index) + 1);
                userTypes[size_t(index)] = it.value();
            }
        }

        Table byId;
        std::vector<MetaType::LookUpOperator> userTypes;
    };

    [[nodiscard]] const Published &published() const
    {
        return *m_current.load(std::memory_order_acquire);
    }

    // Called with the lock held, or from the constructor.
    void publish(Table table)
    {
        m_tables.push_back(std::make_unique<const Published>(std::move(table)));
        m_current.store(m_tables.back().get(), std::memory_order_release);
    }

    std::vector<std::unique_ptr<const Published>> m_tables;
    std::atomic<const Published *> m_current{nullptr};
};

Q_GLOBAL_STATIC(CustomTypeRegistry, customTypeRegistry)

// Looks property up as the name of an enumeration of metaObject, or as a key
// of one; enumerations are tried in index order.
QVariant enumeratorLookup(const QMetaObject *metaObject, const QString &property)
{
    const QByteArray key = property.toLatin1();
    for (int i = 0; i < metaObject->enumeratorCount(); ++i) {
        const QMetaEnum e = metaObject->enumerator(i);
        if (property == QLatin1String(e.name()))
            return QVariant::fromValue(MetaEnumVariable(e));
        bool found = false;
        const int value = e.keyToValue(key.constData(), &found);
        if (found && value >= 0)
            return QVariant::fromValue(MetaEnumVariable(e, value));
    }
    return {};
}

QVariant propertyValue(const QMetaProperty &property, const QVariant &value)
{
    if (property.isEnumType())
        return QVariant::fromValue(MetaEnumVariable(property.enumerator(), value.toInt()));
    return value;
}

/*
 * In a sandbox an object shows the properties its policy allows for its
 * class or a base class, and nothing else: no children, no dynamic
 * properties, no enumerations. A name allowed that is no property of the
 * class is missing as well.
 */
QVariant sandboxedPropertyLookup(const QMetaObject *metaObject, const QString &property,
                                 const SandboxPolicyPrivate &sandbox, const QObject *obj,
                                 const void *gadget)
{
    if (!sandbox.allowsProperty(metaObject, property))
        return {};
    const int index = metaObject->indexOfProperty(property.toUtf8().constData());
    if (index < 0)
        return {};
    const QMetaProperty prop = metaObject->property(index);
    return propertyValue(prop, obj ? prop.read(obj) : prop.readOnGadget(gadget));
}

QVariant objectLookup(const QObject *obj, const QString &property)
{
    if (!obj)
        return {};
    if (const SandboxPolicyPrivate *sandbox = Sandbox::current(); Q_UNLIKELY(sandbox))
        return sandboxedPropertyLookup(obj->metaObject(), property, *sandbox, obj, nullptr);
    if (property == QLatin1String("objectName"))
        return obj->objectName();
    if (property == QLatin1String("children")) {
        const QObjectList &children = obj->children();
        if (children.isEmpty())
            return {};
        QVariantList list;
        list.reserve(children.size());
        for (QObject *child : children)
            list.append(QVariant::fromValue(child));
        return list;
    }

    const QByteArray name = property.toUtf8();
    const QMetaObject *metaObject = obj->metaObject();
    for (int i = 0; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty prop = metaObject->property(i);
        if (qstrcmp(prop.name(), name.constData()) == 0)
            return propertyValue(prop, prop.read(obj));
    }
    const QVariant enumerator = enumeratorLookup(metaObject, property);
    if (enumerator.isValid())
        return enumerator;
    return obj->property(name.constData());
}

template <typename At>
QVariant sequenceAttribute(qsizetype size, const QString &property, At at)
{
    if (property == QLatin1String("size") || property == QLatin1String("count"))
        return static_cast<long long>(size);
    bool isIndex = false;
    const int index = property.toInt(&isIndex);
    if (isIndex && index >= 0 && index < size)
        return at(index);
    return {};
}

QVariant listLookup(const QVariantList &list, const QString &property)
{
    return sequenceAttribute(list.size(), property, [&list](qsizetype i) { return list.at(i); });
}

QVariant sequenceLookup(const QVariant &object, const QString &property)
{
    const auto iterable = object.value<QSequentialIterable>();
    return sequenceAttribute(iterable.size(), property,
                             [&iterable](qsizetype i) { return iterable.at(i); });
}

/*
 * Keys come first, so a key named "size" hides the size. Then:
 *   size, count   the number of entries
 *   items         [[key, value], ...] in the mapping's order (toOrderedMap())
 *   keys, values  the keys or the values, in that order
 */
QVariant associativeAttribute(const QVariant &object, qsizetype size, const QString &property)
{
    if (property == QLatin1String("size") || property == QLatin1String("count"))
        return static_cast<long long>(size);
    const bool items = property == QLatin1String("items");
    const bool keys = property == QLatin1String("keys");
    const bool values = property == QLatin1String("values");
    if (!items && !keys && !values)
        return {};
    const OrderedMap map = toOrderedMap(object);
    QVariantList list;
    list.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (items)
            list.append(QVariant(QVariantList{QVariant(it.key()), it.value()}));
        else
            list.append(keys ? QVariant(it.key()) : it.value());
    }
    return list;
}

// A key of a hash, a map or an OrderedMap (found as rendering finds it in
// place), else one of the container's attributes.
template <typename Container>
QVariant keyedLookup(const QVariant &object, const QString &property)
{
    if (const QVariant *value = findKey(object, property))
        return *value;
    return associativeAttribute(
            object, static_cast<const Container *>(object.constData())->size(), property);
}

QVariant associativeLookup(const QVariant &object, const QString &property)
{
    const auto iterable = object.value<QAssociativeIterable>();
    const auto it = iterable.find(QVariant(property));
    if (it != iterable.end())
        return it.value();
    return associativeAttribute(object, iterable.size(), property);
}

// Q_GADGET values: a property by name, else an enumeration or key. Nothing
// found means the registry gets its turn.
QVariant gadgetLookup(const QVariant &object, const QString &property)
{
    const QMetaObject *metaObject = object.metaType().metaObject();
    if (const SandboxPolicyPrivate *sandbox = Sandbox::current(); Q_UNLIKELY(sandbox))
        return sandboxedPropertyLookup(metaObject, property, *sandbox, nullptr, object.constData());
    const int index = metaObject->indexOfProperty(property.toUtf8().constData());
    if (index >= 0) {
        const QMetaProperty prop = metaObject->property(index);
        return propertyValue(prop, prop.readOnGadget(object.constData()));
    }
    return enumeratorLookup(metaObject, property);
}

bool isGadget(QMetaType type)
{
    return (type.flags() & QMetaType::IsGadget) && type.metaObject();
}

enum class TypeKind : quint8 { Unknown, Object, Sequence, Associative, Gadget, Other };

TypeKind classify(QMetaType type)
{
    if (QMetaType::canConvert(type, QMetaType::fromType<QObject *>()))
        return TypeKind::Object;
    if (QMetaType::canConvert(type, QMetaType::fromType<QVariantList>()))
        return TypeKind::Sequence;
    if (QMetaType::canConvert(type, QMetaType::fromType<QVariantHash>()))
        return TypeKind::Associative;
    if (isGadget(type))
        return TypeKind::Gadget;
    return TypeKind::Other;
}

/*
 * Which way a type is looked into. Asking Qt's conversion registry takes a
 * lock each time, so the answer for a type (such as a tag library's loop
 * record, looked up on every iteration) is worked out on its first lookup
 * and kept; converters registered for the type after that are not seen.
 * Kept are Qt's own types and the first application types registered.
 */
TypeKind kindOf(QMetaType type)
{
    static constexpr int cachedTypes = 4096;
    static std::atomic<quint8> kinds[2 * cachedTypes] = {};
    const int id = type.id();
    const int slot = id < cachedTypes ? id : id - QMetaType::User + cachedTypes;
    if (slot < 0 || slot >= 2 * cachedTypes)
        return classify(type);
    auto kind = TypeKind(kinds[slot].load(std::memory_order_relaxed));
    if (kind == TypeKind::Unknown) {
        kind = classify(type);
        kinds[slot].store(quint8(kind), std::memory_order_relaxed);
    }
    return kind;
}

} // namespace

/*
 * The first of these that applies to the object's type decides:
 *   1. a QObject pointer: objectName, children, a property (enumerations as
 *      MetaEnumVariable), an enumeration or key, a dynamic property;
 *   2. a sequence: size, count, an index;
 *   3. an associative container: a key, then size, count, items, keys, values;
 *   4. a gadget: a property, an enumeration or key; else on to 5;
 *   5. the registry's operator for the type, or a warning.
 * A plain QString is a sequence to Qt; it first answers the string methods
 * as a SafeString does, so strings inside hashes, lists and objects behave
 * like strings taken straight from the context.
 */
QVariant MetaType::lookup(const QVariant &object, const QString &property)
{
    CustomTypeRegistry *registry = customTypeRegistry();
    const int id = variantTypeId(object);
    if (id == QMetaType::UnknownType)
        return {};

    switch (id) {
    case QMetaType::QVariantList:
        return listLookup(*static_cast<const QVariantList *>(object.constData()), property);
    case QMetaType::QVariantHash:
        return keyedLookup<QVariantHash>(object, property);
    case QMetaType::QVariantMap:
        return keyedLookup<QVariantMap>(object, property);
    case QMetaType::QString:
        if (StringMethods::has(property))
            return StringMethods::call(SafeString(object.toString(), SafeString::IsNotSafe),
                                       property);
        break;
    default:
        if (id == orderedMapTypeId())
            return keyedLookup<OrderedMap>(object, property);
        break;
    }

    const QMetaType type = object.metaType();
    switch (kindOf(type)) {
    case TypeKind::Object:
        return objectLookup(object.value<QObject *>(), property);
    case TypeKind::Sequence:
        return sequenceLookup(object, property);
    case TypeKind::Associative:
        return associativeLookup(object, property);
    case TypeKind::Gadget:
        if (const QVariant result = gadgetLookup(object, property); result.isValid())
            return result;
        break;
    case TypeKind::Unknown:
    case TypeKind::Other:
        break;
    }
    return registry->lookup(object, id, property);
}

bool MetaType::isPropertyReadable(const QMetaObject *type, const QString &name)
{
    const SandboxPolicyPrivate *sandbox = Sandbox::current();
    if (!sandbox)
        return true;
    return type && sandbox->allowsProperty(type, name)
            && type->indexOfProperty(name.toUtf8().constData()) >= 0;
}

bool Sandbox::refuses(const QVariant &object, const QString &property)
{
    const SandboxPolicyPrivate *sandbox = current();
    if (!sandbox)
        return false;
    const QMetaType type = object.metaType();
    switch (kindOf(type)) {
    case TypeKind::Object:
        if (const QObject *obj = object.value<QObject *>())
            return !sandbox->allowsProperty(obj->metaObject(), property);
        return false;
    case TypeKind::Gadget:
        return !sandbox->allowsProperty(type.metaObject(), property);
    default:
        return false;
    }
}

void MetaType::registerLookUpOperator(int id, LookUpOperator op)
{
    customTypeRegistry()->insert(id, op);
}

bool MetaType::lookupAlreadyRegistered(int id)
{
    return customTypeRegistry()->table().value(id) != nullptr;
}

void MetaType::internalLock()
{
    customTypeRegistry()->mutex.lock();
}

void MetaType::internalUnlock()
{
    customTypeRegistry()->mutex.unlock();
}

} // namespace Torvo
