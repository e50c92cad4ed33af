// SPDX-License-Identifier: MIT
#ifndef TORVO_TAGLIBRARYINTERFACE_H
#define TORVO_TAGLIBRARYINTERFACE_H

#include <torvo/abstractnodefactory.h>
#include <torvo/filter.h>
#include <torvo/torvo_export.h>

#include <QtCore/qhash.h>
#include <QtCore/qobject.h>
#include <QtCore/qstring.h>

namespace Torvo {

/**
 * A library of tags and filters, usually the root object of a Qt plugin
 * found under `<plugin path>/vx6/torvo/` (see Engine::pluginPaths()), or an
 * object of the application given to Engine::addLibrary().
 *
 * A template opens a library with `{% load name %}`, or as one of the
 * engine's default libraries; a plugin is the first file in a plugin path
 * whose name begins with \c name, such as `name.so`. Keys of the returned hashes are tag and filter names.
 *
 * Each call hands out new objects whose ownership passes to the caller: the
 * parser calls both operations with an empty name once for every template
 * it compiles, deletes the factories when the compile ends and keeps the
 * filters in shared pointers for the life of the template. See
 * \ref cpp_tag_libraries for the whole of a plugin. One object
 * handed out under several names is owned once. Calls may come from
 * several threads at once, when templates compile concurrently.
 *
 * \code
 * class MyLibrary : public QObject, public Torvo::TagLibraryInterface
 * {
 *     Q_OBJECT
 *     Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
 *     Q_INTERFACES(Torvo::TagLibraryInterface)
 * public:
 *     QHash<QString, Torvo::AbstractNodeFactory *> nodeFactories(const QString &) override
 *     {
 *         return {{QStringLiteral("greet"), new GreetFactory}};
 *     }
 *     QHash<QString, Torvo::Filter *> filters(const QString &) override
 *     {
 *         return {{QStringLiteral("shout"), new ShoutFilter}};
 *     }
 * };
 * \endcode
 */
class TagLibraryInterface
{
public:
    /// Destroys the library.
    virtual ~TagLibraryInterface() = default;

    /**
     * New node factories, keyed by the tag names they build; none by
     * default.
     *
     * \p name is empty when the parser asks; the caller owns the factories.
     */
    virtual QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &name = {})
    {
        Q_UNUSED(name)
        return {};
    }

    /**
     * New filters, keyed by the names templates call them by; none by
     * default.
     *
     * \p name is empty when the parser asks; the caller owns the filters.
     */
    virtual QHash<QString, Filter *> filters(const QString &name = {})
    {
        Q_UNUSED(name)
        return {};
    }
};

} // namespace Torvo

/**
 * The Qt plugin interface id of TagLibraryInterface, for the
 * \c Q_PLUGIN_METADATA(IID TagLibraryInterface_iid) of a tag-library plugin.
 */
#define TagLibraryInterface_iid "org.torvo.Torvo.TagLibraryInterface/1.0"

Q_DECLARE_INTERFACE(Torvo::TagLibraryInterface, TagLibraryInterface_iid)

#endif // TORVO_TAGLIBRARYINTERFACE_H
