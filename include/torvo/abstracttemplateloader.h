// SPDX-License-Identifier: MIT
#ifndef TORVO_ABSTRACTTEMPLATELOADER_H
#define TORVO_ABSTRACTTEMPLATELOADER_H

#include <torvo/template.h>
#include <torvo/torvo_export.h>

#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <utility>

namespace Torvo {

class Engine;

/*
 * Finds template texts and media files by name. The engine asks its loaders
 * in order: canLoadTemplate() first, then loadByName(), which makes the
 * template through the engine and returns an empty Template when it cannot.
 */
class TORVO_EXPORT AbstractTemplateLoader
{
public:
    virtual ~AbstractTemplateLoader();

    [[nodiscard]] virtual Template loadByName(const QString &name, const Engine *engine) const = 0;

    /// A location prefix and the file name relative to it, or two empty
    /// strings when the file is not found.
    [[nodiscard]] virtual std::pair<QString, QString> getMediaUri(const QString &fileName) const
            = 0;

    [[nodiscard]] virtual bool canLoadTemplate(const QString &name) const = 0;

    /*
     * The template called name from the first of this loader's sources for
     * it whose origin (TemplateImpl::origin()) is not in skippedOrigins, or
     * an empty Template when there is none. {% extends %} loads through it
     * with the origins its chain has used, so that a template may extend
     * the template of its own name that it overrides. Unlike loadByName(),
     * it may be called for any name, without asking canLoadTemplate().
     *
     * A loader with one source per name need not override it: by default it
     * is loadByName() when canLoadTemplate() agrees and the template's
     * origin is not skipped.
     */
    [[nodiscard]] virtual Template loadByNameSkipping(const QString &name, const Engine *engine,
                                                      const QStringList &skippedOrigins) const;
};

} // namespace Torvo

#endif // TORVO_ABSTRACTTEMPLATELOADER_H
