// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_TSFILE_H
#define TORVO_TOOL_TSFILE_H

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qstringlist.h>

#include <utility>

namespace TorvoTool {

/*
 * A Qt Linguist translation source file (.ts), the format that lupdate
 * writes and Linguist and lrelease read: contexts of messages, each a
 * source text with its disambiguation (comment), where it was found, and
 * its translation.
 */

/// Where a message was found: a file, relative to the .ts file, and a line from 1.
using TsLocation = std::pair<QString, int>;

struct TsMessage
{
    bool numerus = false; ///< a plural message, translated in numerus forms
    QList<TsLocation> locations;
    QString source;
    QString oldSource;
    QString comment; ///< the disambiguation
    QString oldComment;
    QString extraComment; ///< a note for translators from the sources
    QString translatorComment;
    /// empty for a finished translation; "unfinished"; "vanished" and
    /// "obsolete" for a finished and an unfinished one whose source is gone
    QString translationType;
    QString translation;
    QStringList numerusForms;
};

struct TsContext
{
    QString name;
    QList<TsMessage> messages;
};

struct TsFile
{
    QString language; ///< empty when the file names none
    QString sourceLanguage;
    QList<TsContext> contexts;
};

/// Reads a .ts file; throws ToolError, placed in path, when data is not one.
[[nodiscard]] TsFile readTsFile(const QByteArray &data, const QString &path);

/// The text of the file as lupdate writes it (in UTF-8, as it says).
[[nodiscard]] QString writeTsFile(const TsFile &file);

/// How many numerus forms Qt's plural rules give the language of a locale
/// name (such as pl_PL); one without a language, as lupdate writes.
[[nodiscard]] int numerusFormCount(const QString &language);

/*
 * Puts the messages found in the sources into the context of their name,
 * keeping what translators did, as lupdate updates a file:
 *   - a message found again (same source and comment) keeps its
 *     translation and comments and takes the new locations; one that had
 *     vanished comes back, finished or unfinished as it was;
 *   - a new message is unfinished, with empty numerus forms for the file's
 *     language when it is a plural one;
 *   - a message no longer found loses its locations and is marked
 *     vanished (translation finished) or obsolete (unfinished); one that
 *     was never translated is dropped.
 * Other contexts stay as they are; contexts are sorted by name.
 */
void updateContext(TsFile &file, const TsContext &found);

} // namespace TorvoTool

#endif // TORVO_TOOL_TSFILE_H
