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

/*
 * Everything a render reads besides the template: the variables, as a stack
 * of scopes; the auto-escape and auto-localize switches; the media settings
 * and the external media collected while rendering; the per-render node
 * data; the localizer.
 *
 * Scopes are numbered from the innermost (0, the one pushed last) outwards.
 * A name is looked up from the innermost scope out, so a value inserted
 * after push() shadows outer values of the same name until pop().
 *
 * A Context is a value: copying it copies the scopes (implicitly shared, so
 * the copies change independently) and the settings. The render context and
 * the localizer stay with their context: a copy starts with a fresh render
 * context and the null localizer, and assignment keeps the target's own.
 *
 * Threads: a context serves one render at a time; concurrent renders, of
 * one template or of several, each need a context of their own. A context
 * records the outcome of the last render made with it, so that the thread
 * that rendered learns how its own render ended even while other threads
 * render the same template. The localizer may be shared by contexts that
 * render concurrently as long as nobody changes its locale or catalogs
 * meanwhile.
 */
class TORVO_EXPORT Context
{
public:
    /*
     * How tag libraries should write media URLs. The library stores the
     * value and hands it back unchanged, never interpreting it; tag
     * libraries may use values of their own beyond the two named here.
     */
    enum UrlType : int {
        AbsoluteUrls = 0, ///< the default
        RelativeUrls
    };

    /// One empty scope.
    Context();
    /// One scope holding the variables.
    explicit Context(const QVariantHash &variables);
    Context(const Context &other);
    Context &operator=(const Context &other);
    ~Context();

    /*
     * The value of the innermost scope that holds the name, or an invalid
     * QVariant. A QString comes back as a SafeString with the same text that
     * is not safe; every other value, SafeStrings included, as it was stored.
     */
    [[nodiscard]] QVariant lookup(const QString &name) const;

    /// Opens a new innermost scope.
    void push();
    /// Drops the innermost scope; does nothing when no scope is left.
    void pop();

    /// Stores the value in the innermost scope (one is opened first when
    /// pop() has left none).
    void insert(const QString &name, const QVariant &value);
    /*
     * Stores the value in the innermost scope that already holds the name,
     * else as insert() does. A tag that updates a variable it made before
     * (a named cycle) reaches it this way from inside nested scopes.
     */
    void insertUpward(const QString &name, const QVariant &value);
    /// Stores the object pointer, not owned, as a QVariant of type QObject*.
    void insert(const QString &name, QObject *object);

    /*
     * A value that the context reads in place instead of holding a copy,
     * such as the current item of a loop: its owner points value at the
     * item and may move it to the next item without calling the context.
     * bound is true while the context reads the binding; it turns false
     * when the context stops (the name is inserted again in the same
     * scope, the scope is popped or too large to read bindings), and the
     * owner calls bind() again if it still wants the name bound. The
     * owner keeps the binding and the value it points at alive and
     * unchanged until the scope is popped; copies of the context and
     * stackHash() copy the value.
     */
    struct Binding
    {
        const QVariant *value = nullptr;
        bool bound = false;
    };

    /// Makes name in the innermost scope stand for *binding->value, read in
    /// place while binding->bound stays true.
    void bind(const QString &name, Binding *binding);

    /// A copy of the scope at the index (0 = innermost); empty when out of range.
    [[nodiscard]] QVariantHash stackHash(int index) const;

    [[nodiscard]] bool autoEscape() const;
    void setAutoEscape(bool autoEscape);

    /*
     * Whether values written by {{ }} are localized: numbers, dates and
     * times in the localizer's form (AbstractLocalizer::localizeValue()),
     * as {% localize on %} asks for its body. Off by default.
     */
    [[nodiscard]] bool autoLocalize() const;
    void setAutoLocalize(bool autoLocalize);

    /// Stored for tag libraries; the library itself never reads it.
    [[nodiscard]] bool isMutating() const;
    void setMutating(bool mutating);

    /// Media that a render refers to, collected for the application as
    /// pairs of strings whose meaning tag libraries define; oldest first.
    void addExternalMedia(const QString &first, const QString &second);
    [[nodiscard]] QList<std::pair<QString, QString>> externalMedia() const;
    void clearExternalMedia();

    [[nodiscard]] UrlType urlType() const;
    void setUrlType(UrlType type);

    /// Stored for tag libraries; the library itself never interprets it.
    [[nodiscard]] QString relativeMediaPath() const;
    void setRelativeMediaPath(const QString &path);

    /// This context's own render context, valid for the life of the context.
    [[nodiscard]] RenderContext *renderContext() const;

    /*
     * How the last render of a template with this context ended, as the
     * template's error(), errorString(), errorDescription(), errorLocation()
     * and errorTrace() tell it for its last render: NoError and nothing
     * else after a successful render. Unlike the template's, these belong
     * to the render made with this context alone, whatever other threads
     * render meanwhile.
     */
    [[nodiscard]] Error renderError() const;
    [[nodiscard]] QString renderErrorString() const;
    [[nodiscard]] QString renderErrorDescription() const;
    [[nodiscard]] SourceLocation renderErrorLocation() const;
    [[nodiscard]] QList<SourceLocation> renderErrorTrace() const;

    /*
     * Counts passes of a loop against the budget of the render in progress
     * (SandboxPolicy::setIterationLimit()) and checks its time limit;
     * throws Exception (RenderLimitError) when either is spent. A tag that
     * repeats its body calls it once before each pass, so that a sandbox
     * bounds its loops as well:
     *
     *     for (const QVariant &item : items) {
     *         c->countLoopPass();
     *         ...
     *         m_body.render(stream, c);
     *     }
     *
     * A loop that knows its number of passes may count them all before it
     * starts, as {% for %} does: it then stops before its first pass when
     * they would go beyond the limit. Rendering a node list checks the
     * time as well. Outside a render with such limits it only returns.
     */
    void countLoopPass(qint64 passes = 1);
    /// Throws Exception (RenderLimitError) when the render's time limit
    /// has passed; for long work of a tag that is not a loop.
    void checkRenderTime() const;
    /*
     * The time left to the render in progress under its time limit
     * (SandboxPolicy::setTimeLimit()); -1 ms without a limit. A tag that
     * waits or computes for a while bounds its own work by it.
     */
    [[nodiscard]] std::chrono::milliseconds renderTimeLeft() const;

    /// Never null.
    [[nodiscard]] QSharedPointer<AbstractLocalizer> localizer() const;
    /// A null pointer installs a new null localizer.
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
