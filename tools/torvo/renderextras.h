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
    // A flag with no value; read turns its presence alone into engine.strictVariables, with or
    // without --tree.
    QCommandLineOption strict{QStringLiteral("strict"),
                              QStringLiteral("Make a variable the context lacks an error (see "
                                             "Strict variables in the guide to the "
                                             "template language).")};
    QCommandLineOption environment{QStringLiteral("env"),
                                   QStringLiteral("Make the environment variables available as "
                                                  "env.NAME.")};
    // The value given here becomes tree.sourceDir; without this option every other tree option
    // below is refused by read.
    QCommandLineOption tree{QStringLiteral("tree"),
                            QStringLiteral("Render every template below SRC_DIR, except "
                                           "partials (_name), to the same path below --out; "
                                           "copy the files that are not UTF-8 text."),
                            QStringLiteral("SRC_DIR")};
    QCommandLineOption out{QStringLiteral("out"),
                           QStringLiteral("Where --tree writes, outside SRC_DIR."),
                           QStringLiteral("OUT_DIR")};
    QCommandLineOption exclude{QStringLiteral("exclude"),
                               QStringLiteral("Leave out of --tree the files, or directories, "
                                              "that GLOB matches (repeatable)."),
                               QStringLiteral("GLOB")};

    QCommandLineOption copy{QStringLiteral("copy"),
                            QStringLiteral("Copy the text files of --tree that GLOB matches as "
                                           "they are, like binary files (repeatable)."),
                            QStringLiteral("GLOB")};
    // One option under two names, so isSet and value in read answer for -j and --jobs alike.
    QCommandLineOption jobs{{QStringLiteral("j"), QStringLiteral("jobs")},
                            QStringLiteral("Render N files of --tree at once (default: the "
                                           "number of cores)."),
                            QStringLiteral("N")};

    // read can only see these options when this has registered them with the same parser before it
    // parsed the arguments.
    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({strict, environment, tree, out, exclude, copy, jobs});
    }

    /// Fills in these options; throws ToolError (UsageFailed) when --out,
    /// --exclude, --copy or -j come without --tree, or --tree without --out.
    void read(const QCommandLineParser &parser, RenderOptions *options) const
    {
        options->engine.strictVariables = parser.isSet(strict);
        options->environment = parser.isSet(environment);
        // Without --tree, a tree-only option is a usage error rather than silently ignored, and
        // options->tree is left untouched.
        if (!parser.isSet(tree)) {
            if (parser.isSet(out) || parser.isSet(exclude) || parser.isSet(copy)
                || parser.isSet(jobs))
                throw ToolError{UsageFailed,
                                QStringLiteral("--out, --exclude, --copy and -j go with --tree")};
            return;
        }
        options->tree.sourceDir = parser.value(tree);
        options->tree.outputDir = parser.value(out);
        options->tree.excludes = parser.values(exclude);
        options->tree.copies = parser.values(copy);
        // Without -j, tree.jobs keeps whatever value options already held.
        if (parser.isSet(jobs))
            options->tree.jobs = jobCount(parser.value(jobs));
        // Checked after everything is read, so "--tree= --out x" fails here, and so does --tree
        // given with no --out at all.
        if (options->tree.sourceDir.isEmpty() || options->tree.outputDir.isEmpty())
            throw ToolError{UsageFailed, QStringLiteral("--tree needs SRC_DIR and --out OUT_DIR")};
    }

private:
    /// The number of -j: from 1 to 1024.
    static int jobCount(const QString &argument)
    {
        // An empty argument fails toInt, so the front() below is never reached on an empty string.
        bool ok = false;
        const int count = argument.toInt(&ok);
        // toInt also takes forms such as "+4" or " 4"; the first-character check rejects them. "0"
        // and "2000" fail the range, while "8" gives 8.
        if (!ok || count < 1 || count > 1024 || !argument.front().isDigit())
            throw ToolError{UsageFailed,
                            QStringLiteral("-j needs a number of files from 1 to 1024, not '%1'")
                                    .arg(argument)};
        return count;
    }
};

} // namespace TorvoTool

#endif // TORVO_TOOL_RENDEREXTRAS_H
