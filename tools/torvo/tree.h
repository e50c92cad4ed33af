// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_TREE_H
#define TORVO_TOOL_TREE_H

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <optional>

namespace TorvoTool {

/// torvo render --tree SRC_DIR --out OUT_DIR [--exclude GLOB]... [--copy GLOB]... [-j N]
struct TreeOptions
{
    QString sourceDir;
    QString outputDir;
    QStringList excludes;
    QStringList copies; ///< text files copied as they are, not rendered
    int jobs = 0; ///< files rendered at once; 0 for the number of cores
};

/// A file of the source tree to render or copy, and where its output goes.
struct TreeFile
{
    QString sourcePath; ///< below the source directory, as the user wrote it
    QString outputPath; ///< the same relative path below the output directory
    bool copyAsIs = false; ///< a --copy pattern matches it: never rendered
};

/*
 * The files a tree render writes, in the order of their paths: every
 * regular file below the source directory except partials (a file or a
 * directory whose name begins with '_', which other templates extend and
 * include) and files that an exclude pattern matches (its path relative to
 * the source directory, one of its directories or its name). Those that a
 * copy pattern matches the same way are marked to be copied; of the
 * others, templateText() tells the templates from the files to copy.
 *
 * Checks everything before anything is written, and throws ToolError
 * (UsageFailed) when the source directory is missing, the output directory
 * is the source directory or lies inside it, a link in the source tree
 * leads outside it (or nowhere, or round in a loop), or an output path
 * would leave the output directory (through a link there) or land in the
 * source directory.
 */
[[nodiscard]] QList<TreeFile> planTree(const TreeOptions &options);

/// Whether a tree's partials count among its templates.
enum class Partials { Excluded, Included };

/// Which files of a tree treeEntries() gives.
enum class TreeContents {
    Templates, ///< only those that templateText() accepts
    AllFiles ///< binary files too
};

/*
 * The contents of the file at path when it is a template: text in valid
 * UTF-8 without NUL bytes, of at most maxInputBytes. Nothing for any other
 * file (an image, an archive), which a tree copies as it is. Throws
 * ToolError (UsageFailed) when the file cannot be read.
 */
[[nodiscard]] std::optional<QByteArray> templateText(const QString &path);

/// A template file of a tree: its path below the tree's directory as the
/// user wrote that, and its path relative to the directory.
struct TreeEntry
{
    QString path;
    QString relativePath;
};

/*
 * The templates of a tree, in the order of their paths: every regular file
 * below dir that no exclude pattern matches and templateText() accepts
 * (with AllFiles, binary files too), partials only when asked for. This is
 * the selection of a tree render and of a check of a directory.
 * Throws ToolError (UsageFailed) for a link that leads outside dir or
 * nowhere, and ToolError (UsageFailed) for a file that cannot be read.
 */
[[nodiscard]] QList<TreeEntry> treeEntries(const QString &dir, Partials partials,
                                           const QStringList &excludes = {},
                                           TreeContents contents = TreeContents::Templates);

/*
 * Whether the file at relativePath below a tree's directory is one of its
 * templates as treeEntries() selects them: not a partial (unless partials
 * are included) and matched by no exclude pattern.
 */
[[nodiscard]] bool isTreeEntry(const QString &relativePath, Partials partials,
                               const QStringList &excludes);

/// Whether a glob matches the relative path, one of its directories or its name.
[[nodiscard]] bool matchesGlob(const QString &relativePath, const QStringList &globs);

/// Whether data can be a template's text: valid UTF-8 without NUL bytes.
[[nodiscard]] bool isTemplateText(const QByteArray &data);

} // namespace TorvoTool

#endif // TORVO_TOOL_TREE_H
