// SPDX-License-Identifier: MIT
#include <torvo/rendercontext.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>

namespace Torvo {

class RenderContextPrivate
{
public:
    using Level = QHash<const Node *, QVariant>;

    // The first level is the bottom one, pushed first; push() and pop()
    // work at the end.
    QList<Level> levels;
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
    d->levels.append(RenderContextPrivate::Level());
}

void RenderContext::pop()
{
    Q_D(RenderContext);
    if (!d->levels.isEmpty())
        d->levels.removeLast();
}

QVariant &RenderContext::data(const Node *scopeNode)
{
    Q_D(RenderContext);
    if (d->levels.isEmpty()) {
        d->scratch = QVariant();
        return d->scratch;
    }
    return d->levels.first()[scopeNode];
}

bool RenderContext::contains(const Node *scopeNode) const
{
    Q_D(const RenderContext);
    return !d->levels.isEmpty() && d->levels.constFirst().contains(scopeNode);
}

} // namespace Torvo
