// SPDX-License-Identifier: MIT
// torvo_loadertags: template inheritance ({% extends %}, {% block %}) and
// inclusion ({% include %}), as in Django's loader tags.

#include "blocknode.h"
#include "extendsnode.h"
#include "includenode.h"

#include <torvo/taglibraryinterface.h>

using namespace Torvo;

// Qt plugin that offers the engine the block, extends and include tags; the metadata and interface
// macros let the plugin loader find it through TagLibraryInterface.
class LoaderTagsLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
public:
    LoaderTagsLibrary() { registerBlockLookup(); }

    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        // Builds new factories on every call, whatever the argument; each key is the tag name a
        // template writes.
        return {{QStringLiteral("block"), new BlockNodeFactory},
                {QStringLiteral("extends"), new ExtendsNodeFactory},
                {QStringLiteral("include"), new IncludeNodeFactory}};
    }
};

#include "loadertags.moc"
