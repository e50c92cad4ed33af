// SPDX-License-Identifier: MIT
#include <torvo/cachingloaderdecorator.h>

#include <QtCore/qhash.h>

#include <mutex>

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
    // decorator answers. Templates load on any thread, so the cache is
    // guarded; the lock is never held while the wrapped loader runs, which
    // compiles the template and may load libraries or other templates.
    mutable std::mutex mutex;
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

/*
 * Two threads that miss the same name at once both ask the wrapped loader;
 * the first result stored is the one that both, and every later caller,
 * receive.
 */
Template CachingLoaderDecorator::loadByName(const QString &name, const Engine *engine) const
{
    Q_D(const CachingLoaderDecorator);
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        const auto cached = d->cache.constFind(name);
        if (cached != d->cache.cend())
            return cached.value();
    }
    if (!d->wrappedLoader)
        return {};
    // Inserted only once the wrapped loader has returned: an exception
    // leaves the cache as it was.
    const Template t = d->wrappedLoader->loadByName(name, engine);
    const std::lock_guard<std::mutex> lock(d->mutex);
    const auto stored = d->cache.constFind(name);
    if (stored != d->cache.cend())
        return stored.value();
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
    Q_D(CachingLoaderDecorator);
    // The templates are released after the lock: the last reference to one
    // deletes it.
    QHash<QString, Template> dropped;
    const std::lock_guard<std::mutex> lock(d->mutex);
    dropped.swap(d->cache);
}

int CachingLoaderDecorator::size() const
{
    Q_D(const CachingLoaderDecorator);
    const std::lock_guard<std::mutex> lock(d->mutex);
    return static_cast<int>(d->cache.size());
}

bool CachingLoaderDecorator::isEmpty() const
{
    Q_D(const CachingLoaderDecorator);
    const std::lock_guard<std::mutex> lock(d->mutex);
    return d->cache.isEmpty();
}

} // namespace Torvo
