// SPDX-License-Identifier: MIT
#ifndef TORVO_LOADERTAGS_RENDERSTATE_H
#define TORVO_LOADERTAGS_RENDERSTATE_H

/*
 * What the loader tags keep while a template renders. It lives in the
 * context's RenderContext under a key of this library's own, so that the
 * nodes of every template taking part in one render (the template, its
 * parents, the templates it includes) see it.
 *
 * Inheritance. A template that extends another renders its parent in its
 * place, and each block of the parent renders the most derived version of
 * that block in the chain. The chain's BlockContext holds, for each block
 * name, the block nodes of the chain's templates, base-most first. A block
 * that renders takes the most derived one off its list for the length of
 * its render, so that {{ block.super }} inside it finds the next one:
 *
 *     page    {% extends "layout" %}{% block title %}Page{% endblock %}
 *     layout  {% extends "base" %}{% block title %}{{ block.super }}: Site{% endblock %}
 *     base    <title>{% block title %}Home{% endblock %}</title>
 *
 *     blocks["title"] = [base's, layout's, page's]
 *     base's block renders page's, whose output has no super;
 *     were it to ask, layout's would render, and from it base's.
 *
 * An included template starts afresh: it renders its own blocks, or its own
 * chain when it extends another template.
 *
 * Nesting. Every parent template and every included template renders one
 * level deeper on the stack. A render nests at most MaxNesting templates
 * inside the one it started with; a recursive include that stops under a
 * condition may use them all, while an inheritance cycle is caught by name
 * before that. Since a template may also nest its tags deeply, a level
 * also fails when the thread's stack is nearly used up (measured on the
 * thread's real stack, so the bound holds for any stack size); templates
 * that stay within MaxNesting use far less on common stacks (some kilobytes
 * a level), so this bound only stops a render that would otherwise crash.
 */

#include <torvo/exception.h>
#include <torvo/template.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

namespace Torvo {
class Context;
class FilterExpression;
class Node;
class Parser;
} // namespace Torvo

class BlockNode;

/// How many templates a render may nest inside the one it started with.
constexpr int MaxNesting = 100;

/// The blocks and the templates of one inheritance chain being rendered.
class BlockContext
{
public:
    /// A chain that starts with the template first, called name.
    BlockContext(const Torvo::TemplateImpl *first, const QString &name);

    /// Makes each block the base-most of its name so far.
    void addBlocks(const QList<BlockNode *> &blocks);
    /// Takes the most derived block of that name off its list; null when none is left.
    const BlockNode *takeBlock(const QString &name);
    /// Puts a block taken with takeBlock() back.
    void putBack(const BlockNode *block);
    [[nodiscard]] bool hasBlock(const QString &name) const;

    /// Appends the parent that the chain renders next.
    void appendTemplate(const Torvo::TemplateImpl *parent, const QString &name);
    /// The template of the chain that renders now: the last one appended.
    [[nodiscard]] const Torvo::TemplateImpl *current() const { return m_templates.constLast(); }
    [[nodiscard]] bool containsTemplate(const Torvo::TemplateImpl *t) const;
    /// The names of the chain's templates, most derived first.
    [[nodiscard]] const QStringList &names() const { return m_names; }
    /// The origins of the chain's templates that have one.
    [[nodiscard]] QStringList origins() const;
    /// Whether the chain has used the template t, loaded as name: one of
    /// the same origin, or, for a template without one, of the same name.
    [[nodiscard]] bool hasUsed(const Torvo::TemplateImpl &t, const QString &name) const;

private:
    QHash<QString, QList<const BlockNode *>> m_blocks;
    QList<const Torvo::TemplateImpl *> m_templates;
    QStringList m_names;
};

struct RenderState
{
    int depth = 0;                  ///< templates nested around the one rendering
    BlockContext *blocks = nullptr; ///< the inheritance chain rendering, if any
};

/// The state of the innermost StateScope of the render, or null.
[[nodiscard]] const RenderState *currentState(Torvo::Context *c);

/*
 * The state for rendering a template one level deeper than outer (null at
 * the first level), in the chain blocks. Throws, saying that node cannot
 * verb name, when the render nests as deep as it may already.
 */
[[nodiscard]] RenderState nestedState(const RenderState *outer, BlockContext *blocks,
                                      const Torvo::Node *node, const QString &verb,
                                      const QString &name);

/// Throws as nestedState() does when the thread's stack is nearly used up.
void checkStack(const Torvo::Node *node, const QString &verb, const QString &name);

/*
 * Makes a state current in the context's render context for the lifetime of
 * the scope and restores the one before at its end, however the scope is
 * left, so that the render context never points at a state that is gone.
 * The state must outlive the scope. A render context without a level (nodes
 * rendered outside a template's render) gets one for the length of the
 * scope, since otherwise it would keep nothing and nesting would go uncounted.
 */
class StateScope
{
public:
    StateScope(Torvo::Context *c, RenderState *state);
    ~StateScope();

private:
    Q_DISABLE_COPY(StateScope)
    Torvo::Context *m_context;
    QVariant m_previous;
    bool m_ownLevel;
};

/// The name of the template of node, for messages; empty without one.
[[nodiscard]] QString templateName(const Torvo::Node *node);

/*
 * The template name that expression, written as text in a tag called
 * tagName of node's template, gives in the context. An empty name is an
 * error.
 */
[[nodiscard]] QString resolveTemplateName(const Torvo::Node *node,
                                          const Torvo::FilterExpression &expression,
                                          const QString &text, const QString &tagName,
                                          Torvo::Context *c);

/*
 * The template called name, which node wants to extend or include (verb),
 * loaded through the engine of node's template from the first source whose
 * origin is not skipped. Throws, naming both templates, when the engine
 * cannot provide it or it failed to compile.
 */
[[nodiscard]] Torvo::Template loadTemplate(const Torvo::Node *node, const QString &name,
                                           const QString &verb, Torvo::Context *c,
                                           const QStringList &skippedOrigins = {});

/// The name that expression gives whatever the context: that of a literal
/// without filters; null otherwise.
[[nodiscard]] QString literalTemplateName(const Torvo::FilterExpression &expression);

/*
 * Tells the parser that the template being compiled loads the template
 * that expression names, when it is a literal name without filters.
 */
void noteTemplateDependency(const Torvo::FilterExpression &expression, Torvo::Parser *p);

/// «Template page cannot include row: reason».
[[nodiscard]] Torvo::Exception cannot(const Torvo::Node *node, const QString &verb,
                                      const QString &name, const QString &reason,
                                      Torvo::Error code = Torvo::SyntaxError);

#endif // TORVO_LOADERTAGS_RENDERSTATE_H
