// SPDX-License-Identifier: MIT
#ifndef TORVO_FILESYSTEMTEMPLATELOADER_H
#define TORVO_FILESYSTEMTEMPLATELOADER_H

#include <torvo/abstracttemplateloader.h>
#include <torvo/torvo_export.h>

#include <QtCore/qsharedpointer.h>
#include <QtCore/qstringlist.h>

#include <memory>
#include <utility>

namespace Torvo {

class AbstractLocalizer;
class FileSystemTemplateLoaderPrivate;

/**
 * Reads templates and media files from a list of directories, each holding
 * one subdirectory per theme.
 *
 * The name \c mail/welcome.html under the theme \c plain is looked for as
 * <tt>\<dir\>/plain/mail/welcome.html</tt> in each template directory in
 * turn; without a theme, as <tt>\<dir\>/mail/welcome.html</tt>. Template
 * files are read as UTF-8.
 *
 * \code
 * auto files = QSharedPointer<Torvo::FileSystemTemplateLoader>::create(localizer);
 * files->setTemplateDirs({QStringLiteral("/srv/site/templates"),
 *                         QStringLiteral("/usr/share/myapp/templates")});
 * files->setTheme(QStringLiteral("plain"));
 * engine.addTemplateLoader(files);
 * \endcode
 *
 * A name never reaches a file outside its template directory: whatever the
 * name holds (\c .. segments, a leading \c /) and wherever symbolic links
 * point, the file's canonical path must lie within the directory's.
 *
 * The loader keeps the localizer's translation catalogs in step with the
 * theme: for every template directory it loads the catalog named after the
 * theme from <tt>\<dir\>/\<theme\></tt> (AbstractLocalizer::loadCatalog()),
 * and unloads it again when the theme or the directories change and when
 * the loader goes.
 *
 * Configure the loader (setTemplateDirs(), setTheme()) before the engine
 * uses it; from then on its const functions may be called from several
 * threads at once. Wrap it in a CachingLoaderDecorator to read and parse
 * each template once.
 */
class TORVO_EXPORT FileSystemTemplateLoader : public AbstractTemplateLoader
{
public:
    /// A loader without directories and theme, keeping the catalogs of
    /// \p localizer in step with the theme; without a localizer the loader
    /// uses one that ignores catalogs.
    explicit FileSystemTemplateLoader(const QSharedPointer<AbstractLocalizer> &localizer
                                      = QSharedPointer<AbstractLocalizer>());
    /// Unloads the theme's catalogs from the localizer.
    ~FileSystemTemplateLoader() override;

    /// The template read from the first directory that has the name, or an
    /// empty Template when none has it readable or it lies outside. Its
    /// origin is the canonical path of its file.
    [[nodiscard]] Template loadByName(const QString &name, const Engine *engine) const override;
    /// As loadByName(), passing over the files whose canonical paths are
    /// skipped to the next directory that has the name.
    [[nodiscard]] Template loadByNameSkipping(const QString &name, const Engine *engine,
                                              const QStringList &skippedOrigins) const override;
    /// The absolute directory prefix and \p fileName, as prefix + fileName
    /// names the file; two empty strings when it is missing or outside.
    [[nodiscard]] std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    /// Whether the first directory that has the name can read it. The file
    /// is not checked to lie inside its directory here; loadByName() does that.
    [[nodiscard]] bool canLoadTemplate(const QString &name) const override;

    /// Sets the directories to search, in order, and loads the theme's
    /// catalogs from them in place of those of the directories before.
    void setTemplateDirs(const QStringList &dirs);
    /// The directories searched, in order.
    [[nodiscard]] QStringList templateDirs() const;

    /// Sets the theme, the subdirectory of each template directory that
    /// names are looked for in, and loads its catalogs in place of those of
    /// the theme before. Empty, the default, for none.
    void setTheme(const QString &themeName);
    /// The theme; empty for none.
    [[nodiscard]] QString themeName() const;

private:
    Q_DISABLE_COPY(FileSystemTemplateLoader)
    Q_DECLARE_PRIVATE(FileSystemTemplateLoader)
    std::unique_ptr<FileSystemTemplateLoaderPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_FILESYSTEMTEMPLATELOADER_H
