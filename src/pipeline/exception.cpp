// SPDX-License-Identifier: MIT
#include <torvo/exception.h>

namespace Torvo {

Exception::Exception(Error errorCode, const QString &message)
    : m_errorCode(errorCode)
    , m_message(message)
{
}

// Defined here so that the type information is emitted once, in the library,
// and exceptions thrown by plugins are caught by the library.
Exception::~Exception() = default;

} // namespace Torvo
