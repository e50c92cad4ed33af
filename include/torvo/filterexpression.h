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

/*
 * A subject followed by a chain of filters, each with at most one argument:
 * «user.name|default:"nobody"|upper». The text is parsed once, when the
 * expression is built, and the filters are taken from the libraries the
 * parser has loaded; resolve() evaluates the chain and keeps the safety
 * marks of strings consistent from one filter to the next.
 *
 * Copies share the same filter objects.
 */
class TORVO_EXPORT FilterExpression
{
public:
    FilterExpression();
    /// Parses text, which must be trimmed; throws Exception on bad syntax
    /// or an unknown filter.
    FilterExpression(const QString &text, Parser *parser);
    FilterExpression(const FilterExpression &other);
    ~FilterExpression();
    FilterExpression &operator=(const FilterExpression &other);

    [[nodiscard]] Variable variable() const;
    /// The names of the filters, in order.
    [[nodiscard]] QStringList filters() const;
    /// Whether the chain has a filter at all; cheaper than filters().
    [[nodiscard]] bool hasFilters() const;
    /// The text had a subject.
    [[nodiscard]] bool isValid() const;

    /*
     * A strict expression fails to resolve, throwing Exception
     * (UndefinedVariableError), when its subject names something the
     * context lacks (Variable::resolveStrictly), unless its filter chain
     * begins with default. The message names the
     * subject, and the line and template the expression was parsed in.
     * Tags make the expressions strict that must find their subject, when
     * the template has strict variables (Parser::strictVariables()).
     */
    void setStrict(bool strict);
    [[nodiscard]] bool isStrict() const;

    /*
     * Whether a subject the context lacks reaches the filters as None (a
     * null value) rather than as nothing. Tags that test or compare values
     * read their expressions so ({% if x|default_if_none:y %} is true
     * when x is missing), while {{ x|default_if_none:y }} writes nothing,
     * as Django does. Without filters the value stays invalid.
     */
    void setMissingAsNone(bool none);
    [[nodiscard]] bool missingAsNone() const;

    /// Evaluates the chain and writes the final text, unescaped, to stream.
    QVariant resolve(OutputStream *stream, Context *c) const;
    /// Evaluates the chain without writing anything.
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
