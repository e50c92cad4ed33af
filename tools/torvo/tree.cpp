// SPDX-License-Identifier: MIT
#include "tree.h"

#include "contextfile.h"
#include "toolerror.h"

#include <QtCore/qdir.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstringconverter.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace TorvoTool {

namespace {

/*
 * Where path leads once every link on it is followed, also when its last
 * parts do not exist yet: the canonical path of its nearest existing
 * ancestor with the rest appended.
 */
QString resolvedPath(const QString &path)
{
    // Starts from the cleaned absolute path and cuts parts off its end until what is left exists.
    // The parts cut off are kept in order, to be appended again after canonicalising. Example: for
    // /out/new/a.html where only /out exists, missing becomes ["new", "a.html"].
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // A slash at index 0 means only the root is left, and -1 means there is no slash at all.
        // In both cases the walk stops instead of truncating to an empty path.
        if (slash <= 0)
            break;
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    // canonicalFilePath() follows links and gives an empty string when it fails. The cleaned path
    // is then used as it is.
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString &part : std::as_const(missing))
        resolved += QLatin1Char('/') + part;
    return resolved;
}

bool isInside(const QString &path, const QString &dir)
{
    // Comparing against dir plus a trailing slash keeps "/srcx" from counting as inside "/src". A
    // dir that already ends in '/', such as the root, is used unchanged.
    return path == dir || path.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
}

QList<QRegularExpression> excludePatterns(const QStringList &globs)
{
    QList<QRegularExpression> patterns;
    for (const QString &glob : globs)
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob)));
    return patterns;
}

/// Whether a pattern matches the relative path, one of its directories or its name.
bool matchesAny(const QString &relativePath, const QList<QRegularExpression> &patterns)
{
    // Each pattern is tried on the name, then on every leading run of parts. Example: for
    // "img/raw/a.psd" it is tried on "a.psd", "img", "img/raw" and "img/raw/a.psd". So "img"
    // excludes the whole top-level img directory, while "raw" alone matches none of these strings.
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(parts.constLast()).hasMatch())
            return true;
        for (qsizetype count = 1; count <= parts.size(); ++count) {
            if (pattern.match(QStringList(parts.mid(0, count)).join(QLatin1Char('/'))).hasMatch())
                return true;
        }
    }
    return false;
}

bool isPartial(const QString &relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    // Any part counts, so every file below a directory such as "_layouts" is a partial too.
    return std::any_of(parts.cbegin(), parts.cend(),
                       [](const QString &part) { return part.startsWith(QLatin1Char('_')); });
}

// The two directories, refused when they would mix sources and outputs.
void checkDirectories(const TreeOptions &options, const QString &source, const QString &output)
{
    const QFileInfo sourceInfo(options.sourceDir);
    if (!sourceInfo.exists())
        throw fileError(options.sourceDir, QStringLiteral("No such directory"));
    if (!sourceInfo.isDir())
        throw fileError(options.sourceDir, QStringLiteral("Not a directory"));
    // Resolved paths are compared, so a link or a different spelling of the same place cannot hide
    // that the output lies in the source. The message quotes the paths as the user wrote them.
    if (isInside(output, source))
        throw ToolError{UsageFailed,
                        QStringLiteral("the output directory %1 must not be the source directory "
                                       "%2 or lie inside it")
                                .arg(options.outputDir, options.sourceDir)};
    // An output directory that does not exist yet passes; only an existing non-directory is
    // refused.
    if (QFileInfo(options.outputDir).exists() && !QFileInfo(options.outputDir).isDir())
        throw fileError(options.outputDir, QStringLiteral("Not a directory"));
}

// A link must lead to something inside the source directory.
void checkLink(const QFileInfo &link, const QString &source)
{
    struct stat status;
    // stat() follows the whole chain of links. A failure means the final target cannot be reached,
    // and ELOOP is told apart as a loop.
    if (::stat(QFile::encodeName(link.absoluteFilePath()).constData(), &status) != 0) {
        if (errno == ELOOP)
            throw fileError(link.filePath(), QStringLiteral("a link that leads round in a loop"));
        throw fileError(link.filePath(), QStringLiteral("a link that leads nowhere"));
    }
    // The canonical target is checked, so a link to another link is judged by where the chain
    // ends.
    const QString target = link.canonicalFilePath();
    if (!isInside(target, source))
        throw fileError(link.filePath(),
                        QStringLiteral("a link that leads outside the source directory, to %1")
                                .arg(target));
}

} // namespace

QList<TreeFile> planTree(const TreeOptions &options)
{
    // Both directories are resolved first, so every later comparison is between real locations.
    const QString source = resolvedPath(options.sourceDir);
    const QString output = resolvedPath(options.outputDir);
    checkDirectories(options, source, output);

    QList<TreeFile> files;
    const QList<QRegularExpression> copies = excludePatterns(options.copies);
    // AllFiles lists binary files too, while partials are always left out of a tree render.
    const QList<TreeEntry> entries = treeEntries(options.sourceDir, Partials::Excluded,
                                                 options.excludes, TreeContents::AllFiles);
    for (const TreeEntry &entry : entries) {
        const QString outputPath =
                QDir::cleanPath(options.outputDir + QLatin1Char('/') + entry.relativePath);
        // Following links already present below the output directory. Example: if out/docs links
        // to /tmp, out/docs/a.html resolves to /tmp/a.html and is refused. Every entry is checked
        // before any list is returned.
        const QString resolved = resolvedPath(outputPath);
        if (!isInside(resolved, output) || isInside(resolved, source))
            throw fileError(entry.path,
                            QStringLiteral("its output %1 would be written to %2, outside the "
                                           "output directory")
                                    .arg(outputPath, resolved));
        files.append({entry.path, outputPath, matchesAny(entry.relativePath, copies)});
    }
    return files;
}

std::optional<QByteArray> templateText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, file.errorString());
    // Reading one byte past the limit detects an oversized file without reading all of it.
    // Example: with a limit of 1000, getting 1001 bytes means too large.
    const QByteArray data = file.read(maxInputBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw fileError(path, file.errorString());
    // A file that is too large or is not text is not an error: it yields nothing, and only open
    // and read failures throw.
    if (data.size() > maxInputBytes || !isTemplateText(data))
        return std::nullopt;
    return data;
}

QList<TreeEntry> treeEntries(const QString &dir, Partials partials, const QStringList &excludes,
                             TreeContents contents)
{
    // The resolved directory serves only for link checks; the unresolved root below gives the
    // relative paths.
    const QString resolvedDir = resolvedPath(dir);
    // Relative paths are taken as the walk finds the files, links unresolved.
    const QDir root(QFileInfo(dir).absoluteFilePath());
    const QList<QRegularExpression> patterns = excludePatterns(excludes);
    QList<TreeEntry> entries;
    // Hidden and System make dotfiles and special entries part of the walk as well.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Linked directories are not entered: their files are taken where
        // they really are.
        if (info.isSymLink())
            checkLink(info, resolvedDir);
        // Each link was checked above even when it is skipped here, so a bad link to a directory
        // still fails.
        if (!info.isFile() || (info.isSymLink() && info.isDir()))
            continue;
        const QString relative = root.relativeFilePath(info.absoluteFilePath());
        // Cheap path tests come first, so partial or excluded files are never opened by
        // templateText().
        if (partials == Partials::Excluded && isPartial(relative))
            continue;
        if (matchesAny(relative, patterns))
            continue;
        if (contents == TreeContents::Templates && !templateText(info.filePath()))
            continue;
        entries.append({info.filePath(), relative});
    }
    // The walk order depends on the file system, so sorting by path makes the result repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry &a, const TreeEntry &b) { return a.path < b.path; });
    return entries;
}

bool isTreeEntry(const QString &relativePath, Partials partials, const QStringList &excludes)
{
    // Applies the same path filters as treeEntries() without reading the file; the patterns are
    // rebuilt on each call.
    return !(partials == Partials::Excluded && isPartial(relativePath))
            && !matchesAny(relativePath, excludePatterns(excludes));
}

bool matchesGlob(const QString &relativePath, const QStringList &globs)
{
    return matchesAny(relativePath, excludePatterns(globs));
}

bool isTemplateText(const QByteArray &data)
{
    // NUL is valid UTF-8, so it needs its own test.
    if (data.contains('\0'))
        return false;
    // Stateless means a sequence cut off at the end of data counts as an error instead of being
    // held back for more input. The decoded text itself is not used.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    Q_UNUSED(text)
    return !decoder.hasError();
}

} // namespace TorvoTool
