// SPDX-License-Identifier: MIT
#ifndef TORVO_FILTERCALLFRAME_P_H
#define TORVO_FILTERCALLFRAME_P_H

#include <torvo/filter.h>

#include "values/threadlocal_p.h"

namespace Torvo {

/*
 * The stream and context of one call of a filter, made current on the
 * calling thread for the lifetime of the frame. A filter expression puts
 * one around each apply(); the filter's escaping operations and context()
 * read it while it belongs to that filter. The frame before it comes back
 * when it ends, however the call is left, so that a resolution nested
 * inside apply() leaves the outer call's frame as it found it.
 */
class Filter::CallFrame
{
public:
    CallFrame(const Filter *filter, OutputStream *stream, Context *context);
    ~CallFrame();
    CallFrame(const CallFrame &) = delete;
    CallFrame &operator=(const CallFrame &) = delete;

private:
    /// The innermost frame of this thread, if it belongs to filter.
    [[nodiscard]] static const CallFrame *of(const Filter *filter);
    friend class Filter;

    /// The innermost frame of this thread.
    static thread_local const CallFrame *s_current TORVO_FAST_TLS;

    const Filter *const m_filter;
    OutputStream *const m_stream;
    Context *const m_context;
    const CallFrame *const m_previous;
};

} // namespace Torvo

#endif // TORVO_FILTERCALLFRAME_P_H
