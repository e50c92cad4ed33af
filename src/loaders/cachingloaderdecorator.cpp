// SPDX-License-Identifier: MIT
#include <torvo/cachingloaderdecorator.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qhash.h>
#include <QtCore/qset.h>

#include <mutex>

namespace Torvo {

namespace {

// What a file looked like when its template was loaded.
struct FileStamp
{
    bool exists = false;
    QDateTime modified;
    qint64 size = -1;

    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && modified == other.modified && size == other.size;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

FileStamp stampOf(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.lastModified(), info.size()};
}

} // namespace

class CachingLoaderDecoratorPrivate
{
public:
    // A cached template and what is needed to tell whether it is stale.
    struct Entry
    {
        Template t;
        QString path; // of its file; empty when the loader names none
        FileStamp stamp;
        QStringList dependencies;
        qint64 checkedAt = 0; // on clock
    };

    CachingLoaderDecoratorPrivate(CachingLoaderDecorator *q,
                                  QSharedPointer<AbstractTemplateLoader> loader)
        : q_ptr(q)
        , wrappedLoader(std::move(loader))
    {
        clock.start();
    }

    [[nodiscard]] QString filePath(const QString &name) const;
    [[nodiscard]] bool isDue(const Entry &entry) const;
    void dropChanged(const QString &name);
    void collectChanged(const QString &name, QSet<QString> *seen, QSet<QString> *changed);
    void dropWithDependents(QSet<QString> drop);

    CachingLoaderDecorator *const q_ptr;
    const QSharedPointer<AbstractTemplateLoader> wrappedLoader;
    // Guards everything below. The wrapped loader is never called while it
    // is held: it calls back into the engine, which may load templates
    // through this decorator again. (std::mutex rather than QMutex, whose
    // contended path ThreadSanitizer cannot see into.)
    mutable std::mutex mutex;
    QHash<QString, Entry> cache;
    bool reloadChanged = false;
    int reloadInterval = 1000;
    QElapsedTimer clock;

    Q_DECLARE_PUBLIC(CachingLoaderDecorator)
};

// The file behind a template, as far as the wrapped loader tells.
QString CachingLoaderDecoratorPrivate::filePath(const QString &name) const
{
    const auto [prefix, fileName] = wrappedLoader->getMediaUri(name);
    if (prefix.isEmpty() || fileName.isEmpty())
        return {};
    return prefix + fileName;
}

bool CachingLoaderDecoratorPrivate::isDue(const Entry &entry) const
{
    return reloadInterval <= 0 || clock.elapsed() - entry.checkedAt >= reloadInterval;
}

/*
 * Checks the template called name and, through the cache, the templates it
 * depends on, each when its check is due; drops every one that changed
 * together with the cached templates that depend on it.
 */
void CachingLoaderDecoratorPrivate::dropChanged(const QString &name)
{
    QSet<QString> seen;
    QSet<QString> changed;
    collectChanged(name, &seen, &changed);
    if (!changed.isEmpty())
        dropWithDependents(changed);
}

void CachingLoaderDecoratorPrivate::collectChanged(const QString &name, QSet<QString> *seen,
                                                   QSet<QString> *changed)
{
    const auto it = cache.find(name);
    if (it == cache.end() || seen->contains(name))
        return;
    seen->insert(name);
    if (isDue(*it)) {
        it->checkedAt = clock.elapsed();
        if (!it->path.isEmpty() && stampOf(it->path) != it->stamp)
            changed->insert(name);
    }
    // Copied: the recursion may look up other entries of the hash.
    const QStringList dependencies = it->dependencies;
    for (const QString &dependency : dependencies)
        collectChanged(dependency, seen, changed);
}

// Drops the named templates and, repeatedly, every template that depends
// on one dropped.
void CachingLoaderDecoratorPrivate::dropWithDependents(QSet<QString> drop)
{
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
            if (drop.contains(it.key()))
                continue;
            for (const QString &dependency : it->dependencies) {
                if (drop.contains(dependency)) {
                    drop.insert(it.key());
                    grown = true;
                    break;
                }
            }
        }
    }
    for (const QString &name : std::as_const(drop))
        cache.remove(name);
}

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
    auto *d = const_cast<CachingLoaderDecoratorPrivate *>(d_func());
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        if (d->reloadChanged)
            d->dropChanged(name);
        const auto cached = d->cache.constFind(name);
        if (cached != d->cache.cend())
            return cached->t;
    }
    if (!d->wrappedLoader)
        return {};

    // The file is looked at before it is read, so that a change while it
    // is read shows at the next check. An exception of the wrapped loader
    // leaves the cache as it was.
    CachingLoaderDecoratorPrivate::Entry entry;
    entry.path = d->filePath(name);
    entry.stamp = stampOf(entry.path);
    entry.t = d->wrappedLoader->loadByName(name, engine);
    if (entry.t)
        entry.dependencies = entry.t->templateDependencies();

    const std::lock_guard<std::mutex> lock(d->mutex);
    entry.checkedAt = d->clock.elapsed();
    // Another thread may have loaded the name meanwhile: every caller gets
    // the one template that stays cached.
    const auto cached = d->cache.constFind(name);
    if (cached != d->cache.cend())
        return cached->t;
    d->cache.insert(name, entry);
    return entry.t;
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
    const std::lock_guard<std::mutex> lock(d->mutex);
    d->cache.clear();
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

void CachingLoaderDecorator::setReloadChanged(bool enabled)
{
    Q_D(CachingLoaderDecorator);
    const std::lock_guard<std::mutex> lock(d->mutex);
    d->reloadChanged = enabled;
}

bool CachingLoaderDecorator::reloadChanged() const
{
    Q_D(const CachingLoaderDecorator);
    const std::lock_guard<std::mutex> lock(d->mutex);
    return d->reloadChanged;
}

void CachingLoaderDecorator::setReloadInterval(int milliseconds)
{
    Q_D(CachingLoaderDecorator);
    const std::lock_guard<std::mutex> lock(d->mutex);
    d->reloadInterval = milliseconds;
}

int CachingLoaderDecorator::reloadInterval() const
{
    Q_D(const CachingLoaderDecorator);
    const std::lock_guard<std::mutex> lock(d->mutex);
    return d->reloadInterval;
}

} // namespace Torvo
