// SPDX-License-Identifier: MIT
#ifndef TORVO_VARIABLE_H
#define TORVO_VARIABLE_H

#include <torvo/torvo_export.h>

#include <QtCore/qshareddata.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

namespace Torvo {

class Context;
class VariablePrivate;

/**
 * The smallest operand of the template language: a literal (42, 3.5,
 * "text") or a dotted name («user.name», «items.0») resolved in a Context,
 * either of them optionally wrapped in `_( )` to localize the value.
 *
 * A dotted name reads hash keys, list indexes and the properties of
 * objects and registered types, step by step; «Qt.AlignLeft» names a value
 * of an enumeration of the Qt namespace.
 *
 * All parsing happens in the constructor, which throws Exception on a
 * syntax error; resolve() only looks values up and never throws. A
 * Variable is a value; once built, it may be resolved on any number of
 * threads at once.
 */
class TORVO_EXPORT Variable
{
public:
    /// An invalid variable, built from no text.
    Variable();
    /**
     * Parses \p var: a number, a quoted string, or a dotted name, any of
     * them optionally wrapped in `_( )`.
     *
     * \throws Exception (SyntaxError) for a name that ends with a dot or
     * has a part beginning with an underscore.
     */
    explicit Variable(const QString &var);
    /// A copy of \p other.
    Variable(const Variable &other);
    /// Destroys the variable.
    ~Variable();
    /// Makes this variable a copy of \p other.
    Variable &operator=(const Variable &other);

    /// Whether the variable was built from non-empty text.
    [[nodiscard]] bool isValid() const;
    /// Whether the variable is a number or string literal.
    [[nodiscard]] bool isConstant() const;
    /// Whether the text was wrapped in `_( )`.
    [[nodiscard]] bool isLocalized() const;
    /// The value of a literal: an int, a double or a safe SafeString.
    [[nodiscard]] QVariant literal() const;
    /// The parts of a dotted name; empty for a literal.
    [[nodiscard]] QStringList lookups() const;

    /// The value in \p c; an invalid QVariant when a name does not resolve.
    [[nodiscard]] QVariant resolve(Context *c) const;
    /**
     * The value in \p c, failing for a name that does not resolve.
     *
     * A name whose value is null (an invalid QVariant stored in the context
     * or in a hash) is not missing.
     *
     * \throws Exception (UndefinedVariableError) naming the variable when
     * \p c lacks its name or one of the further parts of a dotted name is
     * missing or hidden by the sandbox.
     */
    [[nodiscard]] QVariant resolveStrictly(Context *c) const;
    /// Whether the value in \p c is true in a condition (variantIsTrue()).
    [[nodiscard]] bool isTrue(Context *c) const;

private:
    // The value as resolve() gives it, read where the context keeps it
    // when it stays there, else made in *holder (see FilterExpression::
    // resolveInPlace()).
    const QVariant *resolveInPlace(Context *c, QVariant *holder) const;
    friend class FilterExpression;
    friend class FilterExpressionPrivate;
    Q_DECLARE_PRIVATE(Variable)
    QExplicitlySharedDataPointer<VariablePrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_VARIABLE_H
