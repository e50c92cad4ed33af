// SPDX-License-Identifier: MIT
#ifndef TORVO_I18NTAGS_I18NTAGS_P_H
#define TORVO_I18NTAGS_I18NTAGS_P_H

#include <QtCore/qhash.h>
#include <QtCore/qstring.h>

namespace Torvo {
class AbstractNodeFactory;
class Filter;
} // namespace Torvo

/*
 * The pieces of the library, grouped by what they do; each group adds its
 * factories (and filters) to the library's tables.
 */

namespace Torvo::I18nTags {

using FactoryHash = QHash<QString, AbstractNodeFactory *>;
using FilterHash = QHash<QString, Filter *>;

/// translate, trans, blocktranslate, blocktrans
void addTranslationTags(FactoryHash &factories);
/// language, get_current_language, get_current_language_bidi, localize
void addLocaleTags(FactoryHash &factories);
/// localize, unlocalize
void addLocaleFilters(FilterHash &filters);

} // namespace Torvo::I18nTags

#endif // TORVO_I18NTAGS_I18NTAGS_P_H
