// SPDX-License-Identifier: MIT
#ifndef TORVO_TEMPLATE_H
#define TORVO_TEMPLATE_H

#include <torvo/exception.h>
#include <torvo/node.h>
#include <torvo/sandboxpolicy.h>
#include <torvo/torvo_export.h>

#include <QtCore/qobject.h>
#include <QtCore/qsharedpointer.h>

#include <memory>

namespace Torvo {

class Context;
class Engine;
class OutputStream;
class TemplateImpl;
class TemplateImplPrivate;

/// A compiled template as the engine hands it out.
using Template = QSharedPointer<TemplateImpl>;

/*
 * A compiled template: the node tree of one template text, rendered any
 * number of times against a Context.
 *
 * Errors never escape: a failed compile or render leaves its code and
 * message in error() and errorString() and logs one warning in "vx.torvo".
 * A failed compile keeps the nodes of the last successful one; a failed
 * render keeps what was written before the error.
 *
 * Where the error is comes as data: errorLocation() is the construct that
 * failed (line and column from 1; line 0 when only the template is known),
 * errorTrace() adds the {% include %} or {% extends %} in each template
 * that led there, and errorDescription() says what went wrong without the
 * line and template name that some messages carry.
 *
 * A template takes the engine's trim-blocks and strict-variables settings,
 * and its sandbox policy, as they are when it is made, and keeps them.
 *
 * Threads: once compiled, a template may be rendered by any number of
 * threads at the same time, each with its own Context and OutputStream; a
 * render writes nothing into the node tree. The error accessors then
 * describe whichever render finished last; a thread learns the outcome of
 * its own render, with its place, from the Context it rendered with
 * (Context::renderError() and the accessors beside it). setContent() and
 * setNodeList() change the tree and must not run while the template
 * renders.
 */
class TORVO_EXPORT TemplateImpl : public QObject
{
    Q_OBJECT
public:
    explicit TemplateImpl(const Engine *engine, QObject *parent = nullptr);
    TemplateImpl(const Engine *engine, bool smartTrim, QObject *parent = nullptr);
    ~TemplateImpl() override;

    /// Lexes and parses text; empty text changes nothing.
    void setContent(const QString &templateString);

    [[nodiscard]] QString render(Context *c) const;
    OutputStream *render(OutputStream *stream, Context *c) const;

    [[nodiscard]] NodeList nodeList() const;
    void setNodeList(const NodeList &list);

    [[nodiscard]] Error error() const;
    [[nodiscard]] QString errorString() const;
    /// The error of the last compile or render without details of place.
    [[nodiscard]] QString errorDescription() const;
    /// Where the last compile or render failed; unknown without an error.
    [[nodiscard]] SourceLocation errorLocation() const;
    /// The failing construct first, then the tags that led to it through
    /// other templates; empty without an error.
    [[nodiscard]] QList<SourceLocation> errorTrace() const;

    /// The engine that made the template, or null once it is gone.
    [[nodiscard]] Engine *engine() const;

    /// Whether a variable the context lacks is an error in this template
    /// (Engine::setStrictVariables when the template was made).
    [[nodiscard]] bool strictVariables() const;

    /*
     * Whether the template follows a sandbox policy: the engine's when the
     * template was made (Engine::setSandboxPolicy()), kept for its life.
     * The policy's libraries were checked as it compiled; its properties
     * and budgets hold for every render of it.
     */
    [[nodiscard]] bool hasSandboxPolicy() const;
    /// The template's policy; a default one when it has none.
    [[nodiscard]] SandboxPolicy sandboxPolicy() const;

    /// The names of the templates this one extends or includes by a literal
    /// name, as its tags reported them to the parser of its last successful
    /// compile (Parser::addTemplateDependency).
    [[nodiscard]] QStringList templateDependencies() const;

    /*
     * Where the template's text came from, as its loader names it: the
     * canonical path of its file for the file-system loader, a name of the
     * loader's own for others. Two templates of one name from different
     * places have different origins; {% extends %} skips the origins its
     * chain has used already, so that a template may extend another of its
     * own name further down the search path. Empty for a template made from
     * text by Engine::newTemplate() and for a template that was not found.
     */
    [[nodiscard]] QString origin() const;
    void setOrigin(const QString &origin);

private:
    void setError(Error type, const QString &message) const;
    friend class Engine;

    Q_DECLARE_PRIVATE(TemplateImpl)
    std::unique_ptr<TemplateImplPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_TEMPLATE_H
