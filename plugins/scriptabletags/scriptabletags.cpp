// SPDX-License-Identifier: MIT
// torvo_scriptabletags: tag and filter libraries written in JavaScript. The
// engine hands it every file NAME.qs that it finds for the library NAME; the
// script defines filters and tags through the global Library object, and
// runs in Qt's QJSEngine without file, network or process access.

#include "scriptnodes.h"
#include "watchdog.h"

#include <torvo/exception.h>
#include <torvo/taglibraryinterface.h>

#include <QtCore/qfile.h>
#include <QtCore/qhash.h>
#include <QtCore/qmutex.h>

using namespace ScriptableTags;

namespace {

QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Torvo::Exception(Torvo::SyntaxError,
                               QStringLiteral("Script library %1 cannot be read: %2")
                                       .arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

/*
 * The library last loaded from each file, kept while anything uses it.
 * The engine asks for a script's tags and then for its filters, and asks
 * again each time a template loads the library: a file read again with
 * the same text gives the library already loaded, a changed file a new one.
 */
class LibraryCache
{
public:
    LibraryPointer library(const QString &path)
    {
        const QString source = readScript(path);
        {
            QMutexLocker lock(&m_mutex);
            if (LibraryPointer known = m_libraries.value(path).lock();
                known && known->source() == source)
                return known;
        }
        // Loading runs the script: outside the lock, so that other files
        // load meanwhile. Two threads loading one file keep the later.
        LibraryPointer loaded = ScriptLibrary::load(path, source);
        QMutexLocker lock(&m_mutex);
        m_libraries.insert(path, loaded);
        return loaded;
    }

private:
    QMutex m_mutex;
    QHash<QString, std::weak_ptr<const ScriptLibrary>> m_libraries;
};

} // namespace

/*
 * The plugin's root object, shared by every engine of the process. Asked
 * with the path of a script, it hands out new factories and filters made
 * from that script; asked with an empty name, as the parser asks every
 * library it opens, it has nothing to offer.
 *
 * Its property timeLimit is the time one call into a script may take, in
 * milliseconds (0: no limit), for every script of the process;
 * engineCount is the number of JavaScript engines alive (one for each
 * script library and thread that used it).
 */
class ScriptableTagsLibrary : public QObject, public Torvo::TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
    Q_PROPERTY(int timeLimit READ timeLimit WRITE setTimeLimit)
    Q_PROPERTY(int engineCount READ engineCount)
public:
    QHash<QString, Torvo::AbstractNodeFactory *> nodeFactories(const QString &name) override
    {
        QHash<QString, Torvo::AbstractNodeFactory *> factories;
        if (name.isEmpty())
            return factories;
        const LibraryPointer library = m_cache.library(name);
        for (const Definition &definition : library->definitions()) {
            if (definition.kind != Definition::Filter)
                factories.insert(definition.name, new ScriptTagFactory(library, definition));
        }
        return factories;
    }

    QHash<QString, Torvo::Filter *> filters(const QString &name) override
    {
        QHash<QString, Torvo::Filter *> filters;
        if (name.isEmpty())
            return filters;
        const LibraryPointer library = m_cache.library(name);
        for (const Definition &definition : library->definitions()) {
            if (definition.kind == Definition::Filter)
                filters.insert(definition.name, new ScriptFilter(library, definition));
        }
        return filters;
    }

    [[nodiscard]] int timeLimit() const { return ScriptableTags::timeLimit(); }
    void setTimeLimit(int milliseconds) { ScriptableTags::setTimeLimit(milliseconds); }
    [[nodiscard]] int engineCount() const { return ScriptRuntime::count(); }

private:
    LibraryCache m_cache;
};

#include "scriptabletags.moc"
