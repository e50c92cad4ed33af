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

/*
 * Reads templates and media files from a list of directories, each holding
 * one subdirectory per theme: the name "mail/welcome.html" under the theme
 * "plain" is looked for as "<dir>/plain/mail/welcome.html" in each template
 * directory in turn. Template files are read as UTF-8.
 *
 * A name never reaches a file outside its template directory: whatever the
 * name holds (".." segments, a leading "/") and wherever symbolic links
 * point, the file's canonical path must lie within the directory's.
 *
 * The loader keeps the localizer's translation catalogs in step with the
 * theme: for every template directory it loads the catalog named after the
 * theme from "<dir>/<theme>", and unloads it again when the theme or the
 * directories change and when the loader goes.
 */
class TORVO_EXPORT FileSystemTemplateLoader : public AbstractTemplateLoader
{
public:
    /// Without a localizer the loader uses one that ignores catalogs.
    explicit FileSystemTemplateLoader(const QSharedPointer<AbstractLocalizer> &localizer
                                      = QSharedPointer<AbstractLocalizer>());
    ~FileSystemTemplateLoader() override;

    /// The template read from the first directory that has the name, or an
    /// empty Template when none has it readable or it lies outside. Its
    /// origin is the canonical path of its file.
    [[nodiscard]] Template loadByName(const QString &name, const Engine *engine) const override;
    /// As loadByName(), passing over the files whose canonical paths are
    /// skipped to the next directory that has the name.
    [[nodiscard]] Template loadByNameSkipping(const QString &name, const Engine *engine,
                                              const QStringList &skippedOrigins) const override;
    /// The absolute directory prefix and fileName, as prefix + fileName
    /// names the file; two empty strings when it is missing or outside.
    [[nodiscard]] std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    /// Whether the first directory that has the name can read it.
    [[nodiscard]] bool canLoadTemplate(const QString &name) const override;

    void setTemplateDirs(const QStringList &dirs);
    [[nodiscard]] QStringList templateDirs() const;

    void setTheme(const QString &themeName);
    [[nodiscard]] QString themeName() const;

private:
    Q_DISABLE_COPY(FileSystemTemplateLoader)
    Q_DECLARE_PRIVATE(FileSystemTemplateLoader)
    std::unique_ptr<FileSystemTemplateLoaderPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_FILESYSTEMTEMPLATELOADER_H
