// SPDX-License-Identifier: MIT
#ifndef TORVO_DEFAULTTAGS_TAGS_P_H
#define TORVO_DEFAULTTAGS_TAGS_P_H

#include "tagsyntax.h"
#include "writtentext.h"

#include <torvo/context.h>
#include <torvo/filterexpression.h>

#include <QtCore/qhash.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

namespace Torvo {
class AbstractNodeFactory;
class Node;
class NodeList;
class OutputStream;
class Parser;
} // namespace Torvo

/*
 * The pieces the tags of this library share. The tags themselves are
 * grouped by what they do; each group adds its factories to the library's
 * table.
 */

namespace Torvo::DefaultTags {

enum class ForLoopField;

using FactoryHash = QHash<QString, AbstractNodeFactory *>;

/// if, ifequal, ifnotequal, ifchanged
void addConditionTags(FactoryHash &factories);
/// for, cycle, resetcycle, regroup
void addLoopTags(FactoryHash &factories);
/// with, autoescape, filter, spaceless
void addScopeTags(FactoryHash &factories);
/// comment, firstof, load, lorem, now, templatetag, verbatim, widthratio
void addTextTags(FactoryHash &factories);

using PluginSupport::parseBody;
using PluginSupport::throwSyntaxError;

/*
 * A tag argument: a filter expression, where the bare words True, False and
 * None mean the booleans and a null value unless the context has a value of
 * that name.
 */
class Argument
{
public:
    Argument() = default;
    Argument(const QString &text, Parser *parser);

    [[nodiscard]] QVariant resolve(Context *c) const;
    /// Whether the value that resolve() gives is true.
    [[nodiscard]] bool isTrue(Context *c) const;
    /// As resolve(), read in place where the context keeps the value
    /// (FilterExpression::resolveInPlace()), else made in *holder.
    [[nodiscard]] const QVariant *resolveInPlace(Context *c, QVariant *holder) const;
    /// The value of a literal without filters, which no context changes;
    /// null for any other argument.
    [[nodiscard]] const QVariant *constant() const { return m_constant ? &*m_constant : nullptr; }
    /// Makes a missing subject an error (FilterExpression::setStrict); the
    /// bare words True, False and None still mean their values.
    void setStrict(bool strict) { m_expression.setStrict(strict && !m_builtin.isValid()); }
    /// Lets the filters see a missing subject as None, as the tags that
    /// test or compare values read it (FilterExpression::setMissingAsNone).
    void setMissingAsNone(bool none) { m_expression.setMissingAsNone(none); }

private:
    FilterExpression m_expression;
    QVariant m_builtin; ///< what True, False and None stand for; invalid for other words
    // The value of a literal without filters, which no context changes.
    std::optional<QVariant> m_constant;
    // For «forloop.counter» and the like, without filters: the attribute,
    // read straight from the loop's record when forloop is one.
    std::optional<ForLoopField> m_loopField;
};

/*
 * The items a loop over the argument's value passes through: a list read
 * in place where the context keeps it, so that a loop over data shared by
 * threads writes to none of its reference counts; any other value turned
 * into a list in *converted. What the context keeps in place stays for as
 * long as the scope the loop pushed before calling this.
 */
[[nodiscard]] const QVariantList &loopItems(const Argument &argument, Context *c, QVariant *held,
                                           QVariantList *converted);

/// What a tag's argument gives for a subject the context lacks.
enum class Missing { Nothing, None };

[[nodiscard]] Argument argument(const QString &text, Parser *parser, Missing missing);
[[nodiscard]] QList<Argument> argumentList(const QStringList &texts, Parser *parser,
                                           Missing missing = Missing::Nothing);

/// Opens a scope of the context for as long as it lives, so that a failing
/// render leaves the context's scopes as it found them.
class ScopeGuard
{
public:
    explicit ScopeGuard(Context *c)
        : m_context(c)
    {
        m_context->push();
    }
    ~ScopeGuard() { m_context->pop(); }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

private:
    Context *m_context;
};

using PluginSupport::renderToString;

/// A value as node would write it with streamValueInContext into stream, as text.
[[nodiscard]] QString valueToString(const Node *node, const QVariant &value,
                                    const OutputStream *stream, Context *c);

} // namespace Torvo::DefaultTags

#endif // TORVO_DEFAULTTAGS_TAGS_P_H
