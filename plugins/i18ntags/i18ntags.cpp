// SPDX-License-Identifier: MIT
// "torvo_i18ntags": Django's i18n and l10n tags and filters, translating
// and formatting through the context's localizer. The library is also
// installed under the names i18n and l10n, so that {% load i18n %} and
// {% load l10n %} of Django templates find it.

#include "i18ntags_p.h"

#include <torvo/taglibraryinterface.h>

using namespace Torvo;

/*
 * The plugin's root object. Every call hands out new factories and
 * filters, which the caller owns.
 */
class I18nTagsLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
public:
    explicit I18nTagsLibrary(QObject *parent = nullptr)
        : QObject(parent)
    { }

    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        I18nTags::FactoryHash factories;
        I18nTags::addTranslationTags(factories);
        I18nTags::addLocaleTags(factories);
        return factories;
    }

    QHash<QString, Filter *> filters(const QString &) override
    {
        I18nTags::FilterHash filters;
        I18nTags::addLocaleFilters(filters);
        return filters;
    }
};

#include "i18ntags.moc"
