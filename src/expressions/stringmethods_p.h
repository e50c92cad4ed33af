// SPDX-License-Identifier: MIT
#ifndef TORVO_STRINGMETHODS_P_H
#define TORVO_STRINGMETHODS_P_H

#include <QtCore/qvariant.h>

namespace Torvo {

class SafeString;

namespace StringMethods {

/// Whether «string.name» names one of the string methods (upper, title, ...).
bool has(const QString &name);

/// The result of the string method name on str; invalid for unknown names.
QVariant call(const SafeString &str, const QString &name);

} // namespace StringMethods
} // namespace Torvo

#endif // TORVO_STRINGMETHODS_P_H
