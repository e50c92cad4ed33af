// SPDX-License-Identifier: MIT
#include "sandboxoptions.h"

#include "toolerror.h"

#include <QtCore/qregularexpression.h>

#include <limits>

namespace TorvoTool {

namespace {

// What a sandbox allows when the command line says nothing else.
constexpr std::chrono::milliseconds sandboxTimeLimit{2000};
// With sandboxTimeLimit, a default for --sandbox only; --time-limit and --max-iterations override
// it in read.
constexpr qint64 sandboxIterations = 1000000;
// 64 shifted left by 20 is 67108864 characters, the "64M" of the --sandbox help.
constexpr qsizetype sandboxOutput = qsizetype(64) << 20;

// "500ms", "2s" or "0".
std::chrono::milliseconds duration(const QString &argument)
{
    // At most 12 digits, so even a count of seconds times 1000 stays far inside qint64; the
    // argument is trimmed before matching.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,12})(ms|s)?$"));
    const QRegularExpressionMatch match = pattern.match(argument.trimmed());
    const qint64 number = match.hasMatch() ? match.captured(1).toLongLong() : -1;
    const QString unit = match.captured(2);
    // No match reads as -1. A bare number is accepted only when it is 0: "0" gives 0 ms, "2s"
    // gives 2000 ms, "500" is refused.
    if (number < 0 || (unit.isEmpty() && number != 0))
        throw ToolError{UsageFailed, QStringLiteral("--time-limit needs a duration such as 500ms "
                                                    "or 2s, not '%1'").arg(argument)};
    return std::chrono::milliseconds(unit == QLatin1String("s") ? number * 1000 : number);
}

qint64 passes(const QString &argument)
{
    bool ok = false;
    const qint64 number = argument.trimmed().toLongLong(&ok);
    // toLongLong accepts a leading '+', which is refused here explicitly, as is any negative
    // number; "0" is accepted.
    if (!ok || number < 0 || argument.trimmed().startsWith(QLatin1Char('+')))
        throw ToolError{UsageFailed, QStringLiteral("--max-iterations needs a number of 0 or "
                                                    "more, not '%1'").arg(argument)};
    return number;
}

} // namespace

// options->environment and engine.pluginDirs must already have been read, since the sandbox checks
// them here.
void SandboxOptionSet::read(const QCommandLineParser &parser, RenderOptions *options) const
{
    RenderLimits &limits = options->engine.limits;
    limits.sandbox = parser.isSet(sandbox);
    if (limits.sandbox) {
        if (options->environment)
            throw ToolError{UsageFailed, QStringLiteral("--sandbox does not allow --env")};
        if (!options->engine.pluginDirs.isEmpty())
            throw ToolError{UsageFailed, QStringLiteral("--sandbox does not allow --plugin-dir")};
        // Sandbox defaults are set first so that an explicit --time-limit or --max-iterations
        // below overrides them even under --sandbox.
        limits.timeLimit = sandboxTimeLimit;
        limits.iterations = sandboxIterations;
        // A maxOutput of 0 means --max-output was not given; only then does the sandbox impose its
        // own limit.
        if (options->maxOutput == 0)
            options->maxOutput = sandboxOutput;
    }
    if (parser.isSet(timeLimit))
        limits.timeLimit = duration(parser.value(timeLimit));
    if (parser.isSet(maxIterations))
        limits.iterations = passes(parser.value(maxIterations));
}

} // namespace TorvoTool
