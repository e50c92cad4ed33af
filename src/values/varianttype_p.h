// SPDX-License-Identifier: MIT
#ifndef TORVO_VARIANTTYPE_P_H
#define TORVO_VARIANTTYPE_P_H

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

} // namespace Torvo

#endif // TORVO_VARIANTTYPE_P_H
