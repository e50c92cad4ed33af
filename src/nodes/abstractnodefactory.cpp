// SPDX-License-Identifier: MIT
#include <torvo/abstractnodefactory.h>

#include <QtCore/qregularexpression.h>

namespace Torvo {

class AbstractNodeFactoryPrivate
{
public:
    explicit AbstractNodeFactoryPrivate(AbstractNodeFactory *factory)
        : q_ptr(factory)
        /*
         * A word is either a run without white space holding at least one
         * quoted section ("..." or '...', backslash escapes inside, white
         * space allowed inside the quotes), or any run of non-white space.
         */
        , smartSplitRe(QStringLiteral("((?:[^\\s\\'\\\"]*(?:(?:\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'"
                                      "\\\\]|\\\\.)*')[^\\s'\"]*)+)|\\S+)"))
    {
    }

    Q_DECLARE_PUBLIC(AbstractNodeFactory)
    AbstractNodeFactory *const q_ptr;
    const QRegularExpression smartSplitRe;
};

AbstractNodeFactory::AbstractNodeFactory(QObject *parent)
    : QObject(parent)
    , d_ptr(std::make_unique<AbstractNodeFactoryPrivate>(this))
{
}

AbstractNodeFactory::~AbstractNodeFactory() = default;

void AbstractNodeFactory::assignEngine(Engine *)
{
}

QStringList AbstractNodeFactory::smartSplit(const QString &str) const
{
    Q_D(const AbstractNodeFactory);
    QStringList parts;
    auto it = d->smartSplitRe.globalMatch(str);
    while (it.hasNext())
        parts.append(it.next().captured());
    return parts;
}

QList<FilterExpression> AbstractNodeFactory::getFilterExpressionList(const QStringList &list,
                                                                     Parser *p) const
{
    QList<FilterExpression> expressions;
    expressions.reserve(list.size());
    for (const QString &item : list)
        expressions.append(FilterExpression(item, p));
    return expressions;
}

} // namespace Torvo
