// SPDX-License-Identifier: MIT
#ifndef TORVO_METAENUMVARIABLE_H
#define TORVO_METAENUMVARIABLE_H

#include <torvo/torvo_export.h>

#include <QtCore/qmetaobject.h>
#include <QtCore/qmetatype.h>

namespace Torvo {

/*
 * A Qt enumeration, or one value of it, as templates see it: «obj.Mode» is
 * the enumeration (value -1), «obj.mode» or «obj.Mode.1» one of its values.
 * Its attributes (name, scope, key, value, keyCount, a key index) are
 * answered by the lookup registry; it is written out as its number.
 */
struct TORVO_EXPORT MetaEnumVariable
{
    MetaEnumVariable() = default;
    explicit MetaEnumVariable(const QMetaEnum &enumerator, int value = -1)
        : enumerator(enumerator)
        , value(value)
    {
    }

    /// Same enumeration (same scope and name) and same value.
    [[nodiscard]] bool operator==(const MetaEnumVariable &other) const;
    [[nodiscard]] bool operator!=(const MetaEnumVariable &other) const { return !(*this == other); }
    /// Orders by value only.
    [[nodiscard]] bool operator<(const MetaEnumVariable &other) const { return value < other.value; }

    QMetaEnum enumerator;
    int value = -1;
};

} // namespace Torvo

Q_DECLARE_METATYPE(Torvo::MetaEnumVariable)

#endif // TORVO_METAENUMVARIABLE_H
