// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_COMMANDLINE_H
#define TORVO_TOOL_COMMANDLINE_H

#include "autoescape.h"
#include "definitions.h"
#include "extract.h"
#include "tree.h"

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <chrono>
#include <utility>

namespace TorvoTool {

/// The name that stands for standard input (and output) on the command line.
inline QString standardStreamName()
{
    return QStringLiteral("-");
}

/// What one render may spend: render --sandbox, --time-limit, --max-iterations.
struct RenderLimits
{
    bool sandbox = false; ///< the standard libraries and i18n only
    std::chrono::milliseconds timeLimit{0}; ///< 0 for none
    qint64 iterations = 0; ///< loop passes in all; 0 for none
};

/// How the engine finds templates and tag libraries; common to both commands.
struct EngineOptions
{
    QStringList templateDirs; ///< -I, searched after the template's own directory
    QString theme;
    QStringList pluginDirs; ///< --plugin-dir, searched before the shipped plugins
    bool smartTrim = false;
    bool trimBlocks = false;
    bool strictVariables = false; ///< render --strict
    RenderLimits limits;
};

struct RenderOptions
{
    EngineOptions engine;
    QString templatePath; ///< a file, or "-" for standard input; empty with --tree
    QStringList contextPaths; ///< -c, read in order; "-" for standard input
    QList<Definition> definitions; ///< -D NAME=VALUE and NAME:=JSON, in order
    bool environment = false; ///< --env: env.NAME
    TreeOptions tree; ///< --tree instead of TEMPLATE when its sourceDir is set
    AutoescapeMode autoescape = AutoescapeMode::Auto; ///< --autoescape, --no-autoescape
    QString locale; ///< empty for none
    QStringList catalogs; ///< --catalog FILE.qm or FILE.ts, for the locale
    QString outputPath; ///< empty or "-" for standard output
    qsizetype maxOutput = 0; ///< --max-output in characters; 0 for no limit
};

/// torvo serve DIR: a live preview of a template tree over HTTP.
struct ServeOptions
{
    RenderOptions render; ///< the templates' set-up, as render takes it
    QString rootDir; ///< DIR
    QStringList excludes; ///< --exclude: never served
    QStringList copies; ///< --copy: text files sent as they are, unrendered
    QString bindAddress = QStringLiteral("127.0.0.1");
    int port = 8000; ///< 0 for any free port
};

struct CheckOptions
{
    EngineOptions engine;
    QStringList templatePaths; ///< files, "-" for standard input, and directories
    bool json = false; ///< --format json
};

/// What the command line asks for.
struct CommandLine
{
    enum Action {
        ShowText, ///< print text (help, version) and succeed
        Render,
        Check,
        Extract,
        Serve
    };

    Action action = ShowText;
    QString text;
    RenderOptions render;
    CheckOptions check;
    ExtractOptions extract;
    ServeOptions serve;
};

/*
 * Reads the arguments (the program name first):
 *
 *     torvo render [options] TEMPLATE
 *     torvo check [options] TEMPLATE_OR_DIR...
 *     torvo extract [options] TEMPLATE_OR_DIR...
 *     torvo serve [options] DIR
 *     torvo --help | --version | COMMAND --help
 *
 * Throws ToolError with UsageFailed for anything it cannot accept.
 */
[[nodiscard]] CommandLine parseCommandLine(const QStringList &arguments);

} // namespace TorvoTool

#endif // TORVO_TOOL_COMMANDLINE_H
