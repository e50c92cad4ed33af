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

/**
 * Finds template texts and media files by name: the interface of the
 * template loaders that Engine::addTemplateLoader() takes.
 *
 * The engine asks its loaders in order: canLoadTemplate() first, then
 * loadByName(), which makes the template through the engine and returns an
 * empty Template when it cannot. The shipped loaders are
 * FileSystemTemplateLoader, InMemoryTemplateLoader and
 * CachingLoaderDecorator, which keeps what another loader delivers.
 *
 * A loader of one's own implements the three pure functions:
 * \code
 * class ResourceLoader : public Torvo::AbstractTemplateLoader
 * {
 * public:
 *     Torvo::Template loadByName(const QString &name, const Torvo::Engine *engine) const override
 *     {
 *         QFile file(QStringLiteral(":/templates/") + name);
 *         if (!file.open(QIODevice::ReadOnly))
 *             return {};
 *         Torvo::Template t = engine->newTemplate(QString::fromUtf8(file.readAll()), name);
 *         t->setOrigin(file.fileName());
 *         return t;
 *     }
 *     std::pair<QString, QString> getMediaUri(const QString &) const override { return {}; }
 *     bool canLoadTemplate(const QString &name) const override
 *     {
 *         return QFile::exists(QStringLiteral(":/templates/") + name);
 *     }
 * };
 * \endcode
 *
 * The engine may call the const functions from several threads at once,
 * once it is configured (see Engine): a loader must allow that, or guard
 * itself. Templates that include or extend others load them while they
 * render.
 */
class TORVO_EXPORT AbstractTemplateLoader
{
public:
    virtual ~AbstractTemplateLoader();

    /**
     * The template called \p name, made with Engine::newTemplate() of
     * \p engine, or an empty Template when the loader cannot make it.
     *
     * The engine calls it only after canLoadTemplate() agreed. The loader
     * should set the template's origin (TemplateImpl::setOrigin()) to what
     * tells its source apart from others of the same name, such as a file's
     * path; loadByNameSkipping() and CachingLoaderDecorator rely on it.
     *
     * \throws Exception when the loader reports a fault rather than a miss.
     */
    [[nodiscard]] virtual Template loadByName(const QString &name, const Engine *engine) const = 0;

    /// A location prefix and the file name relative to it, or two empty
    /// strings when the media file \p fileName is not found.
    [[nodiscard]] virtual std::pair<QString, QString> getMediaUri(const QString &fileName) const
            = 0;

    /// Whether this loader has a template called \p name; cheap, as the
    /// engine asks every loader in turn.
    [[nodiscard]] virtual bool canLoadTemplate(const QString &name) const = 0;

    /**
     * The template called \p name from the first of this loader's sources
     * for it whose origin (TemplateImpl::origin()) is not in
     * \p skippedOrigins, or an empty Template when there is none.
     *
     * <tt>{% extends %}</tt> loads through it with the origins its chain has
     * used, so that a template may extend the template of its own name that
     * it overrides. Unlike loadByName(), it may be called for any name,
     * without asking canLoadTemplate().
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
