// SPDX-License-Identifier: MIT
#ifndef TORVO_SANDBOXLOOKUP_P_H
#define TORVO_SANDBOXLOOKUP_P_H

#include <QtCore/qvariant.h>

namespace Torvo::Sandbox {

/*
 * Whether the sandbox of this thread's render hides property of object, a
 * QObject or a gadget: for the errors that tell a refused name from a
 * missing one. False outside a sandbox and for every other value.
 */
[[nodiscard]] bool refuses(const QVariant &object, const QString &property);

} // namespace Torvo::Sandbox

#endif // TORVO_SANDBOXLOOKUP_P_H
