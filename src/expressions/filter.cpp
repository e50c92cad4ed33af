// SPDX-License-Identifier: MIT
#include <torvo/filter.h>
#include <torvo/outputstream.h>

#include "filtercallframe_p.h"
#include "values/outputlimit_p.h"

namespace Torvo {

// The stream recorded by setStream(), for code that calls a filter
// directly. Created on first use, so a filter that is never given one
// costs nothing beyond its pointer.
class FilterPrivate
{
public:
    OutputStream *stream = nullptr;
};

namespace {

// Escaping without a stream escapes as a plain OutputStream does.
const OutputStream &plainStream()
{
    static const OutputStream stream;
    return stream;
}

} // namespace

thread_local const Filter::CallFrame *Filter::CallFrame::s_current TORVO_FAST_TLS = nullptr;

Filter::CallFrame::CallFrame(const Filter *filter, OutputStream *stream, Context *context)
    : m_filter(filter)
    , m_stream(stream)
    , m_context(context)
    , m_previous(s_current)
{
    s_current = this;
}

Filter::CallFrame::~CallFrame()
{
    s_current = m_previous;
}

/*
 * Only the innermost frame counts: a filter that another filter calls
 * directly from its apply() is outside any call of its own, as it would be
 * on a thread that renders nothing.
 */
const Filter::CallFrame *Filter::CallFrame::of(const Filter *filter)
{
    const CallFrame *frame = s_current;
    return frame && frame->m_filter == filter ? frame : nullptr;
}

Filter::Filter() = default;

Filter::~Filter() = default;

bool Filter::isSafe() const
{
    return false;
}

Filter::ArgumentUse Filter::argumentUse() const
{
    return ArgumentUse::Undeclared;
}

void Filter::setStream(OutputStream *stream)
{
    if (!d_ptr)
        d_ptr = std::make_unique<FilterPrivate>();
    d_ptr->stream = stream;
}

void Filter::resetState()
{
    d_ptr.reset();
}

Context *Filter::context() const
{
    const CallFrame *frame = CallFrame::of(this);
    return frame ? frame->m_context : nullptr;
}

// Every read of the stream of the call comes here.
const OutputStream *Filter::callStream() const
{
    if (const CallFrame *frame = CallFrame::of(this); frame && frame->m_stream)
        return frame->m_stream;
    return d_ptr ? d_ptr->stream : nullptr;
}

const OutputStream &Filter::currentStream() const
{
    const OutputStream *stream = callStream();
    return stream ? *stream : plainStream();
}

void Filter::checkOutputSize(qsizetype size)
{
    checkValueSize(size);
}

SafeString Filter::escape(const QString &input) const
{
    return SafeString(currentStream().escape(input), SafeString::IsNotSafe);
}

SafeString Filter::escape(const SafeString &input) const
{
    return SafeString(currentStream().escape(input),
                      input.isSafe() ? SafeString::IsSafe : SafeString::IsNotSafe);
}

SafeString Filter::conditionalEscape(const SafeString &input) const
{
    if (input.isSafe())
        return input;
    return escape(static_cast<const QString &>(input.nested()));
}

} // namespace Torvo
