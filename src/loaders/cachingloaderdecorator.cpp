// SPDX-License-Identifier: MIT
#include <torvo/cachingloaderdecorator.h>

#include <QtCore/qhash.h>

namespace Torvo {

class CachingLoaderDecoratorPrivate
{
public:
    CachingLoaderDecoratorPrivate(CachingLoaderDecorator *q,
                                  QSharedPointer<AbstractTemplateLoader> loader)
        : q_ptr(q)
        , wrappedLoader(std::move(loader))
    {
    }

    CachingLoaderDecorator *const q_ptr;
    const QSharedPointer<AbstractTemplateLoader> wrappedLoader;
    // Filled by the const loadByName(): caching does not change what the
    // decorator answers.
    mutable QHash<QString, Template> cache;

    Q_DECLARE_PUBLIC(CachingLoaderDecorator)
};

/*
 * A decorator made around a null loader is a loader that has nothing: it
 * cannot load any name, finds no media and caches nothing.
 */
CachingLoaderDecorator::CachingLoaderDecorator(QSharedPointer<AbstractTemplateLoader> loader)
    : d_ptr(std::make_unique<CachingLoaderDecoratorPrivate>(this, std::move(loader)))
{
}

CachingLoaderDecorator::~CachingLoaderDecorator() = default;

Template CachingLoaderDecorator::loadByName(const QString &name, const Engine *engine) const
{
    Q_D(const CachingLoaderDecorator);
    const auto cached = d->cache.constFind(name);
    if (cached != d->cache.cend())
        return cached.value();
    if (!d->wrappedLoader)
        return {};
    // Inserted only once the wrapped loader has returned: an exception
    // leaves the cache as it was.
    Template t = d->wrappedLoader->loadByName(name, engine);
    d->cache.insert(name, t);
    return t;
}

std::pair<QString, QString> CachingLoaderDecorator::getMediaUri(const QString &fileName) const
{
    Q_D(const CachingLoaderDecorator);
    if (!d->wrappedLoader)
        return {};
    return d->wrappedLoader->getMediaUri(fileName);
}

bool CachingLoaderDecorator::canLoadTemplate(const QString &name) const
{
    Q_D(const CachingLoaderDecorator);
    return d->wrappedLoader && d->wrappedLoader->canLoadTemplate(name);
}

void CachingLoaderDecorator::clear()
{
    d_func()->cache.clear();
}

int CachingLoaderDecorator::size() const
{
    return static_cast<int>(d_func()->cache.size());
}

bool CachingLoaderDecorator::isEmpty() const
{
    return d_func()->cache.isEmpty();
}

} // namespace Torvo
