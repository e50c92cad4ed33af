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

/**
 * The base class of every filter.
 *
 * A tag library hands out filters by name (TagLibraryInterface::filters());
 * a filter expression calls apply() with the value so far, the filter's
 * argument (invalid when none was written) and the context's auto-escaping
 * switch.
 *
 * \code
 * // {{ text|shout }}: the text in capitals with an exclamation mark.
 * class ShoutFilter : public Torvo::Filter
 * {
 * public:
 *     QVariant apply(const QVariant &input, const QVariant &, bool) const override
 *     {
 *         const QString text = Torvo::getSafeString(input).nested();
 *         return QString(text.toUpper() + QLatin1Char('!'));
 *     }
 *     // Adds no markup: a safe input stays safe.
 *     bool isSafe() const override { return true; }
 *     // {{ text|shout:"x" }} fails to compile.
 *     ArgumentUse argumentUse() const override { return ArgumentUse::Never; }
 * };
 * \endcode
 *
 * While apply() runs, escape() and conditionalEscape() escape as the output
 * stream of the rendering does, and context() is the rendering context.
 * A filter whose isSafe() is true keeps a safe input safe; the filter
 * expression applies that rule, so apply() need not mark its result. A
 * filter that declares its argumentUse() has it checked when templates
 * compile. A filter reports an error by throwing Exception, which stops the
 * render.
 *
 * \par Threads
 * One filter object serves every render of the template that holds it, on
 * any number of threads at once, so apply() must not change the filter. The
 * stream and context of a call belong to that call: the filter expression
 * keeps them in a frame of the calling thread for as long as apply() runs,
 * and nothing of a render stays in the filter afterwards. Code that calls a
 * filter directly may record a stream with setStream(); outside a call from
 * a filter expression the escaping operations use that one, and such code
 * must not share the filter with another thread while it does.
 */
class TORVO_EXPORT Filter
{
public:
    /// A filter with no stream recorded.
    Filter();
    /// Destroys the filter.
    virtual ~Filter();

    /**
     * The filter's result for \p input.
     *
     * \p argument is the value of the filter's argument, invalid when the
     * template wrote none; a non-empty string argument comes as a
     * SafeString, safe when it was written as a literal. \p autoescape is
     * the context's auto-escaping switch (Context::autoEscape()).
     *
     * Called on any thread; must not change the filter. Throws Exception
     * to stop the render with an error.
     */
    [[nodiscard]] virtual QVariant apply(const QVariant &input, const QVariant &argument = {},
                                         bool autoescape = false) const = 0;
    /// Whether a safe input stays safe through this filter; false by default.
    [[nodiscard]] virtual bool isSafe() const;

    /// How a filter is written with an argument («x|f:arg»).
    enum class ArgumentUse {
        Undeclared, ///< Not said: a template may write it either way.
        Never,      ///< Never with an argument.
        Optional,   ///< With or without one.
        Required    ///< Always with one.
    };
    /**
     * How this filter takes its argument; ArgumentUse::Undeclared by
     * default.
     *
     * A template that writes a filter otherwise than it declares fails to
     * compile, with an error naming the filter. With the default nothing is
     * checked.
     */
    [[nodiscard]] virtual ArgumentUse argumentUse() const;

    /// Records \p stream to escape with outside a call from a filter
    /// expression; for code that calls apply() directly.
    void setStream(OutputStream *stream);
    /// The context of the call in progress on this thread; null outside apply().
    [[nodiscard]] Context *context() const;

    /// The stream's escaping of \p input, not safe.
    [[nodiscard]] SafeString escape(const QString &input) const;
    /// The stream's escaping of \p input, with the safety of \p input.
    [[nodiscard]] SafeString escape(const SafeString &input) const;
    /// \p input itself when it is safe, else its escaping, not safe.
    [[nodiscard]] SafeString conditionalEscape(const SafeString &input) const;

    /**
     * Checks, before it is built, a value of \p size characters against
     * the output limit of the render in progress on this thread
     * (Engine::setOutputLimit()).
     *
     * This is the check of every value that a filter, a tag or a script
     * builds while rendering. Call it with the size a value will have
     * before building it, wherever that size is not bounded by the size of
     * the input (padding to a width, joining, repeating, concatenating): the
     * render then stops before the allocation. A list counts its elements.
     * A string or list that a filter returns longer than the limit stops
     * the render too, once built. Does nothing outside a limited render.
     *
     * \throws Exception (OutputLimitError) when the value would be longer
     * than the limit.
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
