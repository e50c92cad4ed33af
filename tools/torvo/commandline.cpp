// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "renderextras.h"
#include "sandboxoptions.h"
#include "toolerror.h"

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qlocale.h>

#include <limits>

namespace TorvoTool {

namespace {

// These command names are compared with the second argument in parseCommandLine() and named in
// usage errors that point to a command's help.
const QString renderCommand = QStringLiteral("render");
const QString checkCommand = QStringLiteral("check");
const QString extractCommand = QStringLiteral("extract");
const QString serveCommand = QStringLiteral("serve");

// What one render of torvo serve may take unless the options say otherwise.
constexpr std::chrono::milliseconds serveTimeLimit{5000};
// 64 << 20 is 67,108,864 characters, the 64M that serve's help names. Casting to qsizetype before
// the shift keeps the arithmetic in that type.
constexpr qsizetype serveOutputLimit = qsizetype(64) << 20;

QString overview()
{
    // Printed for -h, --help or help given in place of a command. Each command's own help is built
    // by parseArguments() instead.
    return QStringLiteral(
            "Usage: torvo COMMAND [options] TEMPLATE...\n"
            "Renders and checks Torvo templates (Django's template language).\n"
            "\n"
            "Commands:\n"
            "  render [options] TEMPLATE   render one template to standard output\n"
            "  render [options] --tree SRC_DIR --out OUT_DIR\n"
            "                              render every file of a directory tree\n"
            "  check [options] TEMPLATE_OR_DIR...\n"
            "                              compile only, with what the templates\n"
            "                              extend and include; report every error\n"
            "  extract [options] TEMPLATE_OR_DIR...\n"
            "                              write the translatable strings to a Qt\n"
            "                              Linguist .ts file\n"
            "  serve [options] DIR         preview the templates of a directory in a\n"
            "                              browser, reloaded as they change\n"
            "\n"
            "Options:\n"
            "  -h, --help                  show this help\n"
            "  --version                   print the version\n"
            "\n"
            "TEMPLATE is a file, or - for standard input. 'torvo COMMAND --help'\n"
            "lists the options of a command.\n"
            "\n"
            "Exit status: 0 on success, 1 when a template fails to compile or\n"
            "render, 2 for usage, file, JSON and YAML errors.\n");
}

QString version()
{
    // TORVO_VERSION is pasted into the literal at compile time, so it must be defined as a string
    // literal.
    return QStringLiteral("torvo " TORVO_VERSION "\n");
}

/// A usage error, with a pointer to the help of the command concerned.
ToolError usageError(QString message, const QString &command = QString())
{
    // Dropping a final period lets the pointer follow the message, so "bad value." becomes "bad
    // value (see 'torvo check --help')".
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    // Without a command, the pointer goes to the general help, as it does for an unknown command.
    const QString help = command.isEmpty() ? QStringLiteral("torvo --help")
                                            : QStringLiteral("torvo %1 --help").arg(command);
    return {UsageFailed, QStringLiteral("%1 (see '%2')").arg(message, help)};
}

/// -h and --help; QCommandLineParser's own adds --help-all for Qt's options,
/// which mean nothing here.
QCommandLineOption helpOption()
{
    // This is used instead of QCommandLineParser::addHelpOption(), and parseArguments() builds the
    // help text from it.
    return {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
}

/// The options of the engine, the same for both commands.
struct EngineOptionSet
{
    QCommandLineOption templateDir{{QStringLiteral("I"), QStringLiteral("template-dir")},
                                   QStringLiteral("Look for extended and included templates in "
                                                  "DIR, after the template's own directory "
                                                  "(repeatable)."),
                                   QStringLiteral("DIR")};
    QCommandLineOption theme{QStringLiteral("theme"),
                             QStringLiteral("Look for them in the subdirectory NAME of each "
                                            "template directory."),
                             QStringLiteral("NAME")};
    QCommandLineOption pluginDir{QStringLiteral("plugin-dir"),
                                 QStringLiteral("Look for tag libraries in DIR/vx6/torvo/ before "
                                                "the shipped ones (repeatable)."),
                                 QStringLiteral("DIR")};
    QCommandLineOption smartTrim{QStringLiteral("smart-trim"),
                                 QStringLiteral("Drop the line break in front of a tag, variable "
                                                "or comment that stands alone on its line.")};
    QCommandLineOption trimBlocks{QStringLiteral("trim-blocks"),
                                  QStringLiteral("Drop the whole line of a block tag or comment "
                                                 "that stands alone on it (for code and "
                                                 "configuration files).")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({templateDir, theme, pluginDir, smartTrim, trimBlocks});
    }

    // values() keeps every use of a repeatable option in the order given, and value() of an option
    // that was not given is empty.
    [[nodiscard]] EngineOptions read(const QCommandLineParser &parser) const
    {
        EngineOptions options;
        options.templateDirs = parser.values(templateDir);
        options.theme = parser.value(theme);
        options.pluginDirs = parser.values(pluginDir);
        options.smartTrim = parser.isSet(smartTrim);
        options.trimBlocks = parser.isSet(trimBlocks);
        // No command is passed here, so this error points to 'torvo --help' for render, check and
        // serve alike.
        if (options.smartTrim && options.trimBlocks)
            throw usageError(QStringLiteral("--smart-trim and --trim-blocks cannot be combined"));
        return options;
    }
};

/*
 * Parses the arguments of command (throwing a usage error for what the
 * parser refuses); on --help, puts the command's help into commandLine,
 * with usage in place of QCommandLineParser's own usage line, and returns
 * true.
 */
bool parseArguments(QCommandLineParser &parser, const QStringList &arguments,
                    const QCommandLineOption &help, const QString &command, const QString &usage,
                    CommandLine *commandLine)
{
    // parse() fails on unknown options and on options missing their value, and its errorText()
    // becomes the message.
    if (!parser.parse(arguments))
        throw usageError(parser.errorText(), command);
    if (!parser.isSet(help))
        return false;
    // Qt's help text starts with its own usage line. Everything from the first line break on is
    // kept and prefixed with the command's usage, so "Usage: torvo check [options]
    // TEMPLATE_OR_DIR..." replaces it. No other option is read when help is shown.
    const QString text = parser.helpText();
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    commandLine->text = QLatin1String("Usage: torvo ") + usage + text.mid(firstLineEnd);
    return true;
}

// A --define argument that parseDefinition() refuses becomes a usage error with the same message,
// pointing to the command's help.
Definition definition(const QString &argument, const QString &command)
{
    try {
        return parseDefinition(argument);
    } catch (const ToolError &error) {
        throw usageError(error.message, command);
    }
}

/// A locale name QLocale knows; QLocale turns unknown names into "C".
QString checkedLocale(const QString &name, const QString &command)
{
    // C and POSIX are accepted by name, because QLocale gives language C for them just as it does
    // for a name it does not know.
    const bool isC = name == QLatin1String("C") || name == QLatin1String("POSIX");
    if (!isC && QLocale(name).language() == QLocale::C)
        throw usageError(QStringLiteral("unknown locale '%1'").arg(name), command);
    return name;
}

/// A size with an optional K, M or G suffix (powers of 1024), at least 1.
qsizetype outputSize(const QString &argument, const QString &command)
{
    static const QString suffixes = QStringLiteral("KMG");
    QString digits = argument.trimmed();
    int shift = 0;
    if (!digits.isEmpty()) {
        // The last character is upper-cased, so 64k works too. Its index in "KMG" gives the shift:
        // 0 for K gives 10, 1 for M gives 20, 2 for G gives 30.
        const qsizetype suffix = suffixes.indexOf(digits.back().toUpper());
        if (suffix >= 0) {
            shift = 10 * int(suffix + 1);
            digits.chop(1);
        }
    }
    bool ok = false;
    // "64K" leaves the digits "64", read as 64 and shifted by 10 to 65,536, while "5000" keeps
    // shift 0. An empty argument or a bare K leaves nothing to read and fails.
    const qlonglong number = digits.toLongLong(&ok);
    // The upper bound is the largest number that survives the shift, so the result fits in
    // qsizetype. Zero and negative sizes are refused, and a leading + is refused explicitly
    // because toLongLong() accepts it.
    if (!ok || number < 1 || number > (std::numeric_limits<qsizetype>::max() >> shift)
        || digits.startsWith(QLatin1Char('+')))
        throw usageError(QStringLiteral("--max-output needs a size such as 5000, 64K or 2M, "
                                        "not '%1'").arg(argument),
                         command);
    // This cannot overflow, because number is at most max >> shift.
    return qsizetype(number) << shift;
}

/// --autoescape MODE, or --no-autoescape for off; auto when neither is given.
AutoescapeMode autoescapeMode(const QCommandLineParser &parser, const QCommandLineOption &mode,
                              const QCommandLineOption &off, const QString &command)
{
    // With neither option given the mode is Auto. --no-autoescape alone gives Off.
    if (!parser.isSet(mode))
        return parser.isSet(off) ? AutoescapeMode::Off : AutoescapeMode::Auto;
    const std::optional<AutoescapeMode> chosen = autoescapeModeOf(parser.value(mode));
    if (!chosen)
        throw usageError(QStringLiteral("--autoescape takes auto, on or off, not '%1'")
                                 .arg(parser.value(mode)),
                         command);
    // Both options may be given only when they agree, that is, with --autoescape off.
    if (parser.isSet(off) && *chosen != AutoescapeMode::Off)
        throw usageError(QStringLiteral("--no-autoescape contradicts --autoescape %1")
                                 .arg(parser.value(mode)),
                         command);
    return *chosen;
}

/// The options that set up the templates' render: context, definitions,
/// escaping, locale and the output limit; render and serve take them.
struct TemplateOptionSet
{
    QCommandLineOption context{
            {QStringLiteral("c"), QStringLiteral("context")},
            QStringLiteral("Take the variables from the JSON object in FILE, or the YAML "
                           "mapping in a .yaml or .yml FILE (- for standard input, JSON or "
                           "YAML); a later FILE overrides an earlier one (repeatable)."),
            QStringLiteral("FILE")};
    QCommandLineOption define{
            {QStringLiteral("D"), QStringLiteral("define")},
            QStringLiteral("Set the variable NAME to the string VALUE, or with NAME:=JSON to a "
                           "JSON value, after the context file (repeatable)."),
            QStringLiteral("NAME=VALUE")};
    QCommandLineOption autoescape{
            QStringLiteral("autoescape"),
            QStringLiteral("Escape values for HTML: auto (the default) for templates named "
                           "*.html, *.htm, *.xhtml, *.xml or *.svg (also before a suffix such "
                           "as .in, .tpl or .j2) and standard input, on or off."),
            QStringLiteral("MODE")};
    QCommandLineOption noAutoescape{QStringLiteral("no-autoescape"),
                                    QStringLiteral("The same as --autoescape off.")};
    QCommandLineOption locale{QStringLiteral("locale"),
                              QStringLiteral("Format and translate for the locale NAME "
                                             "(such as de_DE)."),
                              QStringLiteral("NAME")};
    QCommandLineOption catalog{QStringLiteral("catalog"),
                               QStringLiteral("Translate with the catalog FILE.qm too, for "
                                              "the --locale, or with FILE.ts compiled by "
                                              "Qt's lrelease (repeatable)."),
                               QStringLiteral("FILE")};
    QCommandLineOption maxOutput{QStringLiteral("max-output"),
                                 QStringLiteral("Fail when the output would pass SIZE "
                                                "characters (K, M, G: units of 1024)."),
                                 QStringLiteral("SIZE")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions(
                {context, define, autoescape, noAutoescape, locale, catalog, maxOutput});
    }

    /// Fills in these options; throws ToolError (UsageFailed) pointing to
    /// the help of command for what it cannot accept.
    void read(const QCommandLineParser &parser, RenderOptions *options,
              const QString &command) const
    {
        options->contextPaths = parser.values(context);
        // A context file named "-" reads standard input, which can be read only once, so a second
        // "-" is refused here.
        if (options->contextPaths.count(standardStreamName()) > 1)
            throw usageError(QStringLiteral("standard input can be read only once"), command);
        // Definitions are kept in command-line order, each checked as it is read.
        for (const QString &argument : parser.values(define))
            options->definitions.append(definition(argument, command));
        options->autoescape = autoescapeMode(parser, autoescape, noAutoescape, command);
        if (parser.isSet(locale))
            options->locale = checkedLocale(parser.value(locale), command);
        options->catalogs = parser.values(catalog);
        // Catalogs are installed for the locale, so they are refused without one. This check must
        // run after the locale has been read.
        if (!options->catalogs.isEmpty() && options->locale.isEmpty())
            throw usageError(QStringLiteral("--catalog needs a --locale"), command);
        // maxOutput is left untouched when the option is not given. serve then replaces a 0 with
        // its own limit.
        if (parser.isSet(maxOutput))
            options->maxOutput = outputSize(parser.value(maxOutput), command);
    }
};

CommandLine parseRender(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Options are recognised after positional arguments too, so "torvo render page.html -o
    // out.html" works. The other commands set the same mode.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help = helpOption();
    parser.addOption(help);
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write to FILE, only when rendering "
                                                   "succeeds."),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    const TemplateOptionSet templateOptions;
    templateOptions.addTo(parser);
    const RenderExtraOptionSet extraOptions;
    extraOptions.addTo(parser);
    const SandboxOptionSet sandboxOptions;
    sandboxOptions.addTo(parser);
    const EngineOptionSet engineOptions;
    engineOptions.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("TEMPLATE"),
                                 QStringLiteral("The template file, or - for standard input."));

    CommandLine commandLine;
    if (parseArguments(parser, arguments, help, renderCommand,
                       QStringLiteral("render [options] TEMPLATE\n"
                                      "       torvo render [options] --tree SRC_DIR --out OUT_DIR"),
                       &commandLine))
        return commandLine;

    // Only collected here. How many templates are allowed depends on --tree, which the extra
    // options read below.
    const QStringList templates = parser.positionalArguments();
    RenderOptions &options = commandLine.render;
    // Engine options are read first. Their one error already names its message and points to the
    // general help.
    options.engine = engineOptions.read(parser);
    // A ToolError from the extra options is rethrown as a usage error pointing to render's help.
    // The sandbox options below are handled the same way.
    try {
        extraOptions.read(parser, &options);
    } catch (const ToolError &error) {
        throw usageError(error.message, renderCommand);
    }
    // A non-empty tree.sourceDir means --tree mode, where the files come from the tree, so a
    // TEMPLATE or --output is refused. Otherwise exactly one TEMPLATE is required.
    if (!options.tree.sourceDir.isEmpty()) {
        if (!templates.isEmpty() || parser.isSet(output))
            throw usageError(QStringLiteral("--tree takes no TEMPLATE and no --output"),
                             renderCommand);
    } else if (templates.size() != 1) {
        throw usageError(templates.isEmpty()
                                 ? QStringLiteral("render needs a TEMPLATE")
                                 : QStringLiteral("render takes one TEMPLATE, not %1")
                                           .arg(templates.size()),
                         renderCommand);
    }
    // value(0) gives an empty path in --tree mode, where templates is empty.
    options.templatePath = templates.value(0);
    templateOptions.read(parser, &options, renderCommand);
    options.outputPath = parser.value(output);
    try {
        sandboxOptions.read(parser, &options);
    } catch (const ToolError &error) {
        throw usageError(error.message, renderCommand);
    }

    // This is checked only once both the template and the context files are known, because both
    // reading "-" would need standard input twice.
    if (options.templatePath == standardStreamName()
        && options.contextPaths.contains(standardStreamName()))
        throw usageError(QStringLiteral("the template and the context cannot both come from "
                                        "standard input"),
                         renderCommand);
    // The action is reached only when every check has passed. The help path above returns with
    // text and no action set here.
    commandLine.action = CommandLine::Render;
    return commandLine;
}

CommandLine parseCheck(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help = helpOption();
    parser.addOption(help);
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Report the errors as text on standard error "
                                                   "(human, the default) or as one JSON array "
                                                   "on standard output (json)."),
                                    QStringLiteral("FORMAT"));
    parser.addOption(format);
    const EngineOptionSet engineOptions;
    engineOptions.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("TEMPLATE_OR_DIR..."),
                                 QStringLiteral("Template files (- for standard input) to "
                                                "compile, and directories whose files, partials "
                                                "included, are compiled."));

    CommandLine commandLine;
    if (parseArguments(parser, arguments, help, checkCommand,
                       QStringLiteral("check [options] TEMPLATE_OR_DIR..."), &commandLine))
        return commandLine;

    CheckOptions &options = commandLine.check;
    options.engine = engineOptions.read(parser);
    options.templatePaths = parser.positionalArguments();
    // value() is empty when --format is not given, which counts as human. Any other name is
    // refused.
    const QString formatName = parser.value(format);
    if (!formatName.isEmpty() && formatName != QLatin1String("human")
        && formatName != QLatin1String("json"))
        throw usageError(QStringLiteral("--format takes human or json, not '%1'").arg(formatName),
                         checkCommand);
    options.json = formatName == QLatin1String("json");
    if (options.templatePaths.isEmpty())
        throw usageError(QStringLiteral("check needs at least one TEMPLATE_OR_DIR"), checkCommand);
    // "-" may appear only once among the paths, because standard input can be read only once.
    if (options.templatePaths.count(standardStreamName()) > 1)
        throw usageError(QStringLiteral("standard input can be read only once"), checkCommand);
    commandLine.action = CommandLine::Check;
    return commandLine;
}

CommandLine parseExtract(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help = helpOption();
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write to FILE.ts, updating it when it "
                                                   "exists."),
                                    QStringLiteral("FILE.ts"));
    const QCommandLineOption locale(QStringLiteral("locale"),
                                    QStringLiteral("The language NAME (such as de_DE) that the "
                                                   ".ts file is translated into."),
                                    QStringLiteral("NAME"));
    const QCommandLineOption smartTrim(QStringLiteral("smart-trim"),
                                       QStringLiteral("Read the templates as an engine with smart "
                                                      "trimming does."));
    const QCommandLineOption trimBlocks(QStringLiteral("trim-blocks"),
                                        QStringLiteral("Read the templates as an engine that trims "
                                                       "blocks does."));
    // extract builds its options here rather than from the option sets, so it takes no -I,
    // --theme, --plugin-dir, context or sandbox options.
    parser.addOptions({help, output, locale, smartTrim, trimBlocks});
    parser.addPositionalArgument(QStringLiteral("TEMPLATE_OR_DIR..."),
                                 QStringLiteral("Template files, and directories to search."));

    CommandLine commandLine;
    if (parseArguments(parser, arguments, help, extractCommand,
                       QStringLiteral("extract [options] TEMPLATE_OR_DIR..."), &commandLine))
        return commandLine;
    ExtractOptions &options = commandLine.extract;
    options.paths = parser.positionalArguments();
    if (options.paths.isEmpty())
        throw usageError(QStringLiteral("extract needs at least one TEMPLATE_OR_DIR"),
                         extractCommand);
    // The output path is empty when --output is not given.
    options.outputPath = parser.value(output);
    if (parser.isSet(locale))
        options.locale = checkedLocale(parser.value(locale), extractCommand);
    if (parser.isSet(smartTrim) && parser.isSet(trimBlocks))
        throw usageError(QStringLiteral("--smart-trim and --trim-blocks cannot be combined"),
                         extractCommand);
    // With neither flag set, trimming keeps the default from ExtractOptions.
    if (parser.isSet(smartTrim))
        options.trimming = Torvo::Trimming::SmartTrim;
    else if (parser.isSet(trimBlocks))
        options.trimming = Torvo::Trimming::TrimBlocks;
    commandLine.action = CommandLine::Extract;
    return commandLine;
}

/*
 * torvo serve DIR: the options of render that set up the templates, and
 * where to listen. Every render has a time and an output limit, so that a
 * template caught in a loop while it is written cannot hang the server.
 */
CommandLine parseServe(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help = helpOption();
    parser.addOption(help);
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Listen on port N (default 8000; 0 for a free "
                                                 "one)."),
                                  QStringLiteral("N"));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Listen on ADDRESS (default 127.0.0.1, this "
                                                 "machine only)."),
                                  QStringLiteral("ADDRESS"));
    const QCommandLineOption copy(QStringLiteral("copy"),
                                  QStringLiteral("Send the text files that GLOB matches as they "
                                                 "are, unrendered (repeatable)."),
                                  QStringLiteral("GLOB"));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Never serve the files, or directories, that "
                                                    "GLOB matches (repeatable)."),
                                     QStringLiteral("GLOB"));
    const RenderExtraOptionSet extraOptions;
    // Of the extra render options, only --strict is added. The set is kept so that option can be
    // tested below.
    parser.addOptions({port, bind, exclude, copy, extraOptions.strict});
    const TemplateOptionSet templateOptions;
    templateOptions.addTo(parser);
    const SandboxOptionSet sandboxOptions;
    sandboxOptions.addTo(parser);
    const EngineOptionSet engineOptions;
    engineOptions.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("DIR"),
                                 QStringLiteral("The directory whose files are served. A "
                                                "render stops after 5s and 64M characters "
                                                "unless --time-limit and --max-output say "
                                                "otherwise."));

    CommandLine commandLine;
    if (parseArguments(parser, arguments, help, serveCommand,
                       QStringLiteral("serve [options] DIR"), &commandLine))
        return commandLine;

    ServeOptions &options = commandLine.serve;
    const QStringList dirs = parser.positionalArguments();
    // Exactly one directory is required. None and several are refused alike.
    if (dirs.size() != 1)
        throw usageError(QStringLiteral("serve takes one DIR"), serveCommand);
    options.rootDir = dirs.constFirst();
    options.excludes = parser.values(exclude);
    options.copies = parser.values(copy);
    if (parser.isSet(bind))
        options.bindAddress = parser.value(bind);
    if (parser.isSet(port)) {
        bool ok = false;
        // 0 is allowed and asks for a free port. Anything that is not a whole number from 0 to
        // 65535 is refused. Without --port, the default in ServeOptions stays.
        options.port = parser.value(port).toInt(&ok);
        if (!ok || options.port < 0 || options.port > 65535)
            throw usageError(QStringLiteral("--port needs a number from 0 to 65535, not '%1'")
                                     .arg(parser.value(port)),
                             serveCommand);
    }
    RenderOptions &render = options.render;
    render.engine = engineOptions.read(parser);
    // --strict is read straight into the engine options, because extraOptions.read() is not called
    // for serve.
    render.engine.strictVariables = parser.isSet(extraOptions.strict);
    templateOptions.read(parser, &render, serveCommand);
    // serve re-reads its context files, and standard input cannot be read again.
    if (render.contextPaths.contains(standardStreamName()))
        throw usageError(QStringLiteral("serve re-reads its context files and cannot take "
                                        "standard input"),
                         serveCommand);
    try {
        sandboxOptions.read(parser, &render);
    } catch (const ToolError &error) {
        throw usageError(error.message, serveCommand);
    }
    // The 5-second default applies only when --time-limit was not given and the sandbox options
    // set no sandbox. Otherwise, whatever sandboxOptions.read() left stands.
    if (!parser.isSet(sandboxOptions.timeLimit) && !render.engine.limits.sandbox)
        render.engine.limits.timeLimit = serveTimeLimit;
    // A 0 here means --max-output was not given, because outputSize() never returns less than 1.
    if (render.maxOutput == 0)
        render.maxOutput = serveOutputLimit;
    commandLine.action = CommandLine::Serve;
    return commandLine;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    // arguments[0] is the program name, so fewer than two arguments means no command was given at
    // all.
    if (arguments.size() < 2)
        throw usageError(QStringLiteral("no command given"));

    // The command must come first, so "torvo --locale de render page.html" ends as the unknown
    // command '--locale'.
    const QString command = arguments.at(1);
    // The program name stays in front: QCommandLineParser skips it.
    QStringList rest = arguments;
    rest.removeAt(1);

    if (command == renderCommand)
        return parseRender(rest);
    if (command == checkCommand)
        return parseCheck(rest);
    if (command == extractCommand)
        return parseExtract(rest);
    if (command == serveCommand)
        return parseServe(rest);

    CommandLine commandLine;
    // Help and --version are recognised only in place of a command. They set only the text to
    // print.
    if (command == QLatin1String("-h") || command == QLatin1String("--help")
        || command == QLatin1String("help")) {
        commandLine.text = overview();
        return commandLine;
    }
    if (command == QLatin1String("--version")) {
        commandLine.text = version();
        return commandLine;
    }
    // Anything else, including an option placed before the command, is an unknown command and
    // points to the general help.
    throw usageError(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace TorvoTool
