// SPDX-License-Identifier: MIT
// Times the four workloads in Torvo the way scripts/bench_peers.py times
// them in Jinja2 and Django, and prints rows in the same format, so that
// scripts/bench_compare.py can join them into one table:
//
//     | torvo | <workload> | median ms | min ms | max ms | n x reps | out len | fnv1a32 |
//
// Method: compile once outside the timed loop; one warm-up render; calibrate
// n so that one repetition takes at least 0.2 s (small-render: n = 100000);
// 7 repetitions (compile and small-render: 5); the median time per step.
//
// Then, unless --no-memory is given, the peak resident memory of each
// workload, measured in a process of its own (this program again, with
// --memory <workload>) after the workload has compiled and rendered:
//
//     | torvo-memory | <workload> | peak KiB | baseline KiB |
//
// where the baseline is the resident memory once the engine and its
// libraries are loaded. Notes and errors are lines starting with "# ".
//
// Usage: compare_workloads [--header] [--plugin-path DIR] [--out-dir DIR]
//                          [--no-memory] [workload...]
//
// For profilers, --steps N <workload> prepares the workload and runs its
// step N times, untimed:
//
//     valgrind --tool=callgrind build-bench/bin/compare_workloads --steps 20 bigtable
#include "workloads.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using TorvoBench::Workload;

namespace {

constexpr double MinRepetitionSeconds = 0.2;

struct Timing
{
    double median = 0; // ms per step
    double min = 0;
    double max = 0;
    long long steps = 0;
    int repetitions = 0;
};

double secondsFor(Workload *w, long long steps)
{
    const auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < steps; ++i)
        w->run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The calibration grows n until one repetition takes long enough, by the
// same rule as the Python side: aim 20 % above the minimum, at least double,
// at most a hundredfold.
Timing measure(Workload *w)
{
    long long n = w->fixedSteps();
    if (n <= 0) {
        n = 1;
        for (;;) {
            const double dt = secondsFor(w, n);
            if (dt >= MinRepetitionSeconds)
                break;
            const long long want = dt > 0 ? (long long)(n * MinRepetitionSeconds * 1.2 / dt) + 1
                                          : n * 10;
            n = std::max(n * 2, std::min(want, n * 100));
        }
    }
    std::vector<double> perStep;
    for (int r = 0; r < w->repetitions(); ++r)
        perStep.push_back(secondsFor(w, n) / double(n) * 1e3);
    std::vector<double> sorted = perStep;
    std::sort(sorted.begin(), sorted.end());
    const size_t count = sorted.size();
    Timing t;
    t.median = count % 2 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2;
    t.min = sorted.front();
    t.max = sorted.back();
    t.steps = n;
    t.repetitions = w->repetitions();
    return t;
}

void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Python's "{:.4g}".
QString shortNumber(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return QString::fromLatin1(buffer);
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

void writeOutput(const Options &options, const QString &name, const QString &output)
{
    if (options.outDir.isEmpty())
        return;
    QFile file(QDir(options.outDir).filePath(QStringLiteral("torvo.%1.txt").arg(name)));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(output.toUtf8());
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
    if (options.header) {
        printLine(QStringLiteral(
                "| engine | workload | median ms | min ms | max ms | n x reps | out len | fnv1a32 |"));
        printLine(QStringLiteral("|---|---|---:|---:|---:|---:|---:|---|"));
    }

    QStringList ran;
    for (const QString &name : std::as_const(options.workloads)) {
        std::unique_ptr<Workload> w = TorvoBench::workload(name);
        const QString error = w->prepare(engine.get());
        if (!error.isEmpty()) {
            printLine(QStringLiteral("# error: %1: %2").arg(name, error));
            continue;
        }
        const QString output = w->output();
        writeOutput(options, name, output);
        const Timing t = measure(w.get());
        printLine(QStringLiteral("| torvo | %1 | %2 | %3 | %4 | %5 x %6 | %7 | %8 |")
                          .arg(name, shortNumber(t.median), shortNumber(t.min),
                               shortNumber(t.max))
                          .arg(t.steps)
                          .arg(t.repetitions)
                          .arg(output.toUtf8().size())
                          .arg(TorvoBench::fnv1a32(output), 8, 16, QLatin1Char('0')));
        ran.append(name);
    }
    if (options.memory) {
        for (const QString &name : std::as_const(ran))
            measureMemory(options, name);
    }
    return ran.size() == options.workloads.size() ? 0 : 1;
}
