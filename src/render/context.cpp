// SPDX-License-Identifier: MIT
#include <torvo/context.h>

#include <torvo/abstractlocalizer.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>
#include <torvo/util.h>

#include "l10n/nulllocalizer_p.h"
#include "render/context_p.h"
#include "values/threadlocal_p.h"

#include <new>

namespace Torvo {

using ContextParts::Scope;

namespace {

/*
 * Programs mostly make a context for a render and free it right after. The
 * block of the last context freed on a thread is kept for the next context
 * made on that thread, which then costs no call to the allocator; a thread
 * keeps at most one such block, and frees it when it ends. Contexts freed
 * after that, by the ends of other thread-local objects, go back to the
 * allocator.
 */
enum class SpareBlock : unsigned char { NotKept, Kept, ThreadEnding };

thread_local void *t_spareBlock TORVO_FAST_TLS = nullptr;
thread_local SpareBlock t_spareState TORVO_FAST_TLS = SpareBlock::NotKept;

struct SpareBlockRelease
{
    SpareBlockRelease() = default;
    Q_DISABLE_COPY(SpareBlockRelease)
    ~SpareBlockRelease()
    {
        t_spareState = SpareBlock::ThreadEnding;
        if (void *block = std::exchange(t_spareBlock, nullptr))
            ::operator delete(block);
    }
};

// Once a thread: arranges for its spare block to be freed when it ends.
// False once it is ending.
Q_NEVER_INLINE bool startKeepingSpareBlock()
{
    if (t_spareState == SpareBlock::ThreadEnding)
        return false;
    static thread_local const SpareBlockRelease release;
    t_spareState = SpareBlock::Kept;
    return true;
}

} // namespace

void *ContextPrivate::operator new(std::size_t size)
{
    if (void *block = std::exchange(t_spareBlock, nullptr))
        return block;
    return ::operator new(size);
}

void ContextPrivate::operator delete(void *block) noexcept
{
    if (!t_spareBlock && (t_spareState == SpareBlock::Kept || startKeepingSpareBlock())) {
        t_spareBlock = block;
        return;
    }
    ::operator delete(block);
}

Context::Context()
    : Context(QVariantHash())
{
}

Context::Context(const QVariantHash &variables)
    : d_ptr(std::make_unique<ContextPrivate>(variables))
{
}

Context::Context(const Context &other)
    : d_ptr(std::make_unique<ContextPrivate>(QVariantHash()))
{
    d_ptr->copyValuesFrom(*other.d_ptr);
}

Context &Context::operator=(const Context &other)
{
    if (this != &other)
        d_ptr->copyValuesFrom(*other.d_ptr);
    return *this;
}

Context::~Context() = default;

/*
 * Runs for the first part of every variable on every render: a walk over
 * the scopes from the innermost out, one search each, no copies. The
 * first scope that has the name decides, even when its value is invalid.
 */
QVariant Context::lookup(const QString &name) const
{
    const QVariant *found = find(name);
    if (!found)
        return {};
    if (found->typeId() == QMetaType::QString) {
        const auto &text = *static_cast<const QString *>(found->constData());
        return QVariant::fromValue(SafeString(text, SafeString::IsNotSafe));
    }
    return *found;
}

const QVariant *Context::find(const QString &name) const
{
    Q_D(const Context);
    return d->find(name);
}

void Context::push()
{
    Q_D(Context);
    d->scopes.append(Scope());
}

void Context::pop()
{
    Q_D(Context);
    if (d->scopes.size() > 1)
        d->scopes.removeLast();
    else if (!d->scopes.isEmpty())
        d->retireScope();
}

void Context::insert(const QString &name, const QVariant &value)
{
    Q_D(Context);
    if (d->scopes.isEmpty())
        d->scopes.append(Scope());
    d->scopes.last().insert(name, value, d->names);
}

void Context::insertUpward(const QString &name, const QVariant &value)
{
    Q_D(Context);
    for (auto scope = d->scopes.rbegin(); scope != d->scopes.rend(); ++scope) {
        if (scope->find(name)) {
            scope->insert(name, value, d->names);
            return;
        }
    }
    insert(name, value);
}

void Context::bind(const QString &name, Binding *binding)
{
    Q_D(Context);
    if (d->scopes.isEmpty())
        d->scopes.append(Scope());
    d->scopes.last().bind(name, binding, d->names);
}

void Context::insert(const QString &name, QObject *object)
{
    insert(name, QVariant::fromValue(object));
}

QVariantHash Context::stackHash(int index) const
{
    Q_D(const Context);
    if (index < 0 || index >= d->scopes.size())
        return {};
    return d->scopes.at(d->scopes.size() - 1 - index).toHash();
}

bool Context::autoEscape() const
{
    Q_D(const Context);
    return d->autoEscape;
}

void Context::setAutoEscape(bool autoEscape)
{
    Q_D(Context);
    d->autoEscape = autoEscape;
}

bool Context::autoLocalize() const
{
    Q_D(const Context);
    return d->autoLocalize;
}

void Context::setAutoLocalize(bool autoLocalize)
{
    Q_D(Context);
    d->autoLocalize = autoLocalize;
}

bool Context::isMutating() const
{
    Q_D(const Context);
    return d->mutating;
}

void Context::setMutating(bool mutating)
{
    Q_D(Context);
    d->mutating = mutating;
}

void Context::addExternalMedia(const QString &first, const QString &second)
{
    Q_D(Context);
    d->externalMedia.append({first, second});
}

QList<std::pair<QString, QString>> Context::externalMedia() const
{
    Q_D(const Context);
    return d->externalMedia;
}

void Context::clearExternalMedia()
{
    Q_D(Context);
    d->externalMedia.clear();
}

Context::UrlType Context::urlType() const
{
    Q_D(const Context);
    return d->urlType;
}

void Context::setUrlType(UrlType type)
{
    Q_D(Context);
    d->urlType = type;
}

QString Context::relativeMediaPath() const
{
    Q_D(const Context);
    return d->relativeMediaPath;
}

void Context::setRelativeMediaPath(const QString &path)
{
    Q_D(Context);
    d->relativeMediaPath = path;
}

RenderContext *Context::renderContext() const
{
    Q_D(const Context);
    return const_cast<RenderContext *>(&d->renderContext);
}

Error Context::renderError() const
{
    Q_D(const Context);
    return d->renderErrorState.code;
}

QString Context::renderErrorString() const
{
    Q_D(const Context);
    return d->renderErrorState.message;
}

QString Context::renderErrorDescription() const
{
    Q_D(const Context);
    return d->renderErrorState.description;
}

SourceLocation Context::renderErrorLocation() const
{
    Q_D(const Context);
    return d->renderErrorState.trace.value(0);
}

QList<SourceLocation> Context::renderErrorTrace() const
{
    Q_D(const Context);
    return d->renderErrorState.trace;
}

QSharedPointer<AbstractLocalizer> Context::localizer() const
{
    Q_D(const Context);
    return d->localizer ? d->localizer : NullLocalizer::shared();
}

void Context::setLocalizer(QSharedPointer<AbstractLocalizer> localizer)
{
    Q_D(Context);
    d->localizer = std::move(localizer);
}

} // namespace Torvo
