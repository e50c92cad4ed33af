// SPDX-License-Identifier: MIT
#include <torvo/context.h>

#include <torvo/abstractlocalizer.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>

#include "l10n/nulllocalizer_p.h"
#include "values/errorstate_p.h"

#include <QtCore/qvarlengtharray.h>

#include <cstring>

namespace Torvo {

namespace {

// Names are short: comparing them here, four units at a time, costs less
// than a call to memcmp.
bool sameName(const QString &a, const QString &b)
{
    qsizetype size = a.size();
    if (size != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    if (x == y)
        return true;
    for (; size >= 4; size -= 4, x += 4, y += 4) {
        quint64 left;
        quint64 right;
        std::memcpy(&left, x, sizeof left);
        std::memcpy(&right, y, sizeof right);
        if (left != right)
            return false;
    }
    for (; size > 0; --size) {
        if (*x++ != *y++)
            return false;
    }
    return true;
}

/*
 * The names that this context's scopes hold, copied once per context. The
 * names that tags insert come from compiled templates, whose strings every
 * thread that renders them shares; a scope that kept such a string itself
 * would count a reference on it, a count that all those threads write at
 * once. A name taken from here is this context's own. Names without a count
 * of their own (literals of the program) are taken as they are, and the
 * pool stops growing at a few dozen names.
 */
class NamePool
{
public:
    [[nodiscard]] const QString &own(const QString &name)
    {
        if (!name.data_ptr().isMutable())
            return name;
        for (const QString &owned : m_names) {
            if (sameName(owned, name))
                return owned;
        }
        if (m_names.size() == MaxNames)
            return name;
        m_names.append(QString(name.constData(), name.size()));
        return m_names.last();
    }

private:
    static constexpr qsizetype MaxNames = 32;
    QVarLengthArray<QString, 4> m_names;
};

/*
 * One scope of variables. The scopes that templates push, for a loop or a
 * with, hold a handful of names: such a scope keeps them in a short list,
 * where a name is found by a few comparisons instead of hashing, and only
 * turns into a hash when it grows beyond that. The scope a context is made
 * from is a hash from the start.
 */
class Scope
{
public:
    Scope() = default;
    explicit Scope(const QVariantHash &variables)
        : m_hash(variables)
        , m_isHash(true)
    {
    }

    [[nodiscard]] const QVariant *find(const QString &name) const
    {
        if (m_isHash) {
            const auto found = m_hash.constFind(name);
            return found == m_hash.cend() ? nullptr : &*found;
        }
        for (const auto &[key, value] : m_entries) {
            if (sameName(key, name))
                return &value;
        }
        return nullptr;
    }

    // A new name is stored as names gives it.
    void insert(const QString &name, const QVariant &value, NamePool &names)
    {
        if (!m_isHash) {
            for (auto &[key, stored] : m_entries) {
                if (sameName(key, name)) {
                    stored = value;
                    return;
                }
            }
            if (m_entries.size() < ShortListSize) {
                m_entries.append({names.own(name), value});
                return;
            }
            m_hash = toHash();
            m_entries.clear();
            m_isHash = true;
        }
        m_hash.insert(names.own(name), value);
    }

    [[nodiscard]] QVariantHash toHash() const
    {
        if (m_isHash)
            return m_hash;
        QVariantHash hash;
        hash.reserve(m_entries.size());
        for (const auto &[key, value] : m_entries)
            hash.insert(key, value);
        return hash;
    }

private:
    static constexpr qsizetype ShortListSize = 8;

    QVarLengthArray<std::pair<QString, QVariant>, 4> m_entries;
    QVariantHash m_hash;
    bool m_isHash = false;
};

} // namespace

class ContextPrivate
{
public:
    explicit ContextPrivate(const QVariantHash &variables)
        : scopes{Scope(variables)}
    {
    }

    // The seven fields that copies and assignment carry over; the render
    // context and the localizer belong to their context and never move.
    void copyValuesFrom(const ContextPrivate &other)
    {
        scopes = other.scopes;
        autoEscape = other.autoEscape;
        autoLocalize = other.autoLocalize;
        mutating = other.mutating;
        externalMedia = other.externalMedia;
        urlType = other.urlType;
        relativeMediaPath = other.relativeMediaPath;
    }

    // The innermost scope is the last one, so push() and pop() work at the
    // end of the list; public scope indices count from that end. Templates
    // rarely nest scopes deeply, so the first few live inside the context.
    QVarLengthArray<Scope, 4> scopes;
    bool autoEscape = true;
    bool autoLocalize = false;
    bool mutating = false;
    QList<std::pair<QString, QString>> externalMedia;
    Context::UrlType urlType = Context::AbsoluteUrls;
    QString relativeMediaPath;
    RenderContext renderContext;
    // Null stands for the shared null localizer, so that making a context
    // does not touch the reference count that every context would share.
    QSharedPointer<AbstractLocalizer> localizer;
    ErrorState renderErrorState;
    NamePool names;
};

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
    if (found->metaType() == QMetaType::fromType<QString>()) {
        const auto &text = *static_cast<const QString *>(found->constData());
        return QVariant::fromValue(SafeString(text, SafeString::IsNotSafe));
    }
    return *found;
}

const QVariant *Context::find(const QString &name) const
{
    Q_D(const Context);
    for (auto scope = d->scopes.crbegin(); scope != d->scopes.crend(); ++scope) {
        if (const QVariant *found = scope->find(name))
            return found;
    }
    return nullptr;
}

void Context::push()
{
    Q_D(Context);
    d->scopes.append(Scope());
}

void Context::pop()
{
    Q_D(Context);
    if (!d->scopes.isEmpty())
        d->scopes.removeLast();
}

void Context::insert(const QString &name, const QVariant &value)
{
    Q_D(Context);
    if (d->scopes.isEmpty())
        d->scopes.append(Scope());
    d->scopes.last().insert(name, value, d->names);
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

// A success after a success, the usual case, has nothing to change.
void Context::setRenderErrorState(const ErrorState &state)
{
    Q_D(Context);
    if (state.code == NoError && d->renderErrorState.code == NoError)
        return;
    d->renderErrorState = state;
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
