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
#include <utility>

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
 * The tag library of one script file, as the scriptable-tags plugin builds
 * it. It holds no tags or filters of its own: each call asks the plugin
 * for new ones made from the file, which belong to the caller, as a
 * plugin's do. So every template that loads the library gets a set of its
 * own, the file is read again for each, and the container, which never
 * changes, serves any number of threads at once.
 */
class ScriptableLibraryContainer : public TagLibraryInterface
{
public:
    ScriptableLibraryContainer(TagLibraryInterface *plugin, const QString &path);
    ~ScriptableLibraryContainer() override;

    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &name = {}) override;
    QHash<QString, Filter *> filters(const QString &name = {}) override;

private:
    TagLibraryInterface *const m_plugin;
    const QString m_path;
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
    // By plugin and script file: a plugin found again elsewhere after the
    // plugin paths changed makes containers of its own.
    QHash<std::pair<TagLibraryInterface *, QString>, ScriptableLibraryContainer *>
            scriptableLibraries;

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
