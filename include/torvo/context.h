// SPDX-License-Identifier: MIT
#ifndef TORVO_CONTEXT_H
#define TORVO_CONTEXT_H

#include <torvo/exception.h>
#include <torvo/sourcelocation.h>
#include <torvo/torvo_export.h>

#include <QtCore/qlist.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <chrono>
#include <memory>
#include <utility>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

namespace Torvo {

class AbstractLocalizer;
class ContextPrivate;
class RenderContext;

/**
 * Everything a render reads besides the template: the variables, as a stack
 * of scopes; the auto-escape and auto-localize switches; the media settings
 * and the external media collected while rendering; the per-render node
 * data; the localizer.
 *
 * An application fills a context with the values its template reads and
 * hands it to TemplateImpl::render():
 *
 * \code
 * Torvo::Context context;
 * context.insert(QStringLiteral("title"), QStringLiteral("Orders"));
 * context.insert(QStringLiteral("orders"), orderList); // a QVariantList
 * const QString html = page->render(&context);
 * if (context.renderError() != Torvo::NoError)
 *     qWarning() << context.renderErrorString();
 * \endcode
 *
 * Scopes are numbered from the innermost (0, the one pushed last) outwards.
 * A name is looked up from the innermost scope out, so a value inserted
 * after push() shadows outer values of the same name until pop(). Tags that
 * set variables for their bodies (`{% with %}`, `{% for %}`) push a scope
 * and pop it afterwards.
 *
 * A Context is a value: copying it copies the scopes (implicitly shared, so
 * the copies change independently) and the settings. The render context and
 * the localizer stay with their context: a copy starts with a fresh render
 * context and the null localizer, and assignment keeps the target's own.
 *
 * \par Threads
 * A context serves one render at a time; concurrent renders, of one
 * template or of several, each need a context of their own. A context
 * records the outcome of the last render made with it, so that the thread
 * that rendered learns how its own render ended even while other threads
 * render the same template. The localizer may be shared by contexts that
 * render concurrently as long as nobody changes its locale or catalogs
 * meanwhile. See \ref threads.
 */
class TORVO_EXPORT Context
{
public:
    /**
     * How tag libraries should write media URLs.
     *
     * The library stores the value and hands it back unchanged, never
     * interpreting it; tag libraries may use values of their own beyond the
     * two named here.
     */
    enum UrlType : int {
        AbsoluteUrls = 0, ///< Absolute URLs; the default.
        RelativeUrls ///< URLs relative to relativeMediaPath().
    };

    /// A context with one empty scope.
    Context();
    /// A context with one scope holding \p variables.
    explicit Context(const QVariantHash &variables);
    /// A copy of the scopes and settings of \p other, with a fresh render
    /// context and the null localizer.
    Context(const Context &other);
    /// Takes the scopes and settings of \p other; keeps this context's own
    /// render context and localizer.
    Context &operator=(const Context &other);
    /// Destroys the context.
    ~Context();

    /**
     * The value of \p name in the innermost scope that holds it, or an
     * invalid QVariant.
     *
     * A QString comes back as a SafeString with the same text that is not
     * safe; every other value, SafeStrings included, as it was stored.
     */
    [[nodiscard]] QVariant lookup(const QString &name) const;

    /// Opens a new innermost scope.
    void push();
    /// Drops the innermost scope; does nothing when no scope is left.
    void pop();

    /// Stores \p value as \p name in the innermost scope (one is opened
    /// first when pop() has left none).
    void insert(const QString &name, const QVariant &value);
    /**
     * Stores \p value in the innermost scope that already holds \p name,
     * else as insert() does.
     *
     * A tag that updates a variable it made before (a named cycle) reaches
     * it this way from inside nested scopes.
     */
    void insertUpward(const QString &name, const QVariant &value);
    /// Stores the \p object pointer, not owned, as a QVariant of type
    /// QObject*; templates read its properties.
    void insert(const QString &name, QObject *object);

    /**
     * A value that the context reads in place instead of holding a copy,
     * such as the current item of a loop; see Context::bind().
     *
     * Its owner points #value at the item and may move it to the next item
     * without calling the context. #bound is true while the context reads
     * the binding; it turns false when the context stops (the name is
     * inserted again in the same scope, the scope is popped or too large to
     * read bindings), and the owner calls Context::bind() again if it still wants
     * the name bound.
     *
     * \warning The owner keeps the binding and the value it points at alive
     * and unchanged until the scope is popped; copies of the context and
     * Context::stackHash() copy the value.
     */
    struct Binding
    {
        /// The value the bound name stands for; owned by the binding's owner.
        const QVariant *value = nullptr;
        /// Whether the context still reads this binding; set by the context.
        bool bound = false;
    };

    /// Makes \p name in the innermost scope stand for `*binding->value`,
    /// read in place while `binding->bound` stays true. Used by loop tags.
    void bind(const QString &name, Binding *binding);

    /// A copy of the scope at \p index (0 = innermost); empty when out of range.
    [[nodiscard]] QVariantHash stackHash(int index) const;

    /**
     * Whether strings that are not safe are escaped as they are written.
     *
     * On for a new context, as templates for HTML need; an application
     * writing plain text turns it off. `{% autoescape %}` changes it for
     * its body.
     */
    [[nodiscard]] bool autoEscape() const;
    /// Turns auto-escaping on or off; see autoEscape().
    void setAutoEscape(bool autoEscape);

    /**
     * Whether values written by `{{ }}` are localized.
     *
     * Numbers, dates and times are then written in the localizer's form
     * (AbstractLocalizer::localizeValue()), as `{% localize on %}` asks for
     * its body. Off by default.
     */
    [[nodiscard]] bool autoLocalize() const;
    /// Turns localizing of written values on or off; see autoLocalize().
    void setAutoLocalize(bool autoLocalize);

    /// A switch stored for tag libraries; the library itself never reads it.
    [[nodiscard]] bool isMutating() const;
    /// Sets the switch that isMutating() returns.
    void setMutating(bool mutating);

    /// Records media that a render refers to, for the application, as a
    /// pair of strings whose meaning tag libraries define.
    void addExternalMedia(const QString &first, const QString &second);
    /// The media recorded by addExternalMedia(), oldest first. A render
    /// starts by clearing them.
    [[nodiscard]] QList<std::pair<QString, QString>> externalMedia() const;
    /// Forgets the media recorded by addExternalMedia().
    void clearExternalMedia();

    /// How tag libraries should write media URLs; AbsoluteUrls by default.
    [[nodiscard]] UrlType urlType() const;
    /// Sets how tag libraries should write media URLs.
    void setUrlType(UrlType type);

    /// The path that relative media URLs start from; stored for tag
    /// libraries, the library itself never interprets it.
    [[nodiscard]] QString relativeMediaPath() const;
    /// Sets the path that relativeMediaPath() returns.
    void setRelativeMediaPath(const QString &path);

    /// This context's own render context, for node data kept during one
    /// render; valid for the life of the context.
    [[nodiscard]] RenderContext *renderContext() const;

    /**
     * The error code of the last render of a template with this context;
     * NoError after a successful render.
     *
     * This and the accessors beside it tell the outcome as the template's
     * TemplateImpl::error(), TemplateImpl::errorString(),
     * TemplateImpl::errorDescription(), TemplateImpl::errorLocation() and
     * TemplateImpl::errorTrace() do for its last render. Unlike the
     * template's, these belong to the render made with this context alone,
     * whatever other threads render meanwhile.
     */
    [[nodiscard]] Error renderError() const;
    /// The message of the last render's error; empty after a success.
    [[nodiscard]] QString renderErrorString() const;
    /// The last render's error without details of place; empty after a success.
    [[nodiscard]] QString renderErrorDescription() const;
    /// Where the last render failed; an unknown location after a success.
    [[nodiscard]] SourceLocation renderErrorLocation() const;
    /// The failing construct first, then the tags that led to it through
    /// other templates; empty after a success.
    [[nodiscard]] QList<SourceLocation> renderErrorTrace() const;

    /**
     * Counts \p passes of a loop against the budget of the render in
     * progress (SandboxPolicy::setIterationLimit()) and checks its time
     * limit.
     *
     * A tag that repeats its body calls it once before each pass, so that
     * a sandbox bounds its loops as well:
     *
     * \code
     * for (const QVariant &item : items) {
     *     c->countLoopPass();
     *     ...
     *     m_body.render(stream, c);
     * }
     * \endcode
     *
     * A loop that knows its number of passes may count them all before it
     * starts, as `{% for %}` does: it then stops before its first pass when
     * they would go beyond the limit. Rendering a node list checks the
     * time as well. Outside a render with such limits it only returns.
     *
     * \throws Exception (RenderLimitError) when the iteration budget or
     * the time is spent.
     */
    void countLoopPass(qint64 passes = 1);
    /// Throws Exception (RenderLimitError) when the render's time limit
    /// has passed; for long work of a tag that is not a loop.
    void checkRenderTime() const;
    /**
     * The time left to the render in progress under its time limit
     * (SandboxPolicy::setTimeLimit()); -1 ms without a limit.
     *
     * A tag that waits or computes for a while bounds its own work by it.
     */
    [[nodiscard]] std::chrono::milliseconds renderTimeLeft() const;

    /**
     * The localizer that formats and translates for this context; never
     * null.
     *
     * By default the null localizer, which formats without a locale
     * (numbers in C form, dates and times in Qt::TextDate form) and never
     * translates.
     */
    [[nodiscard]] QSharedPointer<AbstractLocalizer> localizer() const;
    /// Sets the localizer; a null pointer installs the null localizer.
    void setLocalizer(QSharedPointer<AbstractLocalizer> localizer);

private:
    // The stored value itself, without lookup()'s copy and string wrapping;
    // null when no scope has the name.
    [[nodiscard]] const QVariant *find(const QString &name) const;
    friend class VariableNode;
    friend class Variable;
    friend class VariablePrivate;

    // A render sets up and ends its use of the context in place.
    friend class TemplateImpl;
    // Node lists check the nesting of a render against the floor; nodes
    // read the escaping and localizing switches inline as they write.
    friend class NodeList;
    friend class Node;
    // Filter expressions check the render's time before each filter.
    friend class FilterExpressionPrivate;

    Q_DECLARE_PRIVATE(Context)
    std::unique_ptr<ContextPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_CONTEXT_H
