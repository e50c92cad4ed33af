// SPDX-License-Identifier: MIT
#include "engine_p.h"

#include <torvo/abstractnodefactory.h>
#include <torvo/abstracttemplateloader.h>
#include <torvo/exception.h>
#include <torvo/filter.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qpluginloader.h>
#include <QtCore/qpointer.h>
#include <QtCore/qthread.h>

#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define TORVO_HAVE_DLADDR
#endif

Q_DECLARE_LOGGING_CATEGORY(lcTorvo)

namespace Torvo {

namespace {

const QLatin1String pluginSubdirectory("/vx6/torvo/");
const QLatin1String scriptSuffix(".qs");
const QLatin1String scriptableTagsLibrary("torvo_scriptabletags");

QString notFoundMessage(const QString &name)
{
    return QStringLiteral("Plugin library '%1' not found.").arg(name);
}

/*
 * The error of a library that no plugin path holds. Its message is the
 * bare "not found"; its description adds the directories searched, since
 * a library put one level too high (beside vx6/ instead of inside
 * vx6/torvo/) is the usual cause.
 */
Exception libraryNotFound(const QString &name, const QStringList &pluginPaths, bool scripts)
{
    Exception e(SyntaxError, notFoundMessage(name));
    if (pluginPaths.isEmpty()) {
        e.setDescription(notFoundMessage(name) + QLatin1String(" There are no plugin paths."));
        return e;
    }
    QStringList searched;
    for (const QString &path : pluginPaths)
        searched.append(QDir::cleanPath(path + pluginSubdirectory) + QLatin1Char('/'));
    const QString files =
            scripts ? QStringLiteral("%1* or %1.qs").arg(name) : name + QLatin1Char('*');
    e.setDescription(notFoundMessage(name)
                     + QStringLiteral(" Searched for %1 in: %2")
                               .arg(files, searched.join(QLatin1String(", "))));
    return e;
}

/*
 * Library names come from templates ({% load name %}) and are joined into
 * file paths and file patterns, so a name must stay a plain file name
 * prefix: no separators, no dot segments, no wildcards.
 */
bool isPlainLibraryName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\*?[");
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return forbidden.contains(c); });
}

/*
 * Root objects stay with the application until it goes; plugin files are
 * never unloaded. Only the application's thread may make the object a
 * child of the application: one loaded on another thread moves there and
 * becomes a child when that thread next handles its events.
 */
void keepWithApplication(QObject *object)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        if (object->thread() == app->thread())
            object->setParent(app);
        return;
    }
    // Made on a thread other than this one, the object has been dealt with
    // there.
    if (object->thread() != QThread::currentThread())
        return;
    object->moveToThread(app->thread());
    QMetaObject::invokeMethod(
            app, [app, guarded = QPointer<QObject>(object)] {
                if (guarded)
                    guarded->setParent(app);
            },
            Qt::QueuedConnection);
}

/*
 * The directory this library was loaded from, found at run time from the
 * address of one of its own objects, so that the tag libraries installed
 * beside it are found wherever the installation has moved (another
 * prefix, a relocated package, a bundle, the build tree). When the system
 * cannot tell, the library directory of the installation prefix given at
 * build time.
 */
QString ownLibraryDirectory()
{
#ifdef TORVO_HAVE_DLADDR
    static const char anchor = 0;
    Dl_info info;
    if (dladdr(&anchor, &info) != 0 && info.dli_fname && *info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
    return QString::fromLocal8Bit(TORVO_INSTALL_LIBDIR);
}

// Found once: the library does not move while it is loaded.
const QString &libraryDirectory()
{
    static const QString directory = ownLibraryDirectory();
    return directory;
}

PluginHandle createPluginHandle(const QString &filePath)
{
    PluginHandle handle;
    handle.loader = QSharedPointer<QPluginLoader>::create(filePath);
    handle.object = handle.loader->instance();
    if (!handle.object)
        return handle;
    keepWithApplication(handle.object);
    handle.library = qobject_cast<TagLibraryInterface *>(handle.object);
    return handle;
}

} // namespace

// ScriptableLibraryContainer -------------------------------------------------

ScriptableLibraryContainer::ScriptableLibraryContainer(TagLibraryInterface *plugin,
                                                       const QString &path)
    : m_plugin(plugin)
    , m_path(path)
{
}

ScriptableLibraryContainer::~ScriptableLibraryContainer() = default;

QHash<QString, AbstractNodeFactory *> ScriptableLibraryContainer::nodeFactories(const QString &)
{
    return m_plugin->nodeFactories(m_path);
}

QHash<QString, Filter *> ScriptableLibraryContainer::filters(const QString &)
{
    return m_plugin->filters(m_path);
}

// EnginePrivate --------------------------------------------------------------

EnginePrivate::EnginePrivate(Engine *engine)
    : q_ptr(engine)
    , pluginPaths(QCoreApplication::libraryPaths())
    , defaultLibraries{QStringLiteral("torvo_defaulttags"), QStringLiteral("torvo_loadertags"),
                       QStringLiteral("torvo_defaultfilters")}
{
    pluginPaths.append(libraryDirectory());
}

EnginePrivate::~EnginePrivate()
{
    qDeleteAll(scriptableLibraries);
    scriptableLibraries.clear();
    libraries.clear();
}

/*
 * The first file under "<path>/vx6/torvo/" whose name begins with the
 * library's name, for the first plugin path that has one. Only the first
 * such file of a directory is tried; a file that is not a tag library
 * sends the search on to the next path.
 */
PluginHandle EnginePrivate::loadPluginLibrary(const QString &name)
{
    const std::lock_guard<std::mutex> lock(librariesMutex);
    for (const QString &filePath : pluginFiles(name)) {
        PluginHandle handle = createPluginHandle(filePath);
        if (handle.isUsable()) {
            libraries.insert(name, handle);
            return handle;
        }
    }
    return {};
}

// The files that may hold the library, one for each plugin path that has
// one, in the order of the paths.
QStringList EnginePrivate::pluginFiles(const QString &name) const
{
    QStringList files;
    for (const QString &path : pluginPaths) {
        const QDir dir(path + pluginSubdirectory);
        if (!dir.exists())
            continue;
        const QStringList entries = dir.entryList({name + QLatin1Char('*')});
        if (!entries.isEmpty())
            files.append(dir.absoluteFilePath(entries.constFirst()));
    }
    return files;
}

/*
 * What a library name leads to, found as loadLibrary() finds it but
 * without opening anything: a library of the application, or the file of
 * a script or plugin library, links resolved. Empty when it leads nowhere.
 */
QString EnginePrivate::libraryIdentity(const QString &name) const
{
    if (TagLibraryInterface *library = applicationLibraries.value(name))
        return QStringLiteral("application:%1").arg(quintptr(library), 0, 16);
    if (!isPlainLibraryName(name))
        return {};
    QString file;
    {
        const std::lock_guard<std::mutex> lock(librariesMutex);
        const auto it = libraries.constFind(name);
        if (it != libraries.cend())
            file = it->loader->fileName();
    }
    if (file.isEmpty() && cachedLibrary(scriptableTagsLibrary))
        file = findScriptLibraryFile(name);
    if (file.isEmpty())
        file = pluginFiles(name).value(0);
    if (file.isEmpty())
        return {};
    const QString canonical = QFileInfo(file).canonicalFilePath();
    return QStringLiteral("file:") + (canonical.isEmpty() ? file : canonical);
}

/*
 * A template under a policy that names its libraries may open those, and
 * any other name that leads to one of them (a link to a plugin file, say).
 * Everything else is refused before it is opened.
 */
void EnginePrivate::checkLibraryAllowed(const QString &name, const SandboxPolicy &policy) const
{
    if (!policy.restrictsLibraries())
        return;
    const QStringList allowed = policy.allowedLibraries();
    if (allowed.contains(name))
        return;
    const QString identity = libraryIdentity(name);
    if (!identity.isEmpty()
        && std::any_of(allowed.cbegin(), allowed.cend(), [&](const QString &allowedName) {
               return libraryIdentity(allowedName) == identity;
           }))
        return;
    throw Exception(SandboxError,
                    QStringLiteral("Library '%1' is not allowed in the sandbox").arg(name));
}

TagLibraryInterface *EnginePrivate::cachedLibrary(const QString &name) const
{
    const std::lock_guard<std::mutex> lock(librariesMutex);
    const auto it = libraries.constFind(name);
    return it == libraries.cend() ? nullptr : it->library;
}

// "<path>/vx6/torvo/<name>.qs" in a plugin path, else the media file of
// that name from the first template loader that has it.
QString EnginePrivate::findScriptLibraryFile(const QString &name) const
{
    const QString relative = pluginSubdirectory + name + scriptSuffix;
    for (const QString &path : pluginPaths) {
        const QString candidate = path + relative;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    for (const auto &loader : loaders) {
        const auto [prefix, fileName] = loader->getMediaUri(relative);
        if (!prefix.isEmpty() && !fileName.isEmpty())
            return prefix + fileName;
    }
    return {};
}

/*
 * A script library is built by the scriptable-tags plugin, and only once
 * that plugin is loaded; the container hands out tags and filters built
 * anew from the file each time a template opens it. The file is searched
 * without the lock, which guards only the cache of containers.
 */
ScriptableLibraryContainer *EnginePrivate::loadScriptLibrary(const QString &name)
{
    TagLibraryInterface *plugin = cachedLibrary(scriptableTagsLibrary);
    if (!plugin)
        return nullptr;
    const QString path = findScriptLibraryFile(name);
    if (path.isEmpty())
        return nullptr;

    const std::lock_guard<std::mutex> lock(librariesMutex);
    ScriptableLibraryContainer *&container = scriptableLibraries[{plugin, path}];
    if (!container)
        container = new ScriptableLibraryContainer(plugin, path);
    return container;
}

// Engine ---------------------------------------------------------------------

Engine::Engine(QObject *parent)
    : QObject(parent)
    , d_ptr(std::make_unique<EnginePrivate>(this))
{
}

Engine::~Engine() = default;

QList<QSharedPointer<AbstractTemplateLoader>> Engine::templateLoaders()
{
    return d_func()->loaders;
}

void Engine::addTemplateLoader(QSharedPointer<AbstractTemplateLoader> loader)
{
    d_func()->loaders.append(loader);
}

void Engine::setPluginPaths(const QStringList &dirs)
{
    d_func()->pluginPaths = dirs;
}

void Engine::addPluginPath(const QString &dir)
{
    d_func()->pluginPaths.prepend(dir);
}

void Engine::removePluginPath(const QString &dir)
{
    d_func()->pluginPaths.removeAll(dir);
}

QStringList Engine::pluginPaths() const
{
    return d_func()->pluginPaths;
}

QStringList Engine::defaultLibraries() const
{
    return d_func()->defaultLibraries;
}

void Engine::addDefaultLibrary(const QString &libName)
{
    d_func()->defaultLibraries.append(libName);
}

void Engine::removeDefaultLibrary(const QString &libName)
{
    d_func()->defaultLibraries.removeAll(libName);
}

/*
 * Loads the scriptable-tags plugin when it is a default library, then at
 * most one more default library: the first that is not loaded yet and can
 * be found. The parser loads every default library by name afterwards,
 * which also reports those that cannot be found.
 */
void Engine::loadDefaultLibraries()
{
    Q_D(Engine);
    if (d->defaultLibraries.contains(scriptableTagsLibrary)
        && !d->applicationLibraries.contains(scriptableTagsLibrary)
        && !d->loadPluginLibrary(scriptableTagsLibrary).isUsable())
        throw Exception(SyntaxError, QStringLiteral("Could not load scriptable tags library"));

    for (const QString &name : std::as_const(d->defaultLibraries)) {
        if (name == scriptableTagsLibrary || d->cachedLibrary(name)
            || d->applicationLibraries.contains(name))
            continue;
        if (d->loadScriptLibrary(name))
            return;
        if (d->loadPluginLibrary(name).isUsable())
            return;
    }
}

/*
 * A library of the application (addLibrary()) comes first; then a plugin
 * already loaded, a script library, and a plugin found under the plugin
 * paths.
 */
TagLibraryInterface *Engine::loadLibrary(const QString &name)
{
    Q_D(Engine);
    if (TagLibraryInterface *library = d->applicationLibraries.value(name))
        return library;
    if (!isPlainLibraryName(name))
        throw Exception(SyntaxError, notFoundMessage(name));
    if (TagLibraryInterface *library = d->cachedLibrary(name))
        return library;
    if (ScriptableLibraryContainer *container = d->loadScriptLibrary(name))
        return container;
    const PluginHandle handle = d->loadPluginLibrary(name);
    if (handle.isUsable())
        return handle.library;
    throw libraryNotFound(name, d->pluginPaths, d->cachedLibrary(scriptableTagsLibrary) != nullptr);
}

/*
 * The engine only refers to the library: the application keeps it alive
 * for as long as templates are compiled with this engine. Its factories
 * and filters are handed over to each parser, as a plugin's are.
 */
void Engine::addLibrary(const QString &name, TagLibraryInterface *library)
{
    Q_D(Engine);
    if (name.isEmpty() || !library) {
        qCWarning(lcTorvo, "Engine::addLibrary: %s; the library is not added",
                  name.isEmpty() ? "empty name" : "null library");
        return;
    }
    d->applicationLibraries.insert(name, library);
}

Template Engine::loadByName(const QString &name) const
{
    Q_D(const Engine);
    for (const auto &loader : d->loaders) {
        if (!loader->canLoadTemplate(name))
            continue;
        if (Template t = loader->loadByName(name, this))
            return t;
    }
    return notFoundTemplate(name);
}

Template Engine::loadByName(const QString &name, const QStringList &skippedOrigins) const
{
    Q_D(const Engine);
    if (skippedOrigins.isEmpty())
        return loadByName(name);
    for (const auto &loader : d->loaders) {
        if (Template t = loader->loadByNameSkipping(name, this, skippedOrigins))
            return t;
    }
    return notFoundTemplate(name);
}

// What loadByName() gives when no loader has the name: a template that
// carries the error, never compiled.
Template Engine::notFoundTemplate(const QString &name) const
{
    Template notFound(new TemplateImpl(this));
    notFound->setObjectName(name);
    notFound->setError(SyntaxError, QStringLiteral("Template not found, %1").arg(name));
    return notFound;
}

Template Engine::newTemplate(const QString &content, const QString &name) const
{
    Template t(new TemplateImpl(this, d_func()->smartTrim));
    t->setObjectName(name);
    t->setContent(content);
    return t;
}

std::pair<QString, QString> Engine::mediaUri(const QString &fileName) const
{
    std::pair<QString, QString> uri;
    for (const auto &loader : d_func()->loaders) {
        uri = loader->getMediaUri(fileName);
        if (!uri.second.isEmpty())
            break;
    }
    return uri;
}

void Engine::setSmartTrimEnabled(bool enabled)
{
    d_func()->smartTrim = enabled;
}

void Engine::setOutputLimit(qsizetype characters)
{
    d_func()->outputLimit.store(qMax<qsizetype>(0, characters), std::memory_order_relaxed);
}

qsizetype Engine::outputLimit() const
{
    return d_func()->outputLimit.load(std::memory_order_relaxed);
}

bool Engine::smartTrimEnabled() const
{
    return d_func()->smartTrim;
}

/*
 * Templates take these two settings when they are made, as they take smart
 * trimming: a template already made keeps what it was compiled with.
 */
void Engine::setTrimBlocks(bool enabled)
{
    d_func()->trimBlocks = enabled;
}

bool Engine::trimBlocks() const
{
    return d_func()->trimBlocks;
}

void Engine::setStrictVariables(bool enabled)
{
    d_func()->strictVariables = enabled;
}

bool Engine::strictVariables() const
{
    return d_func()->strictVariables;
}

void Engine::setSandboxPolicy(const SandboxPolicy &policy)
{
    d_func()->sandboxPolicy = policy;
}

void Engine::clearSandboxPolicy()
{
    d_func()->sandboxPolicy.reset();
}

bool Engine::hasSandboxPolicy() const
{
    return d_func()->sandboxPolicy.has_value();
}

SandboxPolicy Engine::sandboxPolicy() const
{
    return d_func()->sandboxPolicy.value_or(SandboxPolicy());
}

} // namespace Torvo
