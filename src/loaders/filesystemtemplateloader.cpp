// SPDX-License-Identifier: MIT
#include <torvo/filesystemtemplateloader.h>

#include <torvo/abstractlocalizer.h>
#include <torvo/engine.h>

#include "l10n/nulllocalizer_p.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>

#include <optional>

namespace Torvo {

namespace {

// A template or media file found for a name: the template directory it was
// found under and the path it was found at.
struct FoundFile
{
    QString dir;
    QString path;
};

// Whether the path given by its canonical form lies in the directory given
// by its canonical form: equal to it, or below it on whole path segments, so
// that /srv/tpl2 is not taken for a part of /srv/tpl. A missing file or
// directory has an empty canonical path and is never inside anything.
bool isInside(const QString &canonicalPath, const QString &canonicalDir)
{
    if (canonicalPath.isEmpty() || canonicalDir.isEmpty())
        return false;
    if (!canonicalPath.startsWith(canonicalDir))
        return false;
    if (canonicalPath.size() == canonicalDir.size())
        return true;
    // Only the root directory ends in a separator in canonical form.
    return canonicalDir.endsWith(QLatin1Char('/'))
            || canonicalPath.at(canonicalDir.size()) == QLatin1Char('/');
}

// A name that holds a NUL character cannot name a file; Qt would warn about
// it on every file-system call.
bool canNameFile(const QString &name)
{
    return !name.contains(QChar(u'\0'));
}

} // namespace

class FileSystemTemplateLoaderPrivate
{
public:
    FileSystemTemplateLoaderPrivate(FileSystemTemplateLoader *q,
                                    QSharedPointer<AbstractLocalizer> localizer)
        : q_ptr(q)
        , localizer(localizer ? std::move(localizer) : QSharedPointer<NullLocalizer>::create())
    {
    }

    // "<dir>/<theme>/<name>"; with no theme "<dir>//<name>", which the file
    // system reads as "<dir>/<name>".
    [[nodiscard]] QString candidatePath(const QString &dir, const QString &name) const
    {
        return dir + QLatin1Char('/') + themeName + QLatin1Char('/') + name;
    }

    // Where the translation catalogs of the theme are kept in a directory.
    [[nodiscard]] QString catalogPath(const QString &dir) const
    {
        return dir + QLatin1Char('/') + themeName;
    }

    [[nodiscard]] std::optional<FoundFile> findFile(const QString &name) const;
    [[nodiscard]] static QString canonicalPathInside(const FoundFile &file);
    [[nodiscard]] QString mediaPrefix(const QString &dir, const QString &fileName) const;

    void loadCatalogs() const;
    void unloadCatalogs() const;

    FileSystemTemplateLoader *const q_ptr;
    QString themeName;
    QStringList templateDirs;
    const QSharedPointer<AbstractLocalizer> localizer;

    Q_DECLARE_PUBLIC(FileSystemTemplateLoader)
};

// The first template directory, in order, whose candidate path for the name
// is an existing file. Directories, devices and pipes are not files, so a
// name can neither stop the search at a directory nor make a read block.
std::optional<FoundFile> FileSystemTemplateLoaderPrivate::findFile(const QString &name) const
{
    if (!canNameFile(name))
        return std::nullopt;
    for (const QString &dir : templateDirs) {
        QString path = candidatePath(dir, name);
        if (QFileInfo(path).isFile())
            return FoundFile{dir, std::move(path)};
    }
    return std::nullopt;
}

// The containment test: the canonical path of the file (links and dot
// segments resolved) when it lies inside the canonical path of its
// template directory, otherwise an empty string.
QString FileSystemTemplateLoaderPrivate::canonicalPathInside(const FoundFile &file)
{
    QString canonicalPath = QFileInfo(file.path).canonicalFilePath();
    if (!isInside(canonicalPath, QFileInfo(file.dir).canonicalFilePath()))
        return {};
    return canonicalPath;
}

// The prefix that, followed by fileName, names the media file found in dir:
// the file's cleaned absolute path with fileName cut from its end. A
// fileName that is not in clean form ("./a.png", "img/../a.png") is not the
// end of that path; cutting its length would give the prefix of some other
// file, so the prefix is then the cleaned absolute theme directory with a
// separator, which fileName continues to the same file.
QString FileSystemTemplateLoaderPrivate::mediaPrefix(const QString &dir,
                                                     const QString &fileName) const
{
    const QString cleanPath
            = QDir::cleanPath(QFileInfo(candidatePath(dir, fileName)).absoluteFilePath());
    if (cleanPath.endsWith(fileName))
        return cleanPath.chopped(fileName.size());

    QString themeDir = QDir::cleanPath(QDir(catalogPath(dir)).absolutePath());
    if (!themeDir.endsWith(QLatin1Char('/')))
        themeDir += QLatin1Char('/');
    return themeDir;
}

void FileSystemTemplateLoaderPrivate::loadCatalogs() const
{
    for (const QString &dir : templateDirs)
        localizer->loadCatalog(catalogPath(dir), themeName);
}

void FileSystemTemplateLoaderPrivate::unloadCatalogs() const
{
    for (qsizetype i = 0; i < templateDirs.size(); ++i)
        localizer->unloadCatalog(themeName);
}

FileSystemTemplateLoader::FileSystemTemplateLoader(
        const QSharedPointer<AbstractLocalizer> &localizer)
    : d_ptr(std::make_unique<FileSystemTemplateLoaderPrivate>(this, localizer))
{
}

FileSystemTemplateLoader::~FileSystemTemplateLoader()
{
    d_func()->unloadCatalogs();
}

/*
 * A template is read from the first directory that has a file of that name,
 * provided the file lies inside that directory; a file that lies outside
 * ends the search, later directories are not tried.
 */
Template FileSystemTemplateLoader::loadByName(const QString &name, const Engine *engine) const
{
    return loadByNameSkipping(name, engine, {});
}

/*
 * As loadByName(), where a file whose canonical path is skipped counts as
 * missing: the search goes on with the next directory. The file opened is
 * the canonical path that passed the containment test, so the test and the
 * read see the same file, and that path is the template's origin.
 */
Template FileSystemTemplateLoader::loadByNameSkipping(const QString &name, const Engine *engine,
                                                      const QStringList &skippedOrigins) const
{
    Q_D(const FileSystemTemplateLoader);
    // A loader asked without an engine has nothing to make the template
    // with; that is a miss like any other.
    if (!engine || !canNameFile(name))
        return {};
    for (const QString &dir : d->templateDirs) {
        const FoundFile candidate{dir, d->candidatePath(dir, name)};
        if (!QFileInfo(candidate.path).isFile())
            continue;
        const QString path = d->canonicalPathInside(candidate);
        if (path.isEmpty())
            return {};
        if (skippedOrigins.contains(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        // Malformed UTF-8 becomes replacement characters; a leading
        // byte-order mark is dropped.
        Template t = engine->newTemplate(QString::fromUtf8(file.readAll()), name);
        t->setOrigin(path);
        return t;
    }
    return {};
}

/*
 * Media files are found like templates, the containment test included, but
 * the test is made before the file counts as found: a file outside its
 * directory ends the search with two empty strings.
 */
std::pair<QString, QString> FileSystemTemplateLoader::getMediaUri(const QString &fileName) const
{
    Q_D(const FileSystemTemplateLoader);
    if (!canNameFile(fileName))
        return {};
    for (const QString &dir : d->templateDirs) {
        const FoundFile candidate{dir, d->candidatePath(dir, fileName)};
        if (!QFileInfo(candidate.path).isFile())
            continue;
        if (d->canonicalPathInside(candidate).isEmpty())
            return {};
        return {d->mediaPrefix(dir, fileName), fileName};
    }
    return {};
}

// No containment test here: a name that climbs out of its directory is
// answered true, and loadByName() then declines it.
bool FileSystemTemplateLoader::canLoadTemplate(const QString &name) const
{
    const std::optional<FoundFile> found = d_func()->findFile(name);
    if (!found)
        return false;
    QFile file(found->path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text);
}

void FileSystemTemplateLoader::setTemplateDirs(const QStringList &dirs)
{
    Q_D(FileSystemTemplateLoader);
    d->unloadCatalogs();
    d->templateDirs = dirs;
    d->loadCatalogs();
}

QStringList FileSystemTemplateLoader::templateDirs() const
{
    return d_func()->templateDirs;
}

void FileSystemTemplateLoader::setTheme(const QString &themeName)
{
    Q_D(FileSystemTemplateLoader);
    d->unloadCatalogs();
    d->themeName = themeName;
    d->loadCatalogs();
}

QString FileSystemTemplateLoader::themeName() const
{
    return d_func()->themeName;
}

} // namespace Torvo
