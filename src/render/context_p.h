// SPDX-License-Identifier: MIT
#ifndef TORVO_CONTEXT_P_H
#define TORVO_CONTEXT_P_H

#include <torvo/context.h>
#include <torvo/rendercontext.h>
#include <torvo/util.h>

#include "values/errorstate_p.h"
#include "values/stackfloor_p.h"

#include <QtCore/qhash.h>
#include <QtCore/qvarlengtharray.h>

#include <cstddef>
#include <cstring>
#include <utility>

namespace Torvo {

namespace ContextParts {

// Names are short: comparing them here, four units at a time, costs less
// than a call to memcmp.
inline bool sameName(const QString &a, const QString &b)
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
 * once. A name taken from here is this context's own. Names without an
 * allocation, and so without a count (literals of the program, whose
 * capacity is 0), are taken as they are, and the pool stops growing at a
 * few dozen names.
 */
class NamePool
{
public:
    [[nodiscard]] const QString &own(const QString &name)
    {
        if (name.capacity() == 0)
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
    QVarLengthArray<QString, 2> m_names;
};

/*
 * A name and its value in a short scope. The value is the entry's own, or,
 * while a binding is attached, the one the binding points at: the entry
 * then tells the binding when it stops reading it. A copy of an entry owns
 * a copy of the value, so that no copy depends on the binding's owner.
 */
class Entry
{
public:
    Entry() = default;
    explicit Entry(const QString &name)
        : m_name(name)
    {
    }
    Entry(const QString &name, const QVariant &value)
        : m_name(name)
        , m_value(value)
    {
    }
    Entry(const Entry &other)
        : m_name(other.m_name)
    {
        if (const QVariant *value = other.get())
            m_value = *value;
    }
    Entry(Entry &&other) noexcept
        : m_name(std::move(other.m_name))
        , m_value(std::move(other.m_value))
        , m_binding(std::exchange(other.m_binding, nullptr))
    {
    }
    Entry &operator=(Entry other) noexcept
    {
        detach();
        m_name.swap(other.m_name);
        m_value.swap(other.m_value);
        std::swap(m_binding, other.m_binding);
        return *this;
    }
    ~Entry() { detach(); }

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QVariant *get() const { return m_binding ? m_binding->value : &m_value; }
    [[nodiscard]] bool isBound() const { return m_binding != nullptr; }

    void set(const QVariant &value)
    {
        detach();
        m_value = value;
    }

    void attach(Context::Binding *binding)
    {
        if (binding == m_binding)
            return;
        if (m_binding)
            detach();
        else if (!m_value.isNull())
            m_value = QVariant();
        m_binding = binding;
        m_binding->bound = true;
    }

private:
    void detach()
    {
        if (m_binding)
            std::exchange(m_binding, nullptr)->bound = false;
    }

    QString m_name;
    QVariant m_value;
    Context::Binding *m_binding = nullptr;
};

/*
 * One scope of variables. The scopes that templates push, for a loop or a
 * with, hold a handful of names: such a scope keeps them in a short list,
 * where a name is found by a few comparisons instead of hashing, and only
 * turns into a hash when it grows beyond that.
 *
 * The scope a context is made from keeps the caller's hash as it was given
 * (its base), shared and never written: what tags store at that level goes
 * into the short list (or the hash) in front of it and shadows the base.
 * Making a context from a hash therefore neither copies nor rehashes it,
 * and the values of the base, with everything reachable from them, stay
 * where they are for as long as the scope lives.
 */
class Scope
{
public:
    // Provided, not defaulted: a scope made in place (push) is then not
    // zero-filled before its members are constructed.
    Scope() {}
    explicit Scope(const QVariantHash &variables)
        : m_base(variables)
    {
    }

    // The stored value of name; null when the scope lacks it. *inPlace
    // tells whether the value stays where it is until the scope is popped
    // (see ContextPrivate::findInPlace()).
    [[nodiscard]] const QVariant *find(const QString &name, bool *inPlace) const
    {
        for (const Entry &entry : m_entries) {
            if (sameName(entry.name(), name)) {
                *inPlace = entry.isBound();
                return entry.get();
            }
        }
        if (Q_UNLIKELY(m_isHash)) {
            const auto found = m_hash.constFind(name);
            if (found != m_hash.cend()) {
                *inPlace = false;
                return &*found;
            }
        }
        if (!m_base.isEmpty()) {
            const auto found = m_base.constFind(name);
            if (found != m_base.cend()) {
                *inPlace = true;
                return &*found;
            }
        }
        return nullptr;
    }

    [[nodiscard]] const QVariant *find(const QString &name) const
    {
        bool inPlace = false;
        return find(name, &inPlace);
    }

    // A new name is stored as names gives it; a new entry is made with its
    // value.
    void insert(const QString &name, const QVariant &value, NamePool &names)
    {
        if (Entry *entry = existingEntry(name)) {
            entry->set(value);
        } else if (hasRoomForEntry()) {
            m_entries.emplace_back(names.own(name), value);
        } else {
            m_hash.insert(names.own(name), value);
        }
    }

    // The short list reads the binding in place; a hash stores a copy of
    // its value and leaves it unbound.
    void bind(const QString &name, Context::Binding *binding, NamePool &names)
    {
        if (Entry *entry = shortListEntry(name, names))
            entry->attach(binding);
        else if (binding->value)
            m_hash.insert(names.own(name), *binding->value);
    }

    [[nodiscard]] const QVariantHash &base() const { return m_base; }

    // The base with what was stored in front of it.
    [[nodiscard]] QVariantHash toHash() const
    {
        QVariantHash hash = m_base;
        if (m_isHash) {
            for (auto it = m_hash.cbegin(); it != m_hash.cend(); ++it)
                hash.insert(it.key(), it.value());
        }
        for (const Entry &entry : m_entries) {
            const QVariant *value = entry.get();
            hash.insert(entry.name(), value ? *value : QVariant());
        }
        return hash;
    }

private:
    static constexpr qsizetype ShortListSize = 8;

    // The short-list entry for name; null when the scope has turned into a
    // hash or has no such entry.
    Entry *existingEntry(const QString &name)
    {
        if (m_isHash)
            return nullptr;
        for (Entry &entry : m_entries) {
            if (sameName(entry.name(), name))
                return &entry;
        }
        return nullptr;
    }

    // Whether a new name goes into the short list: false when the scope is
    // a hash, or becomes one here because the list is full.
    bool hasRoomForEntry()
    {
        if (m_isHash)
            return false;
        if (m_entries.size() < ShortListSize)
            return true;
        for (const Entry &entry : std::as_const(m_entries)) {
            const QVariant *value = entry.get();
            m_hash.insert(entry.name(), value ? *value : QVariant());
        }
        m_entries.clear();
        m_isHash = true;
        return false;
    }

    // The short-list entry for name, added when missing; null when the
    // scope is a hash, or becomes one because the list is full.
    Entry *shortListEntry(const QString &name, NamePool &names)
    {
        if (Entry *entry = existingEntry(name))
            return entry;
        if (!hasRoomForEntry())
            return nullptr;
        m_entries.emplace_back(names.own(name));
        return &m_entries.last();
    }

    // Room for forloop and two loop variables without allocating.
    QVarLengthArray<Entry, 3> m_entries;
    // What tags stored beyond the short list; read only while m_isHash.
    QVariantHash m_hash;
    // The caller's variables, never written.
    QVariantHash m_base;
    bool m_isHash = false;
};

} // namespace ContextParts

class RenderBudget;

class ContextPrivate
{
public:
    // Without variables the first scope starts as a short list, which the
    // caller's insertions fill without hashing. The scope is made in
    // place, not copied from a list.
    explicit ContextPrivate(const QVariantHash &variables)
    {
        if (variables.isEmpty())
            scopes.emplace_back();
        else
            scopes.emplace_back(variables);
    }

    // The innermost scope that holds the name decides, even when its value
    // is invalid. Inline, for the lookups of every render.
    [[nodiscard]] const QVariant *find(const QString &name) const
    {
        bool inPlace = false;
        return findInPlace(name, &inPlace);
    }

    /*
     * As find(), telling in *inPlace whether the value found may be read
     * by reference beyond the next change of the scopes. The pointer that
     * find() returns is only good until the context's scopes change: a
     * push() may move the short lists of the scopes, an insert() may
     * replace the value. *inPlace is true for values that stay where they
     * are until the scope that holds them is popped, whatever is pushed,
     * inserted or bound meanwhile:
     *
     *   - values of the base, the caller's hash, which nothing writes;
     *   - values read through a binding, which its owner keeps (Binding);
     *   - and so everything reached from them by reading in place: the
     *     elements of their lists, the values of their hashes and maps.
     *
     * A loop that resolves its sequence after pushing its own scope may so
     * iterate it in place for all its passes: the scope holding it is an
     * outer one. The values that tags stored in a short list or a hash are
     * not in place: a copy of them is what lasts. The base of the scope a
     * context was made from is kept until the context ends, even when that
     * scope is popped (see retireScope()), and when the context is assigned
     * to during a render.
     */
    [[nodiscard]] const QVariant *findInPlace(const QString &name, bool *inPlace) const
    {
        for (auto scope = scopes.crbegin(); scope != scopes.crend(); ++scope) {
            if (const QVariant *found = scope->find(name, inPlace))
                return found;
        }
        return nullptr;
    }

    // Popping the last scope is a caller's mistake: its base is kept until
    // the context ends, so that nothing read in place from it goes.
    void retireScope()
    {
        if (!scopes.last().base().isEmpty())
            retiredBases.append(scopes.last().base());
        scopes.removeLast();
    }

    /*
     * Whether a node list must look closer before it renders: when the
     * render is nested too deeply, and in every render with a budget,
     * whose floor is set above every frame so that this one comparison
     * is all that a render without one pays for the budget's checks.
     */
    [[nodiscard]] bool needsChecks() const
    {
        return stackFloor ? currentFrameAddress() < stackFloor : stackNearlyExhausted();
    }

    // A thread's contexts reuse one block between them (see context.cpp).
    static void *operator new(std::size_t size);
    static void operator delete(void *block) noexcept;

    // A success after a success, the usual case, has nothing to change.
    // Inline, for the end of every render.
    void setRenderErrorState(const ErrorState &state)
    {
        if (state.code == NoError && renderErrorState.code == NoError)
            return;
        renderErrorState = state;
    }

    // The seven fields that copies and assignment carry over; the render
    // context and the localizer belong to their context and never move.
    void copyValuesFrom(const ContextPrivate &other)
    {
        // Assigned during a render (by a tag): what the render may read in
        // place stays until the context ends.
        if (stackFloor != 0) {
            for (const ContextParts::Scope &scope : std::as_const(scopes)) {
                if (!scope.base().isEmpty())
                    retiredBases.append(scope.base());
            }
        }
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
    // rarely nest scopes deeply, so the first few live inside the context;
    // few enough that the context stays a small allocation, which the
    // allocator serves from its per-thread cache.
    QVarLengthArray<ContextParts::Scope, 3> scopes;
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
    ContextParts::NamePool names;
    // The bases of scopes popped when they were the last one (see
    // retireScope()).
    QList<QVariantHash> retiredBases;
    // While a template renders, the lowest stack address its nodes may
    // reach (0 outside a render): checking the nesting of a render is then
    // one comparison. A render with a budget keeps the floor in the budget
    // and sets this one above every frame (see needsChecks()).
    quintptr stackFloor = 0;
    // The budget of a sandboxed render in progress, else null.
    RenderBudget *budget = nullptr;
};

} // namespace Torvo

#endif // TORVO_CONTEXT_P_H
