// SPDX-License-Identifier: MIT
#include "extract.h"

#include "templatestrings.h"
#include "tsfile.h"

#include <QtCore/qdir.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qhash.h>

#include <algorithm>

namespace TorvoTool {

namespace {

// The translation context in which localizers look up template strings.
const QString translationContext = QStringLiteral("ZD_FILENAME");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileError(path, file.errorString());
    return data;
}

// Files below a directory that are not templates: translation files.
bool isTranslationFile(const QString &path)
{
    return path.endsWith(QLatin1String(".ts")) || path.endsWith(QLatin1String(".qm"));
}

/// A template file to read, and whether it was found in a directory.
struct TemplateFile
{
    QString path;
    bool listed;
};

// The files the paths name, a directory's sorted by path. A path that is
// neither a file nor a directory is reported, and then fails the whole.
QList<TemplateFile> templateFiles(const QStringList &paths,
                                  const std::function<void(const QString &)> &report)
{
    QList<TemplateFile> files;
    bool missing = false;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            files.append({path, false});
            continue;
        }
        if (!info.isDir()) {
            report(fileError(path, QStringLiteral("No such file or directory")).message);
            missing = true;
            continue;
        }
        QStringList found;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!isTranslationFile(file))
                found.append(file);
        }
        std::sort(found.begin(), found.end());
        for (const QString &file : std::as_const(found))
            files.append({file, true});
    }
    if (missing)
        throw ToolError {UsageFailed, QStringLiteral("no output written")};
    return files;
}

/*
 * The messages found, in the order first found: a string found again adds
 * its location to the message, which is a plural one when any of its
 * strings is.
 */
class FoundMessages
{
public:
    void add(const TranslatableString &string, const QString &file)
    {
        const std::pair<QString, QString> key(string.source, string.disambiguation);
        qsizetype &index = m_index[key];
        if (index == 0) {
            TsMessage message;
            message.source = string.source;
            message.comment = string.disambiguation;
            m_context.messages.append(message);
            index = m_context.messages.size();
        }
        TsMessage &message = m_context.messages[index - 1];
        message.locations.append({file, string.line});
        if (string.plural && !message.numerus) {
            message.numerus = true;
            message.extraComment = QStringLiteral("Plural form: %1").arg(string.pluralSource);
        }
    }

    [[nodiscard]] const TsContext &context() const { return m_context; }

private:
    TsContext m_context {translationContext, {}};
    // 1 + the index of each message in m_context, by source and comment.
    QHash<std::pair<QString, QString>, qsizetype> m_index;
};

} // namespace

ExitStatus extract(const ExtractOptions &options,
                   const std::function<void(const QString &)> &report,
                   const std::function<void(const QString &, const QString &)> &write)
{
    const bool toFile = !options.outputPath.isEmpty() && options.outputPath != QLatin1String("-");
    const QDir locationBase
            = toFile ? QFileInfo(options.outputPath).absoluteDir() : QDir::current();
    try {
        TsFile ts;
        if (toFile && QFileInfo::exists(options.outputPath))
            ts = readTsFile(readFile(options.outputPath), options.outputPath);
        if (!options.locale.isEmpty())
            ts.language = options.locale;

        ExitStatus status = Success;
        FoundMessages found;
        for (const TemplateFile &file : templateFiles(options.paths, report)) {
            const QByteArray data = readFile(file.path);
            if (file.listed && data.contains('\0'))
                continue;
            const QString location
                    = locationBase.relativeFilePath(QFileInfo(file.path).absoluteFilePath());
            const TemplateStrings strings
                    = translatableStrings(QString::fromUtf8(data), options.trimming);
            for (const TemplateProblem &problem : strings.problems) {
                report(QStringLiteral("%1:%2: %3%4")
                               .arg(file.path, QString::number(problem.line),
                                    problem.isError ? QString() : QStringLiteral("warning: "),
                                    problem.message));
                if (problem.isError)
                    status = TemplateFailed;
            }
            for (const TranslatableString &string : strings.strings)
                found.add(string, location);
        }

        updateContext(ts, found.context());
        write(options.outputPath, writeTsFile(ts));
        return status;
    } catch (const ToolError &error) {
        report(error.message);
        return error.status;
    }
}

} // namespace TorvoTool
