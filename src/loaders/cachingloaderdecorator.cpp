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
    // The templates cached for one name, each under the origins of that
    // name passed over to reach it: none for the first source, the first
    // source's origin for the second, and so on.
    using Sources = QHash<QStringList, Entry>;

    CachingLoaderDecoratorPrivate(CachingLoaderDecorator *q,
                                  QSharedPointer<AbstractTemplateLoader> loader)
        : q_ptr(q)
        , wrappedLoader(std::move(loader))
    {
        clock.start();
    }

    [[nodiscard]] Template load(const QString &name, const QStringList &passed,
                                const Engine *engine, bool skipping);
    [[nodiscard]] Entry loadEntry(const QString &name, const QStringList &passed,
                                  const Engine *engine, bool skipping) const;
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
    QHash<QString, Sources> cache;
    bool reloadChanged = false;
    int reloadInterval = 1000;
    QElapsedTimer clock;

    Q_DECLARE_PUBLIC(CachingLoaderDecorator)
};

/*
 * The template of name reached by passing over the origins passed: the
 * cached one, else the wrapped loader's, cached whatever it is. skipping
 * says whether the wrapped loader is asked through loadByNameSkipping(),
 * which needs no canLoadTemplate() first.
 */
Template CachingLoaderDecoratorPrivate::load(const QString &name, const QStringList &passed,
                                            const Engine *engine, bool skipping)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (reloadChanged)
            dropChanged(name);
        const auto sources = cache.constFind(name);
        if (sources != cache.cend()) {
            const auto cached = sources->constFind(passed);
            if (cached != sources->cend())
                return cached->t;
        }
    }
    if (!wrappedLoader)
        return {};

    Entry entry = loadEntry(name, passed, engine, skipping);
    const std::lock_guard<std::mutex> lock(mutex);
    entry.checkedAt = clock.elapsed();
    // Another thread may have loaded the name meanwhile: every caller gets
    // the one template that stays cached.
    Sources &sources = cache[name];
    const auto cached = sources.constFind(passed);
    if (cached != sources.cend())
        return cached->t;
    sources.insert(passed, entry);
    return entry.t;
}

/*
 * The file is looked at before it is read, so that a change while it is
 * read shows at the next check. A later source of the name, and a template
 * of a loader that names no media file for it, is known by its origin, a
 * file looked at once the template is there. An exception of the wrapped loader leaves
 * the cache as it was.
 */
CachingLoaderDecoratorPrivate::Entry
CachingLoaderDecoratorPrivate::loadEntry(const QString &name, const QStringList &passed,
                                         const Engine *engine, bool skipping) const
{
    Entry entry;
    if (passed.isEmpty()) {
        entry.path = filePath(name);
        entry.stamp = stampOf(entry.path);
    }
    entry.t = skipping ? wrappedLoader->loadByNameSkipping(name, engine, passed)
                       : wrappedLoader->loadByName(name, engine);
    if (!entry.t)
        return entry;
    entry.dependencies = entry.t->templateDependencies();
    const QString origin = entry.t->origin();
    if (entry.path.isEmpty() && QFileInfo(origin).isAbsolute() && QFileInfo(origin).isFile()) {
        entry.path = origin;
        entry.stamp = stampOf(origin);
    }
    return entry;
}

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
 * Checks the templates called name and, through the cache, the templates
 * they depend on, each when its check is due; drops every name of which a
 * template changed together with the cached templates that depend on it.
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
    QStringList dependencies;
    for (Entry &entry : *it) {
        if (isDue(entry)) {
            entry.checkedAt = clock.elapsed();
            if (!entry.path.isEmpty() && stampOf(entry.path) != entry.stamp)
                changed->insert(name);
        }
        dependencies += entry.dependencies;
    }
    // Collected first: the recursion may change the hash.
    for (const QString &dependency : std::as_const(dependencies))
        collectChanged(dependency, seen, changed);
}

// Drops the templates of the names and, repeatedly, every template that
// depends on one dropped.
void CachingLoaderDecoratorPrivate::dropWithDependents(QSet<QString> drop)
{
    const auto dependsOnDropped = [&drop](const Sources &sources) {
        for (const Entry &entry : sources) {
            for (const QString &dependency : entry.dependencies) {
                if (drop.contains(dependency))
                    return true;
            }
        }
        return false;
    };
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
            if (!drop.contains(it.key()) && dependsOnDropped(*it)) {
                drop.insert(it.key());
                grown = true;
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
    return d->load(name, {}, engine, false);
}

/*
 * Walks the sources of the name as the cache has them, from the first on,
 * loading each that is not cached yet, and stops at the first whose origin
 * is not skipped. So each template is cached once, whichever chains skip
 * it, and only the origins of the name itself make a difference.
 */
Template CachingLoaderDecorator::loadByNameSkipping(const QString &name, const Engine *engine,
                                                    const QStringList &skippedOrigins) const
{
    auto *d = const_cast<CachingLoaderDecoratorPrivate *>(d_func());
    QStringList passed;
    for (;;) {
        Template t = d->load(name, passed, engine, true);
        if (!t || t->origin().isEmpty() || !skippedOrigins.contains(t->origin()))
            return t;
        // A wrapped loader that does not skip would hand out the same again.
        if (passed.contains(t->origin()))
            return {};
        passed.append(t->origin());
    }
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
    qsizetype count = 0;
    for (const auto &sources : d->cache)
        count += sources.size();
    return static_cast<int>(count);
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
