// SPDX-License-Identifier: MIT
#include <torvo/abstracttemplateloader.h>

namespace Torvo {

AbstractTemplateLoader::~AbstractTemplateLoader() = default;

Template AbstractTemplateLoader::loadByNameSkipping(const QString &name, const Engine *engine,
                                                    const QStringList &skippedOrigins) const
{
    if (!canLoadTemplate(name))
        return {};
    Template t = loadByName(name, engine);
    // A name the loader cannot load is a miss, and so is a loaded template whose origin is in
    // skippedOrigins; an empty origin never counts as skipped.
    if (t && !t->origin().isEmpty() && skippedOrigins.contains(t->origin()))
        return {};
    return t;
}

} // namespace Torvo
