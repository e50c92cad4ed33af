// SPDX-License-Identifier: MIT
#include <torvo/abstractnodefactory.h>

#include "smartsplit_p.h"

namespace Torvo {

class AbstractNodeFactoryPrivate
{
public:
    explicit AbstractNodeFactoryPrivate(AbstractNodeFactory *factory)
        : q_ptr(factory)
    {
    }

    Q_DECLARE_PUBLIC(AbstractNodeFactory)
    AbstractNodeFactory *const q_ptr;
};

AbstractNodeFactory::AbstractNodeFactory(QObject *parent)
    : QObject(parent)
    , d_ptr(std::make_unique<AbstractNodeFactoryPrivate>(this))
{
}

AbstractNodeFactory::~AbstractNodeFactory() = default;

// Empty by default: a factory that needs no engine does not have to override it.
void AbstractNodeFactory::assignEngine(Engine *)
{
}

QStringList AbstractNodeFactory::smartSplit(const QString &str) const
{
    // Qualified with the namespace so that it calls the free function of that name, not this
    // member again.
    return Torvo::smartSplit(str);
}

QList<FilterExpression> AbstractNodeFactory::getFilterExpressionList(const QStringList &list,
                                                                     Parser *p) const
{
    // One FilterExpression for each item, in the list's order, each parsed with the same parser p;
    // reserving first means the list grows only once.
    QList<FilterExpression> expressions;
    expressions.reserve(list.size());
    for (const QString &item : list)
        expressions.append(FilterExpression(item, p));
    return expressions;
}

} // namespace Torvo
