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

/**
 * A compiled template as the engine hands it out: a shared pointer to a
 * TemplateImpl.
 *
 * The engine and its loaders make templates (Engine::loadByName(),
 * Engine::newTemplate()); copies of the pointer share one template, which
 * goes when the last copy does.
 */
using Template = QSharedPointer<TemplateImpl>;

/**
 * A compiled template: the node tree of one template text, rendered any
 * number of times against a Context.
 *
 * Applications get templates from an Engine and use them through the
 * Template pointer:
 *
 * \code
 * Torvo::Template t = engine.newTemplate(QStringLiteral("Hello {{ name }}!"),
 *                                        QStringLiteral("greeting"));
 * Torvo::Context c({{QStringLiteral("name"), QStringLiteral("world")}});
 * const QString text = t->render(&c); // "Hello world!"
 * \endcode
 *
 * Errors never escape: a failed compile or render leaves its code and
 * message in error() and errorString() and logs one warning in the logging
 * category "vx.torvo". A failed compile keeps the nodes of the last
 * successful one; a failed render keeps what was written before the error.
 *
 * Where the error is comes as data: errorLocation() is the construct that
 * failed (line and column from 1; line 0 when only the template is known),
 * errorTrace() adds the `{% include %}` or `{% extends %}` in each template
 * that led there, and errorDescription() says what went wrong without the
 * line and template name that some messages carry (see \ref errors).
 *
 * A template takes the engine's smart-trimming, trim-blocks and
 * strict-variables settings, and its sandbox policy, as they are when it is
 * made, and keeps them. Its name, which errors show, is its
 * \c objectName().
 *
 * \par Threads
 * Once compiled, a template may be rendered by any number of threads at
 * the same time, each with its own Context and OutputStream; a render
 * writes nothing into the node tree. The error accessors then describe
 * whichever render finished last; a thread learns the outcome of its own
 * render, with its place, from the Context it rendered with
 * (Context::renderError() and the accessors beside it). setContent() and
 * setNodeList() change the tree and must not run while the template
 * renders.
 */
class TORVO_EXPORT TemplateImpl : public QObject
{
    Q_OBJECT
public:
    /**
     * An empty template of \p engine, without smart trimming.
     *
     * Applications get templates from Engine::loadByName() or
     * Engine::newTemplate() instead; template loaders make them with this
     * constructor or the next and call setContent().
     */
    explicit TemplateImpl(const Engine *engine, QObject *parent = nullptr);
    /// An empty template of \p engine, smart-trimmed when \p smartTrim is
    /// true (Engine::setSmartTrimEnabled()).
    TemplateImpl(const Engine *engine, bool smartTrim, QObject *parent = nullptr);
    /// Destroys the template and its nodes.
    ~TemplateImpl() override;

    /**
     * Lexes and parses \p templateString into the template's nodes; empty
     * text changes nothing.
     *
     * A compile error does not throw: it is kept in error() and the
     * accessors beside it, and the nodes of the last successful compile
     * stay.
     */
    void setContent(const QString &templateString);

    /**
     * Renders the template with the values of \p c and returns the text.
     *
     * On an error the text written before it comes back, and the error is
     * kept in \p c (Context::renderError()) and in the template. \p c must
     * not be null.
     */
    [[nodiscard]] QString render(Context *c) const;
    /**
     * Renders the template into \p stream with the values of \p c and
     * returns \p stream.
     *
     * Errors are kept as render(Context *) const keeps them. The stream
     * decides how strings are escaped (see OutputStream). \p c must not be
     * null.
     */
    OutputStream *render(OutputStream *stream, Context *c) const;

    /// The top-level nodes of the template, in order.
    [[nodiscard]] NodeList nodeList() const;
    /// Replaces the top-level nodes; for code that builds a template
    /// without text. The template does not take ownership of the nodes.
    void setNodeList(const NodeList &list);

    /// The error code of the last compile or render; NoError after a success.
    [[nodiscard]] Error error() const;
    /// The message of the last compile or render error, which may name the
    /// line and the template; empty without an error.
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
    /// (Engine::setStrictVariables() when the template was made).
    [[nodiscard]] bool strictVariables() const;

    /**
     * Whether the template follows a sandbox policy: the engine's when the
     * template was made (Engine::setSandboxPolicy()), kept for its life.
     *
     * The policy's libraries were checked as it compiled; its properties
     * and budgets hold for every render of it.
     */
    [[nodiscard]] bool hasSandboxPolicy() const;
    /// The template's policy; a default-constructed one when it has none.
    [[nodiscard]] SandboxPolicy sandboxPolicy() const;

    /// The names of the templates this one extends or includes by a literal
    /// name, as its tags reported them to the parser of its last successful
    /// compile (Parser::addTemplateDependency()).
    [[nodiscard]] QStringList templateDependencies() const;

    /**
     * Where the template's text came from, as its loader names it.
     *
     * The canonical path of its file for the file-system loader, a name of
     * the loader's own for others. Two templates of one name from different
     * places have different origins; `{% extends %}` skips the origins its
     * chain has used already, so that a template may extend another of its
     * own name further down the search path. Empty for a template made from
     * text by Engine::newTemplate() and for a template that was not found.
     */
    [[nodiscard]] QString origin() const;
    /// Sets the origin(); called by template loaders as they make the template.
    void setOrigin(const QString &origin);

private:
    void setError(Error type, const QString &message) const;
    friend class Engine;

    Q_DECLARE_PRIVATE(TemplateImpl)
    std::unique_ptr<TemplateImplPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_TEMPLATE_H
