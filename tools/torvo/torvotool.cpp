// SPDX-License-Identifier: MIT
#include "torvotool.h"

#include "catalogfiles.h"
#include "commandline.h"
#include "contextfile.h"
#include "diagnostic.h"
#include "outputfile.h"
#include "parallelfiles.h"
#include "serve.h"
#include "switchablelocalizer.h"
#include "templatereferences.h"
#include "tree.h"

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/cachingloaderdecorator.h>
#include <torvo/exception.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/qtlocalizer.h>
#include <torvo/sandboxpolicy.h>
#include <torvo/template.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlocale.h>
#include <QtCore/qset.h>
#include <QtCore/qthread.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace TorvoTool {

namespace {

const QString standardInputName = QStringLiteral("<stdin>");

void writeError(const QString &text)
{
    QFile err;
    if (err.open(stderr, QIODevice::WriteOnly))
        err.write(text.toUtf8());
}

void printError(const QString &message)
{
    writeError(QStringLiteral("torvo: ") + message + QLatin1Char('\n'));
}

/// How a path given on the command line is named in messages.
QString displayName(const QString &path)
{
    return path == standardStreamName() ? standardInputName : path;
}

/*
 * The whole of a file, or of standard input for "-", read in pieces up to
 * maxInputBytes: a device or a FIFO (such as /dev/zero) may never end.
 */
QByteArray readInput(const QString &path)
{
    QFile file;
    bool opened = false;
    if (path == standardStreamName()) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        if (QFileInfo(path).isDir())
            throw fileError(path, QStringLiteral("Is a directory"));
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw fileError(displayName(path), file.errorString());
    constexpr qsizetype pieceSize = 1024 * 1024;
    QList<QByteArray> pieces;
    qsizetype size = 0;
    for (;;) {
        const QByteArray piece = file.read(std::min(pieceSize, maxInputBytes + 1 - size));
        if (piece.isEmpty())
            break;
        size += piece.size();
        if (size > maxInputBytes)
            throw fileError(displayName(path),
                            QStringLiteral("larger than %1")
                                    .arg(QLocale::c().formattedDataSize(
                                            maxInputBytes, 0, QLocale::DataSizeIecFormat)));
        pieces.append(piece);
    }
    if (file.error() != QFileDevice::NoError)
        throw fileError(displayName(path), file.errorString());
    if (pieces.size() == 1)
        return pieces.constFirst();
    QByteArray data;
    data.reserve(size);
    for (const QByteArray &piece : std::as_const(pieces))
        data += piece;
    return data;
}

/// Writes to standard output or to a file (see writeOutputFile()).
void writeOutput(const QString &path, const QString &text)
{
    const QByteArray data = text.toUtf8();
    if (path.isEmpty() || path == standardStreamName())
        writeStandardOutput(data);
    else
        writeOutputFile(path, data);
}

/// The variables of a render: the context files' (a later one's override
/// an earlier one's), the environment, then the definitions.
QVariantHash variables(const RenderOptions &options)
{
    QVariantHash variables;
    for (const QString &path : options.contextPaths)
        variables.insert(readContextFile(displayName(path), readInput(path),
                                         path == standardStreamName() ? ContextFormat::Detected
                                                                      : ContextFormat::ByName));
    if (options.environment)
        variables.insert(QStringLiteral("env"), environmentVariables());
    for (const auto &[name, value] : options.definitions)
        variables.insert(name, value);
    return variables;
}

/*
 * Script libraries (NAME.qs beside the plugins) load once the scriptable-
 * tags plugin is loaded. It is loaded when a plugin path holds a script,
 * and not otherwise, since it brings the JavaScript engine with it; a
 * missing plugin leaves the scripts unknown, as libraries not found.
 */
void enableScriptLibraries(Torvo::Engine &engine)
{
    const QStringList paths = engine.pluginPaths();
    const bool haveScripts = std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) {
        return !QDir(path + QStringLiteral("/vx6/torvo"))
                        .entryList({QStringLiteral("*.qs")}, QDir::Files)
                        .isEmpty();
    });
    if (!haveScripts)
        return;
    try {
        engine.loadLibrary(QStringLiteral("torvo_scriptabletags"));
    } catch (const Torvo::Exception &) {
    }
}

/// A template file given to the tool, compiled.
struct RootTemplate
{
    TemplateFile file; ///< its path as messages name it, and its text
    QString name; ///< its name for the engine
    Torvo::Template compiled;
};

/*
 * The engine of one command, with a file-system loader for the templates
 * that others extend and include. The loader looks in the directory of a
 * template given on the command line (the current one for standard input)
 * before the -I directories, and the template is named as that directory
 * names it, so that names relative to it ("./layout.html") resolve as they
 * would in the templates it loads; messages locate it by its path as given
 * ("<stdin>" for standard input). Its origin is its file, so that it may
 * extend a template of its own name further down the directories.
 * A localizer given here receives the translation catalogs of the theme.
 * The shipped tag libraries are found by the engine itself, beside the
 * library it lives in; --plugin-dir directories come first.
 */
class ToolEngine
{
public:
    /// Whether the templates that others extend and include are kept once
    /// compiled, until forgetTemplates().
    enum Caching { Uncached, Cached };

    explicit ToolEngine(const EngineOptions &options,
                        const QSharedPointer<Torvo::AbstractLocalizer> &localizer = {},
                        Caching caching = Uncached)
        : m_options(options)
        , m_loader(QSharedPointer<Torvo::FileSystemTemplateLoader>::create(localizer))
    {
        m_engine.setSmartTrimEnabled(options.smartTrim);
        m_engine.setTrimBlocks(options.trimBlocks);
        m_engine.setStrictVariables(options.strictVariables);
        // addPluginPath puts a path in front: add the last one first.
        for (auto it = options.pluginDirs.crbegin(); it != options.pluginDirs.crend(); ++it)
            m_engine.addPluginPath(*it);
        applyLimits(options.limits);
        if (!options.limits.sandbox)
            enableScriptLibraries(m_engine);
        m_loader->setTheme(options.theme);
        if (caching == Cached) {
            m_cache = QSharedPointer<Torvo::CachingLoaderDecorator>::create(m_loader);
            m_engine.addTemplateLoader(m_cache);
        } else {
            m_engine.addTemplateLoader(m_loader);
        }
    }

    /// Drops the templates kept, so that changed files are compiled afresh.
    void forgetTemplates()
    {
        if (m_cache)
            m_cache->clear();
    }

    void setOutputLimit(qsizetype characters) { m_engine.setOutputLimit(characters); }

    /*
     * A sandbox opens the standard libraries and i18n (under its names)
     * only; the budgets hold with or without one. The tool's values are
     * plain data, which a policy leaves as they are.
     */
    void applyLimits(const RenderLimits &limits)
    {
        if (!limits.sandbox && limits.timeLimit.count() == 0 && limits.iterations == 0)
            return;
        Torvo::SandboxPolicy policy;
        if (limits.sandbox)
            policy.setAllowedLibraries({QStringLiteral("torvo_defaulttags"),
                                        QStringLiteral("torvo_loadertags"),
                                        QStringLiteral("torvo_defaultfilters"),
                                        QStringLiteral("torvo_i18ntags")});
        policy.setTimeLimit(limits.timeLimit);
        policy.setIterationLimit(limits.iterations);
        m_engine.setSandboxPolicy(policy);
    }

    /*
     * Where the templates that others extend and include are looked for:
     * in dir, then in the -I directories. Setting them reloads the theme's
     * catalogs, so it happens only when they change.
     */
    void setSearchDir(const QString &dir)
    {
        const QStringList dirs = QStringList{dir} + m_options.templateDirs;
        if (dirs != m_loader->templateDirs())
            m_loader->setTemplateDirs(dirs);
    }

    /*
     * Reads and compiles a template file ("-" for standard input). Others
     * are found in searchDir, by default the template's own directory, and
     * then in the -I directories.
     */
    [[nodiscard]] RootTemplate compile(const QString &path, const QString &searchDir = {})
    {
        const QString ownDir = !searchDir.isEmpty()           ? searchDir
                : path == standardStreamName() ? QStringLiteral(".")
                                               : QFileInfo(path).path();
        setSearchDir(ownDir);
        return compileText(path, ownDir, QString::fromUtf8(readInput(path)));
    }

    /*
     * Compiles the text of the template file at path, with the search
     * directory set before (see setSearchDir()), which names it. Changes
     * nothing in the engine: threads may compile at once.
     */
    [[nodiscard]] RootTemplate compileText(const QString &path, const QString &searchDir,
                                           const QString &text) const
    {
        RootTemplate root{{displayName(path), text}, nameIn(searchDir, path), {}};
        root.compiled = m_engine.newTemplate(text, root.name);
        if (path != standardStreamName())
            root.compiled->setOrigin(QFileInfo(path).canonicalFilePath());
        return root;
    }


    /// The error of a template, with the files it names.
    [[nodiscard]] Diagnostic diagnosticOf(const Torvo::TemplateImpl &failed,
                                          const RootTemplate &root) const
    {
        return templateDiagnostic(failed, [this, &root](const QString &templateName) {
            return templateFile(templateName, root);
        });
    }

    /// A template that the last one compiled extends or includes, by name.
    [[nodiscard]] Torvo::Template load(const QString &templateName)
    {
        return m_engine.loadByName(templateName);
    }

    [[nodiscard]] Torvo::Trimming trimming() const
    {
        return m_options.trimBlocks ? Torvo::Trimming::TrimBlocks
                : m_options.smartTrim ? Torvo::Trimming::SmartTrim
                                      : Torvo::Trimming::None;
    }

    /// The file of a template that root names or is, and its text, as far
    /// as it can be read.
    [[nodiscard]] TemplateFile templateFile(const QString &templateName,
                                            const RootTemplate &root) const
    {
        if (templateName.isEmpty() || templateName == root.name)
            return root.file;
        const QString path = fileOf(templateName);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {path, QString()};
        return {path, QString::fromUtf8(file.readAll())};
    }

private:
    /// The name of the template file path as the directory dir names it;
    /// its path as given when it lies outside dir.
    [[nodiscard]] static QString nameIn(const QString &dir, const QString &path)
    {
        if (path == standardStreamName())
            return standardInputName;
        const QString name = QDir(QFileInfo(dir).absoluteFilePath())
                                     .relativeFilePath(QFileInfo(path).absoluteFilePath());
        return name.startsWith(QLatin1String("../")) ? path : name;
    }

    /// The file of a template the loader finds by name, as the user would
    /// write its path; the name itself when there is none.
    [[nodiscard]] QString fileOf(const QString &templateName) const
    {
        for (const QString &dir : m_loader->templateDirs()) {
            const QString candidate =
                    QDir::cleanPath(dir + QLatin1Char('/') + m_options.theme + QLatin1Char('/')
                                    + templateName);
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
        return templateName;
    }

    EngineOptions m_options;
    Torvo::Engine m_engine;
    QSharedPointer<Torvo::FileSystemTemplateLoader> m_loader;
    QSharedPointer<Torvo::CachingLoaderDecorator> m_cache; ///< null when Uncached
};

/*
 * A QtLocalizer for --locale, with the --catalog files; without it one that
 * formats without a locale until a {% language %} tag switches it.
 */
QSharedPointer<Torvo::AbstractLocalizer> localizerOf(const RenderOptions &options)
{
    if (options.locale.isEmpty())
        return QSharedPointer<SwitchableLocalizer>::create();
    return localizerWithCatalogs(options.locale, options.catalogs);
}

/// What one render of a template file gave: its output, or its error.
struct RenderOutcome
{
    std::optional<QString> output; ///< none when it failed
    Diagnostic diagnostic;
};

/// Renders a compiled template file; its error when it fails.
RenderOutcome renderTemplate(const ToolEngine &engine, const RootTemplate &root,
                             const QString &path, const RenderOptions &options,
                             const QVariantHash &variables,
                             const QSharedPointer<Torvo::AbstractLocalizer> &localizer)
{
    if (root.compiled->error() != Torvo::NoError)
        return {std::nullopt, engine.diagnosticOf(*root.compiled, root)};
    Torvo::Context context(variables);
    context.setAutoEscape(autoescapes(options.autoescape, path));
    if (localizer)
        context.setLocalizer(localizer);
    QString output = root.compiled->render(&context);
    if (root.compiled->error() != Torvo::NoError)
        return {std::nullopt, engine.diagnosticOf(*root.compiled, root)};
    return {std::move(output), {}};
}

ExitStatus render(const RenderOptions &options)
{
    const QVariantHash contextVariables = variables(options);
    const QSharedPointer<Torvo::AbstractLocalizer> localizer = localizerOf(options);
    ToolEngine engine(options.engine, localizer);
    engine.setOutputLimit(options.maxOutput);
    const RootTemplate root = engine.compile(options.templatePath);
    const RenderOutcome outcome = renderTemplate(engine, root, options.templatePath, options,
                                                 contextVariables, localizer);
    if (!outcome.output) {
        writeError(diagnosticReport(outcome.diagnostic));
        return TemplateFailed;
    }
    writeOutput(options.outputPath, *outcome.output);
    return Success;
}

/*
 * The files of a tree, rendered or copied from one engine configured
 * before the threads start; each file's work is safe to run from several
 * threads at once.
 */
class TreeRenderer
{
public:
    explicit TreeRenderer(const RenderOptions &options)
        : m_options(options)
        , m_variables(variables(options))
        , m_localizer(localizerOf(options))
        , m_engine(options.engine, m_localizer)
    {
        m_engine.setOutputLimit(options.maxOutput);
        m_engine.setSearchDir(options.tree.sourceDir);
    }

    /// Renders a template, or copies any other file, to its output path.
    [[nodiscard]] FileOutcome process(const TreeFile &file) const
    {
        const std::optional<QByteArray> text =
                file.copyAsIs ? std::nullopt : templateText(file.sourcePath);
        if (!text) {
            makeParentDir(file.outputPath);
            copyOutputFile(file.outputPath, file.sourcePath);
            return {FileOutcome::Copied, Success, QString()};
        }
        const RootTemplate root = m_engine.compileText(
                file.sourcePath, m_options.tree.sourceDir, QString::fromUtf8(*text));
        const RenderOutcome outcome = renderTemplate(m_engine, root, file.sourcePath, m_options,
                                                     m_variables, m_localizer);
        if (!outcome.output)
            return {FileOutcome::Failed, TemplateFailed, diagnosticReport(outcome.diagnostic)};
        makeParentDir(file.outputPath);
        writeOutputFile(file.outputPath, outcome.output->toUtf8(), OutputFiles::RegularOnly);
        return {FileOutcome::Rendered, Success, QString()};
    }

private:
    static void makeParentDir(const QString &path)
    {
        const QString dir = QFileInfo(path).path();
        if (!QDir().mkpath(dir))
            throw fileError(dir, QStringLiteral("Cannot create the directory"));
    }

    const RenderOptions &m_options;
    QVariantHash m_variables;
    QSharedPointer<Torvo::AbstractLocalizer> m_localizer;
    ToolEngine m_engine;
};

/// "torvo: 3 rendered, 1 copied, 0 failed"
QString treeSummary(const QList<FileOutcome> &outcomes)
{
    const auto count = [&outcomes](FileOutcome::Kind kind) {
        return std::count_if(outcomes.cbegin(), outcomes.cend(),
                             [kind](const FileOutcome &outcome) { return outcome.kind == kind; });
    };
    return QStringLiteral("%1 rendered, %2 copied, %3 failed")
            .arg(count(FileOutcome::Rendered))
            .arg(count(FileOutcome::Copied))
            .arg(count(FileOutcome::Failed));
}

/*
 * Renders the templates of the tree that planTree() picks and copies its
 * other files, on -j threads: each written atomically, only when it
 * rendered and only to a regular file (or none yet). A failing file gets
 * its error report and the others go on; the worst status of the files is
 * the tree's. Everything planTree() checks fails before anything is
 * written. Ends with a summary line.
 */
ExitStatus renderTree(const RenderOptions &options)
{
    const QList<TreeFile> files = planTree(options.tree);
    const TreeRenderer renderer(options);
    QStringList names;
    names.reserve(files.size());
    for (const TreeFile &file : files)
        names.append(file.sourcePath);
    const int jobs = options.tree.jobs > 0 ? options.tree.jobs : QThread::idealThreadCount();
    const QList<FileOutcome> outcomes = runFiles(
            names, jobs, [&](qsizetype index) { return renderer.process(files.at(index)); });
    printError(treeSummary(outcomes));
    ExitStatus status = Success;
    for (const FileOutcome &outcome : outcomes)
        status = std::max(status, outcome.status);
    return status;
}

/*
 * A name as the template named templateName means it: one that begins
 * with "./" or "../" continues the directory part of templateName.
 */
QString relativeTo(const QString &templateName, const QString &name)
{
    if (!name.startsWith(QLatin1String("./")) && !name.startsWith(QLatin1String("../")))
        return name;
    const qsizetype slash = templateName.lastIndexOf(QLatin1Char('/'));
    return QDir::cleanPath(slash < 0 ? name : templateName.left(slash + 1) + name);
}

/*
 * torvo check: compiles each template once, following what it extends and
 * includes by a literal name, and reports every error, either at once in
 * the human form or at the end as one JSON array.
 */
class Checker
{
public:
    explicit Checker(const CheckOptions &options)
        : m_options(options)
        , m_engine(options.engine)
    {
    }

    /// Checks a template file, or the templates below a directory, partials
    /// included; the directory is where their names are looked up.
    void checkPath(const QString &path)
    {
        try {
            if (path != standardStreamName() && QFileInfo(path).isDir()) {
                for (const TreeEntry &entry : treeEntries(path, Partials::Included))
                    checkFile(entry.path, path);
            } else {
                checkFile(path, QString());
            }
        } catch (const ToolError &error) {
            fail(error);
        }
    }

    /// Prints the JSON array when asked for it; the exit status.
    [[nodiscard]] ExitStatus finish() const
    {
        if (m_options.json)
            writeStandardOutput(diagnosticsJson(m_diagnostics));
        return m_status;
    }

private:
    void checkFile(const QString &path, const QString &searchDir)
    {
        if (!isFirstVisit(path))
            return;
        try {
            m_root = m_engine.compile(path, searchDir);
            if (m_root.compiled->error() != Torvo::NoError)
                report(m_engine.diagnosticOf(*m_root.compiled, m_root));
            followReferences(*m_root.compiled, m_root.file, {});
        } catch (const ToolError &error) {
            fail(error);
        }
    }

    /*
     * Checks the templates that compiled extends or includes by a literal
     * name (as far as it compiled), each with the way from the template
     * given on the command line; a template not found is an error at the
     * tag, as a render would find it.
     */
    void followReferences(const Torvo::TemplateImpl &compiled, const TemplateFile &file,
                          const QList<TraceStep> &way)
    {
        const QStringList dependencies = compiled.templateDependencies();
        const QList<TemplateReference> references =
                literalReferences(file.text, m_engine.trimming());
        for (TemplateReference reference : references) {
            reference.name = relativeTo(compiled.objectName(), reference.name);
            if (!dependencies.contains(reference.name))
                continue;
            const bool includes = reference.kind == TemplateReference::Include;
            QList<TraceStep> wayThere{{{file.path, reference.line, reference.column},
                                       includes ? QStringLiteral("included from")
                                                : QStringLiteral("extended by")}};
            wayThere += way;
            const TemplateFile target = m_engine.templateFile(reference.name, m_root);
            if (target.text.isNull()) {
                const QString verb =
                        includes ? QStringLiteral("include") : QStringLiteral("extend");
                Diagnostic missing = diagnosticAt(
                        file, reference.line, reference.column,
                        QStringLiteral("Template %1 cannot %2 %3: Template not found, %3")
                                .arg(compiled.objectName(), verb, reference.name));
                missing.trace = way;
                report(missing);
                continue;
            }
            if (!isFirstVisit(target.path))
                continue;
            const Torvo::Template loaded = m_engine.load(reference.name);
            if (loaded->error() != Torvo::NoError) {
                Diagnostic diagnostic = m_engine.diagnosticOf(*loaded, m_root);
                diagnostic.trace += wayThere;
                report(diagnostic);
            }
            followReferences(*loaded, target, wayThere);
        }
    }

    /// Whether the template at path (or standard input) is not checked yet;
    /// a file reached by two paths is the same template.
    bool isFirstVisit(const QString &path)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QString file = path == standardStreamName() || canonical.isEmpty() ? path : canonical;
        if (m_checked.contains(file))
            return false;
        m_checked.insert(file);
        return true;
    }

    /// A file that cannot be checked; the others are.
    void fail(const ToolError &error)
    {
        printError(error.message);
        m_status = std::max(m_status, error.status);
    }

    void report(const Diagnostic &diagnostic)
    {
        if (diagnostic.severity == Diagnostic::Error)
            m_status = std::max(m_status, TemplateFailed);
        if (m_options.json)
            m_diagnostics.append(diagnostic);
        else
            writeError(diagnosticReport(diagnostic));
    }

    CheckOptions m_options;
    ToolEngine m_engine;
    RootTemplate m_root; ///< the template file checked now
    QSet<QString> m_checked; ///< the templates checked, by canonical path
    QList<Diagnostic> m_diagnostics;
    ExitStatus m_status = Success;
};

ExitStatus check(const CheckOptions &options)
{
    Checker checker(options);
    for (const QString &path : options.templatePaths)
        checker.checkPath(path);
    return checker.finish();
}

/*
 * torvo serve: renders the templates below the directory for each request
 * with one engine, whose cache of extended and included templates, like
 * the variables of the context files, is dropped when a watched file
 * changes. Runs until SIGINT or SIGTERM.
 */
class Previewer
{
public:
    explicit Previewer(const ServeOptions &options)
        : m_options(options)
        , m_localizer(localizerOf(options.render))
        , m_engine(options.render.engine, m_localizer, ToolEngine::Cached)
        , m_server(options, [this](const QString &path, const QString &) { return render(path); })
    {
        m_engine.setOutputLimit(options.render.maxOutput);
        QObject::connect(&m_server, &PreviewServer::filesChanged, [this] {
            m_engine.forgetTemplates();
            m_variables.reset();
        });
    }

    ExitStatus run()
    {
        quitOnInterrupt();
        const QString url = m_server.start();
        if (!m_server.boundAddress().isLoopback())
            printError(QStringLiteral("warning: listening on %1, which other machines may reach: "
                                      "they can read every file below %2")
                               .arg(m_server.boundAddress().toString(), m_options.rootDir));
        m_server.watch(QStringList{m_options.rootDir} + m_options.render.engine.templateDirs
                       + m_options.render.contextPaths);
        writeStandardOutput(QStringLiteral("Serving %1 at %2 (Ctrl-C to stop)\n")
                                    .arg(m_options.rootDir, url)
                                    .toUtf8());
        return QCoreApplication::exec() == 0 ? Success : UsageFailed;
    }

private:
    PreviewPage render(const QString &path)
    {
        PreviewPage page;
        try {
            if (!m_variables)
                m_variables = variables(m_options.render);
            page.contextNames = m_variables->keys();
            page.contextNames.sort();
            const RootTemplate root = m_engine.compile(path, m_options.rootDir);
            RenderOutcome outcome = renderTemplate(m_engine, root, path, m_options.render,
                                                   *m_variables, m_localizer);
            page.failed = !outcome.output;
            page.output = outcome.output.value_or(QString());
            page.diagnostic = outcome.diagnostic;
        } catch (const ToolError &error) {
            page.failed = true;
            page.diagnostic.message = error.message;
        }
        return page;
    }

    ServeOptions m_options;
    QSharedPointer<Torvo::AbstractLocalizer> m_localizer;
    ToolEngine m_engine;
    PreviewServer m_server;
    std::optional<QVariantHash> m_variables; ///< read on the first render after a change
};

} // namespace

ExitStatus run(const QStringList &arguments)
{
    try {
        const CommandLine commandLine = parseCommandLine(arguments);
        switch (commandLine.action) {
        case CommandLine::ShowText:
            writeOutput(QString(), commandLine.text);
            return Success;
        case CommandLine::Render:
            return commandLine.render.tree.sourceDir.isEmpty() ? render(commandLine.render)
                                                               : renderTree(commandLine.render);
        case CommandLine::Check:
            return check(commandLine.check);
        case CommandLine::Extract:
            return extract(commandLine.extract, printError, writeOutput);
        case CommandLine::Serve:
            return Previewer(commandLine.serve).run();
        }
    } catch (const ToolError &error) {
        printError(error.message);
        return error.status;
    }
    return Success;
}

} // namespace TorvoTool
