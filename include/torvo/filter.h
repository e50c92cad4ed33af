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
 * expression applies that rule, so apply() need not mark its result.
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

    void setStream(OutputStream *stream);
    /// The context of the call in progress; null outside apply().
    [[nodiscard]] Context *context() const;

    /// The stream's escaping of input, not safe.
    [[nodiscard]] SafeString escape(const QString &input) const;
    /// The stream's escaping of input, with input's safety.
    [[nodiscard]] SafeString escape(const SafeString &input) const;
    /// input itself when it is safe, else its escaping, not safe.
    [[nodiscard]] SafeString conditionalEscape(const SafeString &input) const;

    /*
     * Throws the render's output-limit Exception when a result of size
     * characters is more than the stream of the call may still take; does
     * nothing outside a call or without a limit. For filters that are
     * about to build a large result, so that they stop before allocating.
     */
    void checkOutputSize(qsizetype size) const;

private:
    Q_DISABLE_COPY(Filter)
    Q_DECLARE_PRIVATE(Filter)

    void setContext(Context *c);
    void resetState();
    [[nodiscard]] OutputStream *currentStream() const;

    friend class FilterExpressionPrivate;
    friend class ParserPrivate;
    friend class ScriptableLibraryContainer;

    std::unique_ptr<FilterPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_FILTER_H
