// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/rendercontext.h>
#include <torvo/template.h>
#include <torvo/tokenizer.h>

#include "values/outputlimit_p.h"

#include <QtCore/qloggingcategory.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopeguard.h>

Q_LOGGING_CATEGORY(lcTorvo, "vx.torvo")

namespace Torvo {

/*
 * The outcome of the last compile or render, kept and replaced as a whole.
 * The trace leads from the failing construct to this template; an error
 * whose place is not known has one entry naming this template, at line 0.
 */
struct ErrorState
{
    Error code = NoError;
    QString message;
    QString description;
    QList<SourceLocation> trace;
};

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
    }

    [[nodiscard]] Trimming trimming() const
    {
        if (trimBlocks)
            return Trimming::TrimBlocks;
        return smartTrim ? Trimming::SmartTrim : Trimming::None;
    }

    void succeed() { errorState = ErrorState(); }

    void fail(const Exception &exception)
    {
        Q_Q(const TemplateImpl);
        qCWarning(lcTorvo) << exception.message();
        QList<SourceLocation> trace = exception.trace();
        if (trace.isEmpty())
            trace.append(SourceLocation{q->objectName(), 0, 0});
        errorState = ErrorState{exception.errorCode(), exception.message(),
                                exception.description(), trace};
    }

    NodeList compile(const QString &templateString, QStringList *dependencies);

    Q_DECLARE_PUBLIC(TemplateImpl)
    TemplateImpl *const q_ptr;
    ErrorState errorState;
    NodeList nodeList;
    QStringList templateDependencies;
    const bool smartTrim;
    const bool trimBlocks;
    const bool strictVariables;
    QPointer<Engine> engine;
    qsizetype outputSizeHint = 0;
};

NodeList TemplateImplPrivate::compile(const QString &templateString, QStringList *dependencies)
{
    Q_Q(TemplateImpl);
    Parser parser(tokenize(templateString, trimming()), q);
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
        QStringList dependencies;
        d->nodeList = d->compile(templateString, &dependencies);
        d->templateDependencies = dependencies;
        d->succeed();
    } catch (const Exception &e) {
        d->fail(e);
    }
}

// Renders into a new string, sized after the previous render's output.
QString TemplateImpl::render(Context *c) const
{
    auto *d = const_cast<TemplateImplPrivate *>(d_func());
    QString output;
    output.reserve(d->outputSizeHint);
    {
        OutputStream stream(&output, OutputStream::Buffered::Yes);
        render(&stream, c);
    }
    d->outputSizeHint = output.size();
    return output;
}

/*
 * Renders the nodes into stream. An error stops the render, keeps what was
 * written so far and becomes the template's error. Each render starts with
 * no external media and its own level of node data.
 */
OutputStream *TemplateImpl::render(OutputStream *stream, Context *c) const
{
    auto *d = const_cast<TemplateImplPrivate *>(d_func());
    c->clearExternalMedia();
    RenderContext *renderContext = c->renderContext();
    renderContext->push();
    // The level is popped whatever leaves the render.
    const auto popLevel = qScopeGuard([renderContext] { renderContext->pop(); });
    const OutputLimitScope limit(stream, d->engine ? d->engine->outputLimit() : 0);
    try {
        d->nodeList.render(stream, c);
        d->succeed();
    } catch (const Exception &e) {
        d->fail(e);
    }
    return stream;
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

QStringList TemplateImpl::templateDependencies() const
{
    return d_func()->templateDependencies;
}

Error TemplateImpl::error() const
{
    return d_func()->errorState.code;
}

QString TemplateImpl::errorString() const
{
    return d_func()->errorState.message;
}

QString TemplateImpl::errorDescription() const
{
    return d_func()->errorState.description;
}

SourceLocation TemplateImpl::errorLocation() const
{
    return d_func()->errorState.trace.value(0);
}

QList<SourceLocation> TemplateImpl::errorTrace() const
{
    return d_func()->errorState.trace;
}

Engine *TemplateImpl::engine() const
{
    return d_func()->engine.data();
}

// An error of the template as a whole, such as one that no loader has.
void TemplateImpl::setError(Error type, const QString &message) const
{
    auto *d = const_cast<TemplateImplPrivate *>(d_func());
    d->errorState = ErrorState{type, message, message, {SourceLocation{objectName(), 0, 0}}};
}

} // namespace Torvo
