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

QString Exception::description() const
{
    return m_description.isNull() ? m_message : m_description;
}

SourceLocation Exception::location() const
{
    return m_trace.value(0);
}

void Exception::setMessage(const QString &message)
{
    if (m_description.isNull())
        m_description = m_message;
    m_message = message;
}

void Exception::setDescription(const QString &description)
{
    m_description = description;
}

void Exception::setLocation(const SourceLocation &location)
{
    if (m_trace.isEmpty() && location.line > 0)
        m_trace.append(location);
}

void Exception::addTraceEntry(const SourceLocation &location)
{
    m_trace.append(location);
}

void Exception::setTrace(const QList<SourceLocation> &trace)
{
    m_trace = trace;
}

} // namespace Torvo
