// SPDX-License-Identifier: MIT
#include <torvo/rendercontext.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>

#include <algorithm>

#include <utility>

namespace Torvo {

namespace {

/*
 * What the nodes of one level keep, by node. A render has few nodes that
 * keep something (a cycle, an ifchanged outside a loop), so they are found
 * by comparing pointers; past a few dozen the level hashes them. As with a
 * hash, a reference that data() returned lasts until the next node is
 * added.
 */
class Level
{
public:
    QVariant &operator[](const Node *node)
    {
        if (!m_hashed.isEmpty())
            return m_hashed[node];
        for (auto &entry : m_listed) {
            if (entry.first == node)
                return entry.second;
        }
        if (m_listed.size() < MaxListed) {
            m_listed.emplace_back(node, QVariant());
            return m_listed.last().second;
        }
        for (auto &entry : m_listed)
            m_hashed.insert(entry.first, std::move(entry.second));
        m_listed.clear();
        return m_hashed[node];
    }

    [[nodiscard]] bool contains(const Node *node) const
    {
        if (!m_hashed.isEmpty())
            return m_hashed.contains(node);
        return std::any_of(m_listed.cbegin(), m_listed.cend(),
                           [node](const auto &entry) { return entry.first == node; });
    }

    void clear()
    {
        m_listed.clear();
        m_hashed.clear();
    }

private:
    static constexpr qsizetype MaxListed = 32;

    QList<std::pair<const Node *, QVariant>> m_listed;
    QHash<const Node *, QVariant> m_hashed;
};

} // namespace

class RenderContextPrivate
{
public:

    ~RenderContextPrivate();

    // The level that data() and contains() work on: the last isolated
    // level, or the bottom one.
    Level &current() { return isolated.isEmpty() ? bottom : upper[isolated.constLast()]; }
    const Level &current() const
    {
        return isolated.isEmpty() ? bottom : upper.at(isolated.constLast());
    }

    // The bottom level, pushed first, is kept apart from the levels above
    // it: a render of one template needs no more, and data() and contains()
    // only read it, unless an isolated level has been pushed.
    Level bottom;
    // The levels above the bottom one, as many as the render context
    // counts less one.
    QList<Level> upper;
    // The indices in upper of the isolated levels, in the order pushed.
    QList<qsizetype> isolated;
    // What data() hands out when there is no level.
    QVariant scratch;
};

// Out of line, so that a render context without a private part is
// destroyed in a few instructions.
Q_NEVER_INLINE RenderContextPrivate::~RenderContextPrivate() = default;

RenderContext::RenderContext() = default;

RenderContext::~RenderContext() = default;

RenderContextPrivate *RenderContext::ensurePrivate()
{
    if (!d_ptr)
        d_ptr = std::make_unique<RenderContextPrivate>();
    return d_ptr.get();
}

// The bottom level needs nothing but counting until a node keeps data;
// the levels above it are added out of line, keeping this call short.
void RenderContext::push()
{
    if (m_levels > 0)
        pushUpper();
    ++m_levels;
}

Q_NEVER_INLINE void RenderContext::pushUpper()
{
    ensurePrivate()->upper.append(Level());
}

void RenderContext::pushIsolated()
{
    // The first level is a level of its own anyway.
    push();
    if (m_levels > 1) {
        Q_D(RenderContext);
        d->isolated.append(d->upper.size() - 1);
    }
}

// The private part stays for the next render with this context. Popping
// the bottom level of a render that kept nothing only counts.
void RenderContext::pop()
{
    if (m_levels == 0)
        return;
    if (m_levels > 1 || d_ptr)
        popLevel();
    --m_levels;
}

Q_NEVER_INLINE void RenderContext::popLevel()
{
    Q_D(RenderContext);
    if (m_levels > 1) {
        if (!d->isolated.isEmpty() && d->isolated.constLast() == d->upper.size() - 1)
            d->isolated.removeLast();
        d->upper.removeLast();
    } else {
        d->bottom.clear();
    }
}

QVariant &RenderContext::data(const Node *scopeNode)
{
    RenderContextPrivate *const d = ensurePrivate();
    if (m_levels == 0) {
        d->scratch = QVariant();
        return d->scratch;
    }
    return d->current()[scopeNode];
}

bool RenderContext::contains(const Node *scopeNode) const
{
    Q_D(const RenderContext);
    return m_levels > 0 && d && d->current().contains(scopeNode);
}

} // namespace Torvo
