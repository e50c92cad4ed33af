// SPDX-License-Identifier: MIT
#ifndef TORVO_CACHINGLOADERDECORATOR_H
#define TORVO_CACHINGLOADERDECORATOR_H

#include <torvo/abstracttemplateloader.h>
#include <torvo/torvo_export.h>

#include <QtCore/qsharedpointer.h>

#include <memory>
#include <utility>

namespace Torvo {

class CachingLoaderDecoratorPrivate;

/**
 * Wraps another loader and keeps every template it delivers, so that a
 * template is read and parsed once and the same object is handed out on
 * every later request for its name.
 *
 * \code
 * auto files = QSharedPointer<Torvo::FileSystemTemplateLoader>::create();
 * files->setTemplateDirs({QStringLiteral("/srv/templates")});
 * auto cache = QSharedPointer<Torvo::CachingLoaderDecorator>::create(files);
 * cache->setReloadChanged(true); // while developing: pick up edited files
 * engine.addTemplateLoader(cache);
 * \endcode
 *
 * Misses are kept too. Changes to the wrapped loader's templates are not
 * seen until clear(), unless setReloadChanged() is on: then a template
 * whose file (as the wrapped loader's getMediaUri() names it, else the
 * template's origin when that is a file's path) changed its modification
 * time or size since it was loaded is loaded again on the next request, and
 * so is every cached template that extends or includes it by a literal name
 * (TemplateImpl::templateDependencies()), directly or through others.
 * Parents and included templates are loaded through the engine as a
 * template renders, so they are checked then too. A file is looked at no
 * more than once per setReloadInterval() milliseconds.
 *
 * The cache is keyed by name, whatever engine asks, and within a name by
 * the source: the templates of one name that loadByNameSkipping() reaches
 * in different directories stay apart, each cached once. Every operation
 * may be called from several threads at once.
 */
class TORVO_EXPORT CachingLoaderDecorator : public AbstractTemplateLoader
{
public:
    /// A cache in front of \p loader, which it shares; a null \p loader
    /// gives a cache that never finds anything.
    explicit CachingLoaderDecorator(QSharedPointer<AbstractTemplateLoader> loader);
    ~CachingLoaderDecorator() override;

    /// The cached template of that name, else the wrapped loader's result,
    /// cached whatever it is; the wrapped loader's exceptions pass through.
    [[nodiscard]] Template loadByName(const QString &name, const Engine *engine) const override;
    /// The first cached or loaded source of the name whose origin is not
    /// skipped; each source is cached as loadByName() caches the first.
    [[nodiscard]] Template loadByNameSkipping(const QString &name, const Engine *engine,
                                              const QStringList &skippedOrigins) const override;
    /// The wrapped loader's answer, which is not cached.
    [[nodiscard]] std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    /// The wrapped loader's answer, which is not cached.
    [[nodiscard]] bool canLoadTemplate(const QString &name) const override;

    /// Forgets every cached template; templates handed out before stay valid.
    void clear();

    /// Reloads templates whose files changed; off by default.
    void setReloadChanged(bool enabled);
    /// Whether templates whose files changed are reloaded.
    [[nodiscard]] bool reloadChanged() const;
    /// How long a file's check holds, in milliseconds (default 1000); 0
    /// looks at the files on every request.
    void setReloadInterval(int milliseconds);
    /// How long a file's check holds, in milliseconds.
    [[nodiscard]] int reloadInterval() const;
    /// The number of templates cached, misses included: one for each
    /// name, and one more for each further source of a name reached.
    [[nodiscard]] int size() const;
    /// True when nothing is cached.
    [[nodiscard]] bool isEmpty() const;

private:
    Q_DISABLE_COPY(CachingLoaderDecorator)
    Q_DECLARE_PRIVATE(CachingLoaderDecorator)
    std::unique_ptr<CachingLoaderDecoratorPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_CACHINGLOADERDECORATOR_H
