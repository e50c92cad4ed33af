// SPDX-License-Identifier: MIT
// One compiled template rendered from several threads at once: the bigtable
// workload (1000 rows of ten integers in nested loops) shared by 1, 2, 4
// and 8 threads, in renders per second of all threads together. Perfect
// scaling doubles the rate with each doubling of threads, up to the number
// of free cores.
//
// Each thread renders with data of its own, as the requests of a server
// do. The SharedData variant gives all threads one and the same hash: the
// values they copy out of it then have reference counts that every thread
// writes, which shows what sharing the input costs.
#include "workloads.h"

#include <torvo/context.h>

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

namespace {

// Compiled once in main(), after the application object, and shared by
// every thread of every run.
Torvo::Template bigTable;

QVariantHash bigTableData()
{
    QVariantList row;
    for (int c = 1; c <= 10; ++c)
        row.append(c);
    QVariantList table;
    for (int r = 0; r < 1000; ++r)
        table.append(QVariant(row));
    return {{QStringLiteral("table"), table}};
}

void render(benchmark::State &state, const QVariantHash &data)
{
    for (auto _ : state) {
        Torvo::Context c(data);
        benchmark::DoNotOptimize(bigTable->render(&c));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BigTableThreads(benchmark::State &state)
{
    render(state, bigTableData());
}

void BM_BigTableThreadsSharedData(benchmark::State &state)
{
    static const QVariantHash data = bigTableData();
    render(state, data);
}

} // namespace

BENCHMARK(BM_BigTableThreads)
        ->ThreadRange(1, 8)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BigTableThreadsSharedData)
        ->ThreadRange(1, 8)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMicrosecond);

int main(int argc, char *argv[])
{
    // Plugins become children of the application object.
    QCoreApplication app(argc, argv);
    const auto engine = TorvoBench::makeEngine(QStringLiteral(TORVO_BENCH_PLUGIN_PATH), nullptr);
    bigTable = engine->newTemplate(TorvoBench::bigTableSource(), QStringLiteral("bigtable"));
    if (bigTable->error() != Torvo::NoError) {
        qCritical("bigtable: %s", qPrintable(bigTable->errorString()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bigTable.reset();
    return 0;
}
