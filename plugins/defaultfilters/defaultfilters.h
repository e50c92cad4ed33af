// SPDX-License-Identifier: MIT
#ifndef TORVO_DEFAULTFILTERS_H
#define TORVO_DEFAULTFILTERS_H

#include <torvo/taglibraryinterface.h>

#include <QtCore/qobject.h>

namespace Torvo::DefaultFilters {

/*
 * The "torvo_defaultfilters" library: Django's built-in filters. It has no
 * tags; filters() hands out a new filter object for every name on each call.
 */
class DefaultFiltersLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
public:
    explicit DefaultFiltersLibrary(QObject *parent = nullptr);

    QHash<QString, Filter *> filters(const QString &name = {}) override;
};

} // namespace Torvo::DefaultFilters

#endif // TORVO_DEFAULTFILTERS_H
