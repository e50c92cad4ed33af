// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/rendercontext.h>
#include <torvo/sandboxpolicy.h>
#include <torvo/template.h>
#include <torvo/tokenizer.h>

#include "pipeline/lexer_p.h"
#include "pipeline/parser_p.h"
#include "render/context_p.h"
#include "render/sandbox_p.h"
#include "values/errorstate_p.h"
#include "values/outputlimit_p.h"
#include "values/outputstream_p.h"
#include "values/stackfloor_p.h"

#include <QtCore/qloggingcategory.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopeguard.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <new>
#include <utility>

Q_LOGGING_CATEGORY(lcTorvo, "vx.torvo")

namespace Torvo {

namespace {

// The state of every successful compile and render.
const ErrorState noError;

// Room for the first render's output, before there is a size to go by.
constexpr qsizetype FirstOutputSize = 64;

} // namespace

class TemplateImplPrivate
{
public:
    TemplateImplPrivate(TemplateImpl *t, const Engine *engine, bool smartTrim)
        : q_ptr(t)
        , smartTrim(smartTrim)
        , trimBlocks(engine && engine->trimBlocks())
        , strictVariables(engine && engine->strictVariables())
        , engine(const_cast<Engine *>(engine))
    {
        if (engine && engine->hasSandboxPolicy())
            sandboxPolicy = engine->sandboxPolicy();
    }

    [[nodiscard]] Trimming trimming() const
    {
        if (trimBlocks)
            return Trimming::TrimBlocks;
        return smartTrim ? Trimming::SmartTrim : Trimming::None;
    }

    // Logs the error once and gives the state it makes. An error whose
    // place is not known gets one entry naming this template, at line 0.
    ErrorState fail(const Exception &exception) const
    {
        Q_Q(const TemplateImpl);
        qCWarning(lcTorvo) << exception.message();
        QList<SourceLocation> trace = exception.trace();
        if (trace.isEmpty())
            trace.append(SourceLocation{q->objectName(), 0, 0});
        return ErrorState{exception.errorCode(), exception.message(), exception.description(),
                          trace};
    }

    /*
     * Renders of one template may run on several threads at once, and each
     * records its outcome here. A success while the state already says
     * NoError, the usual case, changes nothing and so takes no lock.
     */
    void record(const ErrorState &state) const
    {
        if (state.code == NoError && !failed.load(std::memory_order_relaxed))
            return;
        const std::lock_guard<std::mutex> lock(errorMutex);
        failed.store(state.code != NoError, std::memory_order_relaxed);
        errorState = state;
    }

    // Includes ask every template they load for its error: while there is
    // none, the answer takes no lock either.
    [[nodiscard]] ErrorState lastErrorState() const
    {
        if (!failed.load(std::memory_order_relaxed))
            return {};
        const std::lock_guard<std::mutex> lock(errorMutex);
        return errorState;
    }

    NodeList compile(const QString &templateString, QStringList *dependencies);
    void renderNodes(OutputStream *stream, Context *c, ContextPrivate *context) const;

    Q_DECLARE_PUBLIC(TemplateImpl)
    TemplateImpl *const q_ptr;
    NodeList nodeList;
    // The texts compiled, which text nodes read in place: the nodes of an
    // earlier compile stay until the template goes.
    QStringList sources;
    QStringList templateDependencies;
    QString origin;
    const bool smartTrim;
    const bool trimBlocks;
    const bool strictVariables;
    QPointer<Engine> engine;
    // The engine's policy when the template was made, if it had one.
    std::optional<SandboxPolicy> sandboxPolicy;

    // What renders write, each on its own thread: the outcome of the last
    // compile or render, guarded; whether it is an error, kept true exactly
    // when the state's code is not NoError; the size of the last output,
    // where a render's buffer starts.
    mutable std::mutex errorMutex;
    mutable ErrorState errorState;
    mutable std::atomic<bool> failed{false};
    mutable std::atomic<qsizetype> outputSizeHint{0};
};

NodeList TemplateImplPrivate::compile(const QString &templateString, QStringList *dependencies)
{
    Q_Q(TemplateImpl);
    // Text nodes read the text in place, without a copy each, so the
    // template keeps it as long as it keeps nodes. A text only lent to it
    // (QString::fromRawData(), which has no capacity of its own) is copied.
    const QString text = templateString.capacity() > 0
            ? templateString
            : QString(templateString.constData(), templateString.size());
    sources.append(text);
    Lexer lexer(text);
    lexer.setTextAsViews(true);
    Parser parser(text, lexer.tokenize(Lexer::trimMode(trimming())), q);
    setTextTokensAreViews(&parser);
    NodeList nodes = parser.parse(q);
    *dependencies = parser.templateDependencies();
    return nodes;
}

TemplateImpl::TemplateImpl(const Engine *engine, QObject *parent)
    : TemplateImpl(engine, false, parent)
{
}

TemplateImpl::TemplateImpl(const Engine *engine, bool smartTrim, QObject *parent)
    : QObject(parent)
    , d_ptr(std::make_unique<TemplateImplPrivate>(this, engine, smartTrim))
{
}

TemplateImpl::~TemplateImpl() = default;

// A node's template is the first of its parents that is one: defined here,
// beside the template, since nodes know nothing of templates.
TemplateImpl *Node::containerTemplate() const
{
    for (QObject *object = parent(); object; object = object->parent()) {
        if (auto *t = qobject_cast<TemplateImpl *>(object))
            return t;
    }
    return nullptr;
}

/*
 * Compiles the text into a new node list. A failure keeps the previous
 * nodes, sets the error and logs it once; empty text changes nothing.
 */
void TemplateImpl::setContent(const QString &templateString)
{
    Q_D(TemplateImpl);
    if (templateString.isEmpty())
        return;
    try {
        try {
            QStringList dependencies;
            d->nodeList = d->compile(templateString, &dependencies);
            d->templateDependencies = dependencies;
            d->record(noError);
        } catch (const std::bad_alloc &) {
            throw outOfMemoryError();
        }
    } catch (const Exception &e) {
        d->record(d->fail(e));
    }
}

// Renders into a new string, sized after the previous render's output
// (at first for a short text), allocated once before the render: the
// stream writes into it and cuts it to the text written.
QString TemplateImpl::render(Context *c) const
{
    Q_D(const TemplateImpl);
    const qsizetype hint = d->outputSizeHint.load(std::memory_order_relaxed);
    QString output;
    output.resize(hint > 0 ? hint : FirstOutputSize);
    {
        OutputStreamPrivate buffer(&output, OutputStreamPrivate::Buffered::Yes);
        OutputStream stream(&buffer);
        render(&stream, c);
    }
    // Renders of a template mostly make output of one size: the hint is
    // written only when it changes, so that threads rendering the same
    // template do not all write one shared cache line.
    if (d->outputSizeHint.load(std::memory_order_relaxed) != output.size())
        d->outputSizeHint.store(output.size(), std::memory_order_relaxed);
    return output;
}

/*
 * Renders the nodes into stream. An error stops the render, keeps what was
 * written so far and becomes the outcome of the render, which both the
 * template and the context keep. Each render starts with no external media
 * and its own level of node data.
 */
OutputStream *TemplateImpl::render(OutputStream *stream, Context *c) const
{
    Q_D(const TemplateImpl);
    // The context's own parts, reached in place on every render.
    ContextPrivate *const context = c->d_func();
    context->externalMedia.clear();
    RenderContext *renderContext = &context->renderContext;
    renderContext->push();
    // The level is popped whatever leaves the render.
    const auto popLevel = qScopeGuard([renderContext] { renderContext->pop(); });
    // A render nested in one with a budget leaves the floor as it is, above
    // every frame (see ContextPrivate::needsChecks()); the thread's floor
    // is the same for every render on the thread.
    const quintptr outerFloor =
            std::exchange(context->stackFloor, qMax(context->stackFloor, stackFloor()));
    const auto restoreFloor = qScopeGuard([context, outerFloor] { context->stackFloor = outerFloor; });
    const OutputLimitScope limit(stream, d->engine ? d->engine->outputLimit() : 0);
    if (Q_UNLIKELY(d->sandboxPolicy)) {
        const SandboxScope sandbox(context, SandboxPolicyPrivate::get(*d->sandboxPolicy));
        d->renderNodes(stream, c, context);
    } else {
        d->renderNodes(stream, c, context);
    }
    return stream;
}

// The render's outcome goes to the context and the template.
Q_ALWAYS_INLINE void TemplateImplPrivate::renderNodes(OutputStream *stream, Context *c,
                                                      ContextPrivate *context) const
{
    try {
        try {
            nodeList.render(stream, c);
        } catch (const std::bad_alloc &) {
            // Nodes place their own; this catches what fails around them.
            throw outOfMemoryError();
        }
    } catch (const Exception &e) {
        const ErrorState failure = fail(e);
        context->setRenderErrorState(failure);
        record(failure);
        return;
    }
    context->setRenderErrorState(noError);
    record(noError);
}

NodeList TemplateImpl::nodeList() const
{
    return d_func()->nodeList;
}

void TemplateImpl::setNodeList(const NodeList &list)
{
    d_func()->nodeList = list;
}

bool TemplateImpl::strictVariables() const
{
    return d_func()->strictVariables;
}

bool TemplateImpl::hasSandboxPolicy() const
{
    return d_func()->sandboxPolicy.has_value();
}

SandboxPolicy TemplateImpl::sandboxPolicy() const
{
    return d_func()->sandboxPolicy.value_or(SandboxPolicy());
}

QStringList TemplateImpl::templateDependencies() const
{
    return d_func()->templateDependencies;
}

QString TemplateImpl::origin() const
{
    return d_func()->origin;
}

void TemplateImpl::setOrigin(const QString &origin)
{
    d_func()->origin = origin;
}

Error TemplateImpl::error() const
{
    return d_func()->lastErrorState().code;
}

QString TemplateImpl::errorString() const
{
    return d_func()->lastErrorState().message;
}

QString TemplateImpl::errorDescription() const
{
    return d_func()->lastErrorState().description;
}

SourceLocation TemplateImpl::errorLocation() const
{
    return d_func()->lastErrorState().trace.value(0);
}

QList<SourceLocation> TemplateImpl::errorTrace() const
{
    return d_func()->lastErrorState().trace;
}

Engine *TemplateImpl::engine() const
{
    return d_func()->engine.data();
}

// An error of the template as a whole, such as one that no loader has.
void TemplateImpl::setError(Error type, const QString &message) const
{
    d_func()->record(ErrorState{type, message, message, {SourceLocation{objectName(), 0, 0}}});
}

} // namespace Torvo
