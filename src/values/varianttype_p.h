// SPDX-License-Identifier: MIT
#ifndef TORVO_VARIANTTYPE_P_H
#define TORVO_VARIANTTYPE_P_H

#include <QtCore/qhash.h>
#include <QtCore/qmap.h>
#include <QtCore/qvariant.h>

namespace Torvo {

/*
 * The type id of a value, 0 when it holds nothing: what QVariant::typeId()
 * returns, read inline from the value's type interface. Qt's own accessors
 * take two calls into the library (metaType() and, for isValid(),
 * QMetaType::isValid()), which the values written by every render can do
 * without.
 */
inline int variantTypeId(const QVariant &value)
{
    const QtPrivate::QMetaTypeInterface *type = value.data_ptr().typeInterface();
    if (!type)
        return 0;
    if (const int id = type->typeId.loadRelaxed())
        return id;
    return value.typeId();
}

/// The type id of OrderedMap.
int orderedMapTypeId();

/// The value under key in an OrderedMap; null when object is none, or has
/// no such key. Out of line, to keep the paths of hashes and maps short.
const QVariant *findOrderedMapKey(int id, const QVariant &object, const QString &key);

/*
 * The value under key in a hash or a map (an OrderedMap too), read where the container holds
 * it; null when object is neither, or has no such key. Lookups that find
 * a key here skip MetaType::lookup, whose result would be a copy; any
 * other case is left to it.
 */
inline const QVariant *findKey(const QVariant &object, const QString &key)
{
    const int id = variantTypeId(object);
    if (id == QMetaType::QVariantHash) {
        const auto &hash = *static_cast<const QVariantHash *>(object.constData());
        const auto it = hash.constFind(key);
        return it == hash.cend() ? nullptr : &*it;
    }
    if (id == QMetaType::QVariantMap) {
        const auto &map = *static_cast<const QVariantMap *>(object.constData());
        const auto it = map.constFind(key);
        return it == map.cend() ? nullptr : &*it;
    }
    // OrderedMap, like every type of the library's own, is a user type.
    if (Q_UNLIKELY(id >= QMetaType::User))
        return findOrderedMapKey(id, object, key);
    return nullptr;
}

} // namespace Torvo

#endif // TORVO_VARIANTTYPE_P_H
