// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_RENDEREXTRAS_H
#define TORVO_TOOL_RENDEREXTRAS_H

#include "commandline.h"
#include "toolerror.h"

#include <QtCore/qcommandlineparser.h>

namespace TorvoTool {

/// The options of render for strict variables, the environment and trees.
struct RenderExtraOptionSet
{
    QCommandLineOption strict{QStringLiteral("strict"),
                              QStringLiteral("Make a variable the context lacks an error (see "
                                             "the README for the rules).")};
    QCommandLineOption environment{QStringLiteral("env"),
                                   QStringLiteral("Make the environment variables available as "
                                                  "env.NAME.")};
    QCommandLineOption tree{QStringLiteral("tree"),
                            QStringLiteral("Render every file below SRC_DIR, except partials "
                                           "(_name), to the same path below --out."),
                            QStringLiteral("SRC_DIR")};
    QCommandLineOption out{QStringLiteral("out"),
                           QStringLiteral("Where --tree writes, outside SRC_DIR."),
                           QStringLiteral("OUT_DIR")};
    QCommandLineOption exclude{QStringLiteral("exclude"),
                               QStringLiteral("Leave out of --tree the files, or directories, "
                                              "that GLOB matches (repeatable)."),
                               QStringLiteral("GLOB")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({strict, environment, tree, out, exclude});
    }

    /// Fills in these options; throws ToolError (UsageFailed) when --out or
    /// --exclude come without --tree, or --tree without --out.
    void read(const QCommandLineParser &parser, RenderOptions *options) const
    {
        options->engine.strictVariables = parser.isSet(strict);
        options->environment = parser.isSet(environment);
        if (!parser.isSet(tree)) {
            if (parser.isSet(out) || parser.isSet(exclude))
                throw ToolError{UsageFailed, QStringLiteral("--out and --exclude go with --tree")};
            return;
        }
        options->tree.sourceDir = parser.value(tree);
        options->tree.outputDir = parser.value(out);
        options->tree.excludes = parser.values(exclude);
        if (options->tree.sourceDir.isEmpty() || options->tree.outputDir.isEmpty())
            throw ToolError{UsageFailed, QStringLiteral("--tree needs SRC_DIR and --out OUT_DIR")};
    }
};

} // namespace TorvoTool

#endif // TORVO_TOOL_RENDEREXTRAS_H
