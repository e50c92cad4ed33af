// SPDX-License-Identifier: MIT
#include <torvo/rendercontext.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>

namespace Torvo {

class RenderContextPrivate
{
public:
    using Level = QHash<const Node *, QVariant>;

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
    QList<Level> upper;
    // The indices in upper of the isolated levels, in the order pushed.
    QList<qsizetype> isolated;
    qsizetype count = 0;
    // What data() hands out when there is no level.
    QVariant scratch;
};

RenderContext::RenderContext()
    : d_ptr(std::make_unique<RenderContextPrivate>())
{
}

RenderContext::~RenderContext() = default;

void RenderContext::push()
{
    Q_D(RenderContext);
    if (d->count > 0)
        d->upper.append(RenderContextPrivate::Level());
    ++d->count;
}

void RenderContext::pushIsolated()
{
    Q_D(RenderContext);
    // The first level is a level of its own anyway.
    push();
    if (d->count > 1)
        d->isolated.append(d->upper.size() - 1);
}

void RenderContext::pop()
{
    Q_D(RenderContext);
    if (d->count == 0)
        return;
    if (d->count > 1) {
        if (!d->isolated.isEmpty() && d->isolated.constLast() == d->upper.size() - 1)
            d->isolated.removeLast();
        d->upper.removeLast();
    } else {
        d->bottom.clear();
    }
    --d->count;
}

QVariant &RenderContext::data(const Node *scopeNode)
{
    Q_D(RenderContext);
    if (d->count == 0) {
        d->scratch = QVariant();
        return d->scratch;
    }
    return d->current()[scopeNode];
}

bool RenderContext::contains(const Node *scopeNode) const
{
    Q_D(const RenderContext);
    return d->count > 0 && d->current().contains(scopeNode);
}

} // namespace Torvo
