// SPDX-License-Identifier: MIT
// The comparison workloads (bigtable, bigtable-forloop, bigtable-cells,
// escape-heavy, compile, small-render, small-render-hash, page, and the
// plain C++ loop "handwritten" that writes bigtable's output) as Google
// Benchmarks: one render, or one compile, per iteration. compare_workloads
// times the same workloads by the method of the peer comparison; these are
// for profiling and quick checks, e.g.
//
//     build-bench/bin/bench_workloads --benchmark_filter='bigtable|handwritten'
//
// Besides them, compiling text and variables without any tag library.
#include "workloads.h"

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

namespace {

// The engine of every workload; made in main(), after the application object.
const Torvo::Engine *workloadEngine = nullptr;

void runWorkload(benchmark::State &state, const QString &name)
{
    const std::unique_ptr<TorvoBench::Workload> w = TorvoBench::workload(name);
    const QString error = w->prepare(workloadEngine);
    if (!error.isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    const qsizetype outputBytes = w->output().toUtf8().size();
    for (auto _ : state)
        w->run();
    state.counters["out_bytes"] = double(outputBytes);
}

// Compiling text and variables only: lexing and expression parsing.
void compileVariables(benchmark::State &state)
{
    Torvo::Engine engine;
    engine.setPluginPaths({});
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    QString text;
    for (int i = 0; i < 700; ++i)
        text += QStringLiteral("<div class=\"item\" id=\"item-%1\">\n<h2>{{ title_%1 }}</h2>\n"
                               "<p>{{ value_%1 }} and {{ x.name }} scored {{ x.score }}</p>\n</div>\n")
                        .arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.newTemplate(text, QStringLiteral("compile")));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

} // namespace

int main(int argc, char *argv[])
{
    // Plugins become children of the application object.
    QCoreApplication app(argc, argv);
    const auto engine = TorvoBench::makeEngine(QStringLiteral(TORVO_BENCH_PLUGIN_PATH), nullptr);
    workloadEngine = engine.get();
    for (const QString &name : TorvoBench::workloadNames()) {
        benchmark::RegisterBenchmark(name.toUtf8().constData(), runWorkload, name)
                ->Unit(name.startsWith(QLatin1String("small-render")) ? benchmark::kNanosecond
                                                                       : benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("compileVariables", compileVariables)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
