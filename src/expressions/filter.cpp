// SPDX-License-Identifier: MIT
#include <torvo/filter.h>
#include <torvo/outputstream.h>

namespace Torvo {

// The stream and context a filter works with during one resolution. The
// record is created on first use, so a filter that is never called costs
// nothing beyond its pointer.
class FilterPrivate
{
public:
    OutputStream *stream = nullptr;
    Context *context = nullptr;
};

namespace {

// Escaping without a recorded stream escapes as a plain OutputStream does.
const OutputStream &plainStream()
{
    static const OutputStream stream;
    return stream;
}

} // namespace

Filter::Filter() = default;

Filter::~Filter() = default;

bool Filter::isSafe() const
{
    return false;
}

void Filter::setStream(OutputStream *stream)
{
    if (!d_ptr)
        d_ptr = std::make_unique<FilterPrivate>();
    d_ptr->stream = stream;
}

void Filter::setContext(Context *c)
{
    if (!d_ptr)
        d_ptr = std::make_unique<FilterPrivate>();
    d_ptr->context = c;
}

void Filter::resetState()
{
    d_ptr.reset();
}

Context *Filter::context() const
{
    return d_ptr ? d_ptr->context : nullptr;
}

OutputStream *Filter::currentStream() const
{
    return d_ptr ? d_ptr->stream : nullptr;
}

void Filter::checkOutputSize(qsizetype size) const
{
    if (const OutputStream *stream = currentStream())
        stream->checkOutputSize(size);
}

SafeString Filter::escape(const QString &input) const
{
    const OutputStream *current = currentStream();
    const OutputStream &stream = current ? *current : plainStream();
    return SafeString(stream.escape(input), SafeString::IsNotSafe);
}

SafeString Filter::escape(const SafeString &input) const
{
    const OutputStream *current = currentStream();
    const OutputStream &stream = current ? *current : plainStream();
    return SafeString(stream.escape(input),
                      input.isSafe() ? SafeString::IsSafe : SafeString::IsNotSafe);
}

SafeString Filter::conditionalEscape(const SafeString &input) const
{
    if (input.isSafe())
        return input;
    return escape(static_cast<const QString &>(input.nested()));
}

} // namespace Torvo
