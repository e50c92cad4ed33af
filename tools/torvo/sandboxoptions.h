// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_SANDBOXOPTIONS_H
#define TORVO_TOOL_SANDBOXOPTIONS_H

#include "commandline.h"

#include <QtCore/qcommandlineparser.h>

namespace TorvoTool {

/// The options of render for templates written by others: --sandbox and
/// the budgets of a render.
struct SandboxOptionSet
{
    QCommandLineOption sandbox{QStringLiteral("sandbox"),
                               QStringLiteral("Render a template written by others: standard "
                                              "libraries and i18n only, at most 2s, 1000000 loop "
                                              "passes and 64M characters of output unless said "
                                              "otherwise; no --env, no --plugin-dir.")};
    QCommandLineOption timeLimit{QStringLiteral("time-limit"),
                                 QStringLiteral("Fail a render that takes longer than DURATION "
                                                "(such as 500ms or 2s; 0 for no limit)."),
                                 QStringLiteral("DURATION")};
    QCommandLineOption maxIterations{QStringLiteral("max-iterations"),
                                     QStringLiteral("Fail a render whose loops make more than N "
                                                    "passes in all (0 for no limit)."),
                                     QStringLiteral("N")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({sandbox, timeLimit, maxIterations});
    }

    /// Fills in options->engine.limits, and the output limit of a sandbox
    /// unless --max-output was given; throws ToolError (UsageFailed) for
    /// values it cannot read and for what a sandbox refuses.
    void read(const QCommandLineParser &parser, RenderOptions *options) const;
};

} // namespace TorvoTool

#endif // TORVO_TOOL_SANDBOXOPTIONS_H
