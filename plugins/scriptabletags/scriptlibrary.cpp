// SPDX-License-Identifier: MIT
#include "scriptlibrary.h"

#include <QtCore/qhash.h>
#include <QtCore/qmutex.h>
#include <QtCore/qset.h>

#include <atomic>
#include <vector>

namespace ScriptableTags {

namespace {

/*
 * What all threads know about the libraries' runtimes: how many each
 * library has, and which libraries are gone while runtimes of theirs are
 * left in some thread. Never destroyed, so that libraries and threads that
 * end during the process's exit still find it.
 */
struct Registry
{
    QMutex mutex;
    QHash<quint64, int> runtimeCounts;
    QSet<quint64> retired;
    // Counts retirements, so that a thread sees cheaply whether to sweep.
    std::atomic<quint64> retirements{0};
    std::atomic<quint64> lastLibraryId{0};
};

Registry &registry()
{
    static Registry *const instance = new Registry;
    return *instance;
}

// The runtimes of one thread, by library.
class ThreadRuntimes
{
public:
    ThreadRuntimes() = default;
    Q_DISABLE_COPY(ThreadRuntimes)

    ~ThreadRuntimes()
    {
        while (!m_entries.empty())
            destroy(takeAt(m_entries.size() - 1));
    }

    ScriptRuntime *find(quint64 library)
    {
        sweep();
        for (const Entry &entry : m_entries) {
            if (entry.library == library)
                return entry.runtime.get();
        }
        return nullptr;
    }

    ScriptRuntime *adopt(quint64 library, std::unique_ptr<ScriptRuntime> runtime)
    {
        {
            QMutexLocker lock(&registry().mutex);
            ++registry().runtimeCounts[library];
        }
        m_entries.push_back({library, std::move(runtime)});
        return m_entries.back().runtime.get();
    }

    void drop(quint64 library)
    {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].library == library) {
                destroy(takeAt(i));
                return;
            }
        }
    }

private:
    struct Entry
    {
        quint64 library;
        std::unique_ptr<ScriptRuntime> runtime;
    };

    Entry takeAt(size_t index)
    {
        Entry entry = std::move(m_entries[index]);
        m_entries.erase(m_entries.begin() + qsizetype(index));
        return entry;
    }

    // Destroys the runtimes of libraries that are gone.
    void sweep()
    {
        Registry &shared = registry();
        const quint64 retirements = shared.retirements.load(std::memory_order_acquire);
        if (retirements == m_seenRetirements)
            return;
        m_seenRetirements = retirements;
        std::vector<Entry> gone;
        {
            QMutexLocker lock(&shared.mutex);
            for (size_t i = m_entries.size(); i-- > 0;) {
                if (shared.retired.contains(m_entries[i].library))
                    gone.push_back(takeAt(i));
            }
        }
        for (Entry &entry : gone)
            destroy(std::move(entry));
    }

    static void destroy(Entry entry)
    {
        entry.runtime.reset();
        Registry &shared = registry();
        QMutexLocker lock(&shared.mutex);
        const auto count = shared.runtimeCounts.find(entry.library);
        if (--*count > 0)
            return;
        shared.runtimeCounts.erase(count);
        shared.retired.remove(entry.library);
    }

    std::vector<Entry> m_entries;
    quint64 m_seenRetirements = 0;
};

/*
 * The calling thread's runtimes, made on first use and destroyed when the
 * thread ends. Once that has begun (other thread-local objects may still
 * render), there are none: calls then run in a runtime of their own.
 */
thread_local bool threadFinishing = false;

struct ThreadRuntimesOwner
{
    ~ThreadRuntimesOwner()
    {
        threadFinishing = true;
        delete runtimes;
    }
    ThreadRuntimes *runtimes = nullptr;
};

thread_local ThreadRuntimesOwner threadRuntimesOwner;

ThreadRuntimes *threadRuntimes()
{
    if (threadFinishing)
        return nullptr;
    ThreadRuntimes *&runtimes = threadRuntimesOwner.runtimes;
    if (!runtimes)
        runtimes = new ThreadRuntimes;
    return runtimes;
}

} // namespace

ScriptLibrary::ScriptLibrary(const QString &path, const QString &source,
                             const QList<Definition> &definitions)
    : m_id(++registry().lastLibraryId)
    , m_path(path)
    , m_source(source)
    , m_definitions(definitions)
{
}

std::shared_ptr<const ScriptLibrary> ScriptLibrary::load(const QString &path, const QString &source)
{
    auto runtime = std::make_unique<ScriptRuntime>(path, source);
    std::shared_ptr<const ScriptLibrary> library(
            new ScriptLibrary(path, source, runtime->definitions()));
    if (ThreadRuntimes *runtimes = threadRuntimes())
        runtimes->adopt(library->m_id, std::move(runtime));
    return library;
}

// This thread's runtime goes now; the others' when their threads next look.
ScriptLibrary::~ScriptLibrary()
{
    if (!threadFinishing && threadRuntimesOwner.runtimes)
        threadRuntimesOwner.runtimes->drop(m_id);
    Registry &shared = registry();
    QMutexLocker lock(&shared.mutex);
    if (shared.runtimeCounts.value(m_id) > 0) {
        shared.retired.insert(m_id);
        shared.retirements.fetch_add(1, std::memory_order_release);
    }
}

QVariant ScriptLibrary::call(const Callee &callee, const QVariantList &arguments,
                             const ScriptRuntime::Escape &escape,
                             const ScriptRuntime::RenderBody *body) const
{
    ThreadRuntimes *const runtimes = threadRuntimes();
    if (!runtimes)
        return ScriptRuntime(m_path, m_source).call(callee, arguments, escape, body);
    ScriptRuntime *runtime = runtimes->find(m_id);
    if (!runtime)
        runtime = runtimes->adopt(m_id, std::make_unique<ScriptRuntime>(m_path, m_source));
    return runtime->call(callee, arguments, escape, body);
}

} // namespace ScriptableTags
