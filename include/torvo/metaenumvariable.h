// SPDX-License-Identifier: MIT
#ifndef TORVO_METAENUMVARIABLE_H
#define TORVO_METAENUMVARIABLE_H

#include <torvo/torvo_export.h>

#include <QtCore/qmetaobject.h>
#include <QtCore/qmetatype.h>

namespace Torvo {

/**
 * A Qt enumeration, or one value of it, as templates see it.
 *
 * \c obj.Mode is the enumeration (value -1), \c obj.mode or \c obj.Mode.1
 * one of its values. MetaType::lookup() makes these values and answers
 * their attributes:
 *
 * | Attribute    | Value                                                   |
 * |--------------|---------------------------------------------------------|
 * | \c name      | the enumeration's name                                  |
 * | \c scope     | the class or namespace that declares it                 |
 * | \c key       | the key of the value, empty when it has none            |
 * | \c value     | the number                                              |
 * | \c keyCount  | the number of keys                                      |
 * | a number \c i | the value of the key with index \c i, as a MetaEnumVariable |
 *
 * It is written out as its number. Applications rarely build one
 * themselves; it travels in a QVariant as its own meta-type.
 */
struct TORVO_EXPORT MetaEnumVariable
{
    /// An invalid enumeration with value -1.
    MetaEnumVariable() = default;
    /// The value \p value of \p enumerator; -1 stands for the enumeration itself.
    explicit MetaEnumVariable(const QMetaEnum &enumerator, int value = -1)
        : enumerator(enumerator)
        , value(value)
    {
    }

    /// Same enumeration (same scope and name) and same value.
    [[nodiscard]] bool operator==(const MetaEnumVariable &other) const;
    /// The opposite of operator==().
    [[nodiscard]] bool operator!=(const MetaEnumVariable &other) const { return !(*this == other); }
    /// Orders by value only.
    [[nodiscard]] bool operator<(const MetaEnumVariable &other) const { return value < other.value; }

    QMetaEnum enumerator; ///< The enumeration.
    int value = -1;       ///< The value; -1 for the enumeration as a whole.
};

} // namespace Torvo

Q_DECLARE_METATYPE(Torvo::MetaEnumVariable)

#endif // TORVO_METAENUMVARIABLE_H
