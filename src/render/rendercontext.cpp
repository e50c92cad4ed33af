// SPDX-License-Identifier: MIT
#include <torvo/rendercontext.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>

namespace Torvo {

class RenderContextPrivate
{
public:
    using Level = QHash<const Node *, QVariant>;

    // The bottom level, pushed first, is kept apart from the levels above
    // it: a render of one template needs no more, and data() and contains()
    // only ever read it.
    Level bottom;
    QList<Level> upper;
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

void RenderContext::pop()
{
    Q_D(RenderContext);
    if (d->count == 0)
        return;
    if (d->count > 1)
        d->upper.removeLast();
    else
        d->bottom.clear();
    --d->count;
}

QVariant &RenderContext::data(const Node *scopeNode)
{
    Q_D(RenderContext);
    if (d->count == 0) {
        d->scratch = QVariant();
        return d->scratch;
    }
    return d->bottom[scopeNode];
}

bool RenderContext::contains(const Node *scopeNode) const
{
    Q_D(const RenderContext);
    return d->count > 0 && d->bottom.contains(scopeNode);
}

} // namespace Torvo
