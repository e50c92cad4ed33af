// SPDX-License-Identifier: MIT
#include "catalogfiles.h"

#include "toolerror.h"

#include <torvo/qtlocalizer.h>

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporaryfile.h>
#include <QtCore/qtranslator.h>

#include <memory>
#include <vector>

namespace TorvoTool {

namespace {

using Translators = std::vector<std::unique_ptr<QTranslator>>;

/// Where Qt's own tools are installed (Debian: /usr/lib/qt6/bin).
QStringList qtToolDirs()
{
    // Qt's binaries path and its library executables path are both searched, because an install
    // may keep its tools in either one.
    QStringList dirs{QLibraryInfo::path(QLibraryInfo::BinariesPath),
                     QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)};
    // Where the two paths are the same, each directory is kept once, both in the search and in the
    // error message that lists them.
    dirs.removeDuplicates();
    return dirs;
}

/// Qt's lrelease, among Qt's tools or on the PATH; throws ToolError for
/// the .ts file at path when there is none.
QString lrelease(const QString &path)
{
    // Each name is looked for in Qt's directories and then on the PATH before the next name is
    // tried, so a plain lrelease on the PATH wins over lrelease-qt6 among Qt's tools.
    for (const QString &name : {QStringLiteral("lrelease"), QStringLiteral("lrelease-qt6")}) {
        QString found = QStandardPaths::findExecutable(name, qtToolDirs());
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    // The message lists the directories that were searched, so the user can see where the tool was
    // expected.
    throw fileError(path, QStringLiteral("compiling a .ts file needs Qt's lrelease, which is "
                                         "neither in %1 nor on the PATH (Debian: install "
                                         "qt6-l10n-tools)")
                                  .arg(qtToolDirs().join(QLatin1String(", "))));
}

/*
 * A .ts file compiled by lrelease into a temporary .qm file, which goes
 * once it is loaded (checked, as every catalog).
 */
std::unique_ptr<QTranslator> loadTsFile(const QString &path)
{
    // Opening replaces XXXXXX with a unique name. The file is removed when catalog goes out of
    // scope, which happens only after the translator has read it below.
    QTemporaryFile catalog(QDir::tempPath() + QStringLiteral("/torvo-XXXXXX.qm"));
    if (!catalog.open())
        throw fileError(catalog.fileTemplate(), catalog.errorString());
    // Only the name is needed. Closing the file lets lrelease, a separate process, write it, while
    // this object still removes it at the end of the function.
    catalog.close();
    QProcess process;
    process.start(lrelease(path), {QStringLiteral("-silent"), path, QStringLiteral("-qm"),
                                   catalog.fileName()});
    // This waits with no time limit. A false result also covers an lrelease that never started.
    const bool finished = process.waitForFinished(-1);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Standard error comes first, then standard output, folded onto one line so the error
        // stays a single line. When lrelease printed nothing, the details are left out.
        const QString output = QString::fromLocal8Bit(process.readAllStandardError()
                                                      + process.readAllStandardOutput())
                                       .simplified();
        const QString details = output.isEmpty() ? QString() : QLatin1String(": ") + output;
        throw fileError(path, QStringLiteral("lrelease could not compile it") + details);
    }
    QString error;
    // The catalog is loaded from the temporary file while it still exists, and it goes through the
    // same checks as any .qm file.
    std::unique_ptr<QTranslator> translator =
            Torvo::QtLocalizer::loadCatalogFile(catalog.fileName(), &error);
    if (!translator)
        throw fileError(path, QStringLiteral("lrelease made no catalog of it: ") + error);
    return translator;
}

// Only the suffix decides, in any letter case, so .TS counts too. Every other path goes straight
// to loadCatalogFile().
bool isTsFile(const QString &path)
{
    return path.endsWith(QLatin1String(".ts"), Qt::CaseInsensitive);
}

Translators loadCatalogs(const QStringList &paths)
{
    Translators translators;
    for (const QString &path : paths) {
        if (isTsFile(path)) {
            // Existence is checked before lrelease runs, so a missing .ts file reports No such
            // file rather than a compile failure.
            if (!QFileInfo(path).isFile())
                throw fileError(path, QStringLiteral("No such file"));
            // One translator per path, kept in command-line order. The first file that fails stops
            // the whole load with a ToolError.
            translators.push_back(loadTsFile(path));
            continue;
        }
        QString error;
        std::unique_ptr<QTranslator> translator = Torvo::QtLocalizer::loadCatalogFile(path, &error);
        if (!translator)
            throw fileError(path, error);
        translators.push_back(std::move(translator));
    }
    return translators;
}

} // namespace

// The localizer does not own installed translators: its deleter takes them
// along after it.
QSharedPointer<Torvo::QtLocalizer> localizerWithCatalogs(const QString &locale,
                                                         const QStringList &catalogPaths)
{
    // The translators are held by a shared_ptr so that the deleter below can carry them by copy.
    // They must stay alive as long as the localizer they are installed in.
    auto translators = std::make_shared<Translators>(loadCatalogs(catalogPaths));
    auto *localizer = new Torvo::QtLocalizer(QLocale(locale));
    // Each translator is installed in command-line order for the localizer's own locale.
    for (const auto &translator : *translators)
        localizer->installTranslator(translator.get(), localizer->currentLocale());
    // The deleter frees the localizer first and only then the translators, so the localizer never
    // refers to a translator that is already gone. mutable lets the lambda reset its own copy.
    return QSharedPointer<Torvo::QtLocalizer>(
            localizer, [translators](Torvo::QtLocalizer *owned) mutable {
                delete owned;
                translators.reset();
            });
}

} // namespace TorvoTool
