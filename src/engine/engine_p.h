// SPDX-License-Identifier: MIT
#ifndef TORVO_ENGINE_P_H
#define TORVO_ENGINE_P_H

#include <torvo/engine.h>
#include <torvo/taglibraryinterface.h>

#include <QtCore/qhash.h>
#include <QtCore/qsharedpointer.h>

#include <atomic>
#include <mutex>
#include <optional>

QT_BEGIN_NAMESPACE
class QPluginLoader;
QT_END_NAMESPACE

namespace Torvo {

/// One loaded plugin file. Usable when its root object is a tag library.
struct PluginHandle
{
    [[nodiscard]] bool isUsable() const { return library != nullptr; }

    QObject *object = nullptr;
    TagLibraryInterface *library = nullptr;
    QSharedPointer<QPluginLoader> loader;
};

/*
 * The tag library built from one script file by the scriptable-tags
 * plugin. The engine refills it each time the library is loaded; both
 * operations ignore their argument and hand out the current tables. A
 * refill on one thread may meet a parser reading the tables on another,
 * so every operation takes the container's lock.
 */
class ScriptableLibraryContainer : public TagLibraryInterface
{
public:
    ScriptableLibraryContainer(const QHash<QString, AbstractNodeFactory *> &factories,
                               const QHash<QString, Filter *> &filters);
    ~ScriptableLibraryContainer() override;

    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &name = {}) override;
    QHash<QString, Filter *> filters(const QString &name = {}) override;

    void setNodeFactories(const QHash<QString, AbstractNodeFactory *> &factories);
    void setFilters(const QHash<QString, Filter *> &filters);
    /// Deletes every factory and filter held and empties both tables.
    void clear();

private:
    std::mutex m_mutex;
    QHash<QString, AbstractNodeFactory *> m_nodeFactories;
    QHash<QString, Filter *> m_filters;
};

class EnginePrivate
{
public:
    explicit EnginePrivate(Engine *engine);
    ~EnginePrivate();

    [[nodiscard]] static EnginePrivate *get(Engine *engine) { return engine->d_func(); }

    PluginHandle loadPluginLibrary(const QString &name);
    [[nodiscard]] QStringList pluginFiles(const QString &name) const;
    [[nodiscard]] QString libraryIdentity(const QString &name) const;
    /// Throws SandboxError when policy does not let templates open name.
    void checkLibraryAllowed(const QString &name, const SandboxPolicy &policy) const;
    ScriptableLibraryContainer *loadScriptLibrary(const QString &name);
    [[nodiscard]] QString findScriptLibraryFile(const QString &name) const;
    /// The cached plugin library of that name, or null.
    [[nodiscard]] TagLibraryInterface *cachedLibrary(const QString &name) const;

    Q_DECLARE_PUBLIC(Engine)
    Engine *const q_ptr;

    /*
     * Templates compile on any thread, and their parsers load libraries, so
     * the two caches are guarded. The lock is held while a plugin file is
     * loaded, but never while a template loader, a parser or a script
     * library's plugin runs, since those may call back into the engine.
     */
    mutable std::mutex librariesMutex;
    QHash<QString, PluginHandle> libraries;
    QHash<QString, ScriptableLibraryContainer *> scriptableLibraries;

    // Configuration, set before the engine is used from several threads.
    // Libraries of the application, by name; not owned.
    QHash<QString, TagLibraryInterface *> applicationLibraries;
    QList<QSharedPointer<AbstractTemplateLoader>> loaders;
    QStringList pluginPaths;
    QStringList defaultLibraries;
    bool smartTrim = false;
    bool trimBlocks = false;
    bool strictVariables = false;
    std::optional<SandboxPolicy> sandboxPolicy;
    // Read by renders on any thread.
    std::atomic<qsizetype> outputLimit {0};
};

} // namespace Torvo

#endif // TORVO_ENGINE_P_H
