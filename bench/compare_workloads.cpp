// SPDX-License-Identifier: MIT
// Times the workloads in Torvo the way scripts/bench_peers.py times them in
// Jinja2 and Django and the C++ peers' harnesses in theirs (the method and
// row format of compare_runner.h), so that scripts/bench_compare.py can join
// them into one table:
//
//     | torvo | <workload> | median ms | min ms | max ms | n x reps | out len | fnv1a32 |
//
// The yardstick "handwritten" is a plain loop, not Torvo: its row names the
// engine "handwritten".
//
// Then, unless --no-memory is given, the peak resident memory of each
// workload, measured in a process of its own (this program again, with
// --memory <workload>) after the workload has compiled and rendered:
//
//     | torvo-memory | <workload> | peak KiB | baseline KiB |
//
// where the baseline is the resident memory once the engine and its
// libraries are loaded; for "compile" also the heap that one compile keeps
// (TorvoBench::measureCompileHeap), with the nodes it made:
//
//     | torvo-heap | compile | nodes | heap bytes |
//
// Notes and errors are lines starting with "# ".
//
// Usage: compare_workloads [--header] [--plugin-path DIR] [--out-dir DIR]
//                          [--no-memory] [workload...]
//
// For profilers, --steps N <workload> prepares the workload and runs its
// step N times, untimed:
//
//     valgrind --tool=callgrind build-bench/bin/compare_workloads --steps 20 bigtable
#include "compare_runner.h"
#include "workloads.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>

#include <cstdio>

using TorvoBench::Workload;

namespace {

void printLine(const QString &line)
{
    BenchCompare::printLine(line.toStdString());
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Options
{
    QString pluginPath = QStringLiteral(TORVO_BENCH_PLUGIN_PATH);
    QString outDir;
    QString memoryOf;
    long long steps = 0;
    bool header = false;
    bool memory = true;
    QStringList workloads;
};

bool parseOptions(const QStringList &args, Options *options)
{
    const QStringList known = TorvoBench::workloadNames();
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--header")) {
            options->header = true;
        } else if (arg == QLatin1String("--no-memory")) {
            options->memory = false;
        } else if (arg == QLatin1String("--plugin-path") && hasValue) {
            options->pluginPath = args.at(++i);
        } else if (arg == QLatin1String("--out-dir") && hasValue) {
            options->outDir = args.at(++i);
        } else if (arg == QLatin1String("--steps") && hasValue) {
            options->steps = args.at(++i).toLongLong();
        } else if (arg == QLatin1String("--memory") && hasValue) {
            options->memoryOf = args.at(++i);
        } else if (known.contains(arg)) {
            options->workloads.append(arg);
        } else {
            std::fprintf(stderr,
                         "usage: compare_workloads [--header] [--plugin-path DIR] "
                         "[--out-dir DIR] [--no-memory] [%s]...\n"
                         "       compare_workloads --steps N <workload>\n",
                         qPrintable(known.join(QLatin1Char('|'))));
            return false;
        }
    }
    if (options->workloads.isEmpty())
        options->workloads = known;
    return true;
}

// In a process of its own: the engine with its libraries, then one
// workload compiled and rendered once; prints the memory row.
int reportMemory(const Options &options)
{
    std::unique_ptr<Workload> w = TorvoBench::workload(options.memoryOf);
    if (!w)
        return 2;
    const auto engine = TorvoBench::makeEngine(options.pluginPath, nullptr);
    const long long baseline = statusKiB("VmRSS");
    const QString error = w->prepare(engine.get());
    if (!error.isEmpty())
        return 1;
    (void)w->output();
    printLine(QStringLiteral("| torvo-memory | %1 | %2 | %3 |")
                      .arg(w->name())
                      .arg(statusKiB("VmHWM"))
                      .arg(baseline));
    if (w->name() == QLatin1String("compile")) {
        const TorvoBench::CompileHeap heap = TorvoBench::measureCompileHeap(engine.get());
        printLine(QStringLiteral("| torvo-heap | compile | %1 | %2 |")
                          .arg(heap.nodes)
                          .arg(heap.heapBytes));
    }
    return 0;
}

// Runs the step of one workload a number of times, for a profiler.
int runSteps(const Options &options)
{
    if (options.workloads.size() != 1) {
        std::fputs("compare_workloads: --steps takes one workload\n", stderr);
        return 2;
    }
    std::unique_ptr<Workload> w = TorvoBench::workload(options.workloads.constFirst());
    const auto engine = TorvoBench::makeEngine(options.pluginPath, nullptr);
    const QString error = w->prepare(engine.get());
    if (!error.isEmpty()) {
        printLine(QStringLiteral("# error: %1: %2").arg(w->name(), error));
        return 1;
    }
    for (long long i = 0; i < options.steps; ++i)
        w->run();
    return 0;
}

void measureMemory(const Options &options, const QString &name)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), name, QStringLiteral("--plugin-path"),
                 options.pluginPath});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        printLine(QStringLiteral("# error: %1: the memory measurement failed").arg(name));
        return;
    }
    printLine(QString::fromUtf8(child.readAllStandardOutput()).trimmed());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(QCoreApplication::arguments(), &options))
        return 2;
    if (!options.memoryOf.isEmpty())
        return reportMemory(options);
    if (options.steps > 0)
        return runSteps(options);

    QStringList missing;
    const auto engine = TorvoBench::makeEngine(options.pluginPath, &missing);
    for (const QString &library : std::as_const(missing))
        printLine(QStringLiteral("# note: default library %1 not found under %2; "
                                 "removed from the engine's default libraries")
                          .arg(library, options.pluginPath));
    if (options.header)
        BenchCompare::printHeader();

    QStringList ran;
    for (const QString &name : std::as_const(options.workloads)) {
        std::unique_ptr<Workload> w = TorvoBench::workload(name);
        const QString error = w->prepare(engine.get());
        if (!error.isEmpty()) {
            printLine(QStringLiteral("# error: %1: %2").arg(name, error));
            continue;
        }
        // The yardstick runs here, but it is not Torvo.
        const std::string engineName = name == QLatin1String("handwritten") ? "handwritten"
                                                                           : "torvo";
        const std::string workloadName = name.toStdString();
        const QByteArray output = w->output().toUtf8();
        const std::string_view bytes(output.constData(), size_t(output.size()));
        BenchCompare::writeOutput(options.outDir.toStdString(), engineName, workloadName, bytes);
        const BenchCompare::Timing timing =
                BenchCompare::measure([&w] { w->run(); }, BenchCompare::methodFor(workloadName));
        BenchCompare::printLine(BenchCompare::resultRow(engineName, workloadName, timing, bytes));
        ran.append(name);
    }
    if (options.memory) {
        for (const QString &name : std::as_const(ran))
            measureMemory(options, name);
    }
    return ran.size() == options.workloads.size() ? 0 : 1;
}
