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

/*
 * The smallest operand of the template language: a literal (42, 3.5,
 * "text") or a dotted name («user.name», «items.0») resolved in a Context,
 * either of them optionally wrapped in _( ) to localize the value.
 *
 * All parsing happens in the constructor, which throws Exception on a
 * syntax error; resolve() only looks values up and never throws.
 */
class TORVO_EXPORT Variable
{
public:
    Variable();
    explicit Variable(const QString &var);
    Variable(const Variable &other);
    ~Variable();
    Variable &operator=(const Variable &other);

    /// The variable was built from non-empty text.
    [[nodiscard]] bool isValid() const;
    /// A number or string literal.
    [[nodiscard]] bool isConstant() const;
    /// The text was wrapped in _( ).
    [[nodiscard]] bool isLocalized() const;
    /// The value of a literal: an int, a double or a safe SafeString.
    [[nodiscard]] QVariant literal() const;
    /// The parts of a dotted name.
    [[nodiscard]] QStringList lookups() const;

    /// The value in c; an invalid QVariant when a name does not resolve.
    [[nodiscard]] QVariant resolve(Context *c) const;
    /*
     * The value in c; throws Exception (UndefinedVariableError) naming the
     * variable when c lacks its name or one of the further parts of a
     * dotted name is missing. A name whose value is null (an invalid
     * QVariant stored in the context or in a hash) is not missing.
     */
    [[nodiscard]] QVariant resolveStrictly(Context *c) const;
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
