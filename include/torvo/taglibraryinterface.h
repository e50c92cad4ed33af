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

/*
 * A library of tags and filters, usually the root object of a Qt plugin
 * found under "<plugin path>/vx6/torvo/".
 *
 * Each call hands out new objects whose ownership passes to the caller: the
 * parser calls both operations with an empty name once for every template
 * it compiles, deletes the factories when the compile ends and keeps the
 * filters in shared pointers. Keys are tag and filter names.
 *
 *     class MyLibrary : public QObject, public Torvo::TagLibraryInterface
 *     {
 *         Q_OBJECT
 *         Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
 *         Q_INTERFACES(Torvo::TagLibraryInterface)
 *     public:
 *         QHash<QString, Torvo::AbstractNodeFactory *> nodeFactories(const QString &) override;
 *     };
 */
class TagLibraryInterface
{
public:
    virtual ~TagLibraryInterface() = default;

    virtual QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &name = {})
    {
        Q_UNUSED(name)
        return {};
    }

    virtual QHash<QString, Filter *> filters(const QString &name = {})
    {
        Q_UNUSED(name)
        return {};
    }
};

} // namespace Torvo

#define TagLibraryInterface_iid "org.torvo.Torvo.TagLibraryInterface/1.0"

Q_DECLARE_INTERFACE(Torvo::TagLibraryInterface, TagLibraryInterface_iid)

#endif // TORVO_TAGLIBRARYINTERFACE_H
