// SPDX-License-Identifier: MIT
#ifndef TORVO_FILTER_H
#define TORVO_FILTER_H

#include <torvo/safestring.h>
#include <torvo/torvo_export.h>

#include <QtCore/qvariant.h>

#include <memory>

namespace Torvo {

class Context;
class OutputStream;
class FilterPrivate;

/*
 * The base class of every filter. A tag library hands out filters by name;
 * a filter expression calls apply() with the value so far, the filter's
 * argument (invalid when none was written) and the context's auto-escaping
 * switch.
 *
 * While apply() runs, escape() and conditionalEscape() escape as the output
 * stream of the rendering does, and context() is the rendering context.
 * A filter whose isSafe() is true keeps a safe input safe; the filter
 * expression applies that rule, so apply() need not mark its result. A
 * filter that declares its argumentUse() has it checked when templates
 * compile.
 *
 * Threads: one filter object serves every render of the template that
 * holds it, on any number of threads at once, so apply() must not change
 * the filter. The stream and context of a call belong to that call: the
 * filter expression keeps them in a frame of the calling thread for as
 * long as apply() runs, and nothing of a render stays in the filter
 * afterwards. Code that calls a filter directly may record a stream with
 * setStream(); outside a call from a filter expression the escaping
 * operations use that one, and such code must not share the filter with
 * another thread while it does.
 */
class TORVO_EXPORT Filter
{
public:
    Filter();
    virtual ~Filter();

    [[nodiscard]] virtual QVariant apply(const QVariant &input, const QVariant &argument = {},
                                         bool autoescape = false) const = 0;
    /// Whether a safe input stays safe through this filter; false by default.
    [[nodiscard]] virtual bool isSafe() const;

    /// How a filter is written with an argument («x|f:arg»).
    enum class ArgumentUse {
        Undeclared, ///< not said: a template may write it either way
        Never,      ///< never with an argument
        Optional,   ///< with or without one
        Required    ///< always with one
    };
    /*
     * How this filter takes its argument. A template that writes a filter
     * otherwise than it declares fails to compile, with an error naming the
     * filter. The default declares nothing, and nothing is checked.
     */
    [[nodiscard]] virtual ArgumentUse argumentUse() const;

    /// The stream to escape with outside a call from a filter expression.
    void setStream(OutputStream *stream);
    /// The context of the call in progress on this thread; null outside apply().
    [[nodiscard]] Context *context() const;

    /// The stream's escaping of input, not safe.
    [[nodiscard]] SafeString escape(const QString &input) const;
    /// The stream's escaping of input, with input's safety.
    [[nodiscard]] SafeString escape(const SafeString &input) const;
    /// input itself when it is safe, else its escaping, not safe.
    [[nodiscard]] SafeString conditionalEscape(const SafeString &input) const;

    /*
     * The check of every value that a filter, a tag or a script builds
     * while rendering: throws the render's output-limit Exception
     * (OutputLimitError) when a value of size characters would be longer
     * than the output limit of the render in progress on this thread, and
     * does nothing outside a limited render. Call it with the size a value
     * will have before building it, wherever that size is not bounded by
     * the size of the input (padding to a width, joining, repeating,
     * concatenating): the render then stops before the allocation. A list
     * counts its elements. A string or list that a filter returns longer
     * than the limit stops the render too, once built.
     */
    static void checkOutputSize(qsizetype size);

private:
    Q_DISABLE_COPY(Filter)
    Q_DECLARE_PRIVATE(Filter)

    class CallFrame;
    // The stream of the call in progress on this thread, else the one set
    // with setStream(), else null.
    [[nodiscard]] const OutputStream *callStream() const;
    // callStream(), or a plain stream when there is none.
    [[nodiscard]] const OutputStream &currentStream() const;
    void resetState();

    friend class FilterExpressionPrivate;
    friend class ParserPrivate;

    std::unique_ptr<FilterPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_FILTER_H
