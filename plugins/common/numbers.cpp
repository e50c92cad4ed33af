// SPDX-License-Identifier: MIT
#include "numbers.h"

namespace Torvo::PluginSupport {

bool isNumber(const QVariant &value)
{
    // Only these built-in numeric types count, bool among them. A string of digits, a char type or
    // any other type is not a number.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace Torvo::PluginSupport
