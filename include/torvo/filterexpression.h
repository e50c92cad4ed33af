// SPDX-License-Identifier: MIT
#ifndef TORVO_FILTEREXPRESSION_H
#define TORVO_FILTEREXPRESSION_H

#include <torvo/torvo_export.h>
#include <torvo/variable.h>

#include <QtCore/qshareddata.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

namespace Torvo {

class Context;
class OutputStream;
class Parser;
class SafeString;
class FilterExpressionPrivate;
class FilterSource;

/**
 * A subject followed by a chain of filters, each with at most one argument:
 * «user.name|default:"nobody"|upper».
 *
 * The text is parsed once, when the expression is built, and the filters
 * are taken from the libraries the parser has loaded; resolve() evaluates
 * the chain and keeps the safety marks of strings consistent from one
 * filter to the next. Tags build their expressions in their node factory
 * and resolve them as their nodes render:
 *
 * \code
 * // in AbstractNodeFactory::getNode(): {% greet user.name|upper %}
 * Torvo::FilterExpression name(smartSplit(tagContent).at(1), p);
 * // in Node::render()
 * streamValueInContext(stream, name.resolve(c), c);
 * \endcode
 *
 * An expression is a value; copies share the same filter objects. Once
 * built, it may be resolved on any number of threads at once.
 */
class TORVO_EXPORT FilterExpression
{
public:
    /// An invalid expression, without a subject or filters.
    FilterExpression();
    /**
     * Parses \p text, which must be trimmed, taking the filters from the
     * libraries that \p parser has opened.
     *
     * \throws Exception on bad syntax (SyntaxError) or an unknown filter
     * (UnknownFilterError), or when a filter is written with an argument
     * otherwise than it declares (Filter::argumentUse()).
     */
    FilterExpression(const QString &text, Parser *parser);
    /// A copy of \p other, sharing its filters.
    FilterExpression(const FilterExpression &other);
    /// Destroys the expression.
    ~FilterExpression();
    /// Makes this expression a copy of \p other, sharing its filters.
    FilterExpression &operator=(const FilterExpression &other);

    /// The subject of the expression, before its filters.
    [[nodiscard]] Variable variable() const;
    /// The names of the filters, in order.
    [[nodiscard]] QStringList filters() const;
    /// Whether the chain has a filter at all; cheaper than filters().
    [[nodiscard]] bool hasFilters() const;
    /// Whether the text had a subject.
    [[nodiscard]] bool isValid() const;

    /**
     * Makes the expression strict or lenient.
     *
     * A strict expression fails to resolve, throwing Exception
     * (UndefinedVariableError), when its subject names something the
     * context lacks (Variable::resolveStrictly()), unless its filter chain
     * begins with `default` (the expression then stays lenient). The
     * message names the subject, and the line and template the expression
     * was parsed in. Tags make the expressions strict that must find their
     * subject, when the template has strict variables
     * (Parser::strictVariables()). Lenient by default.
     */
    void setStrict(bool strict);
    /// Whether the expression is strict; see setStrict().
    [[nodiscard]] bool isStrict() const;

    /**
     * Sets whether a subject the context lacks reaches the filters as None
     * (a null value) rather than as nothing.
     *
     * Tags that test or compare values read their expressions so
     * (`{% if x|default_if_none:y %}` is true when \c x is missing), while
     * `{{ x|default_if_none:y }}` writes nothing, as Django does. Without
     * filters the value stays invalid. Off by default.
     */
    void setMissingAsNone(bool none);
    /// Whether a missing subject reaches the filters as None; see setMissingAsNone().
    [[nodiscard]] bool missingAsNone() const;

    /**
     * Evaluates the chain with the values of \p c and writes the final
     * value's text, unescaped, to \p stream; returns the value.
     *
     * Filters escape as \p stream does. Throws Exception as resolve(Context *)
     * const does.
     */
    QVariant resolve(OutputStream *stream, Context *c) const;
    /**
     * Evaluates the chain with the values of \p c without writing anything.
     *
     * An invalid QVariant when the subject does not resolve and no filter
     * supplies a value.
     *
     * \throws Exception when the expression is strict and the subject is
     * missing (UndefinedVariableError), when a filter throws, or when the
     * render's limits are spent.
     */
    [[nodiscard]] QVariant resolve(Context *c) const;
    /**
     * Evaluates the chain as resolve(c) does, without copying the value
     * out of the context where it can be read in place.
     *
     * The result is either *holder, which receives the value, or the value
     * where the context keeps it: an item of the variables the context was
     * made from, or of a value bound with Context::bind(), or a part of
     * one. Such a value stays in place, unchanged, until the scope that
     * was innermost at the call is popped, whatever the context pushes,
     * inserts or binds meanwhile, so a tag that pushes its own scope
     * before the call may keep reading the result while it renders its
     * body; it must not change the value. A loop over shared data reads
     * it this way without writing to the reference counts that the
     * threads rendering the same data share.
     *
     *     QVariant held;
     *     const QVariant *items = m_items.resolveInPlace(c, &held);
     */
    [[nodiscard]] const QVariant *resolveInPlace(Context *c, QVariant *holder) const;
    /// The value as a list; empty when it is not one.
    [[nodiscard]] QVariantList toList(Context *c) const;
    /// Whether the value is true in a condition (variantIsTrue()).
    [[nodiscard]] bool isTrue(Context *c) const;

private:
    // Parses text with the filters of source, which may be null. The
    // source comes first, so that FilterExpression(text, nullptr) still
    // means the public constructor.
    FilterExpression(const FilterSource *source, const QString &text);

    /*
     * Evaluates the chain as resolve(c) does, with the filters escaping as
     * filterStream does. A string that the last filter returns comes in
     * *text, with its marks, and the result is true; otherwise the value
     * is in *value. Rendering writes such a string from there.
     */
    bool resolveForOutput(OutputStream *filterStream, Context *c, QVariant *value,
                          SafeString *text) const;
    friend class VariableNode;

    Q_DECLARE_PRIVATE(FilterExpression)
    QExplicitlySharedDataPointer<FilterExpressionPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_FILTEREXPRESSION_H
