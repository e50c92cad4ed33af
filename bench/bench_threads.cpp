// SPDX-License-Identifier: MIT
// One compiled template rendered from several threads at once: the bigtable
// workload (1000 rows of ten integers in nested loops) shared by 1, 2, 4
// and 8 threads, in renders per second of all threads together. Perfect
// scaling doubles the rate with each doubling of threads, up to the number
// of free cores.
//
// Three kinds of data:
//   BM_BigTableThreads            each thread renders data of its own, as
//                                 the requests of a server do;
//   BM_BigTableThreadsSharedHash  all threads render one and the same hash,
//                                 whose rows are lists of their own;
//   BM_BigTableThreadsSharedRows  the same hash, all of whose rows are one
//                                 and the same list.
// Shared data scales as data of one's own does only when rendering reads
// it in place: every value copied out of it counts a reference that all
// threads write, the rows' lists at once when they are one list.
//
// At the end, each kind's scaling: the rate of its most threads over its
// rate on one thread.
#include "workloads.h"

#include <torvo/context.h>

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Compiled once in main(), after the application object, and shared by
// every thread of every run.
Torvo::Template bigTable;

// rowsShareOneList: whether the rows are one list, else equal lists of
// their own.
QVariantHash bigTableData(bool rowsShareOneList)
{
    QVariantList table;
    QVariantList shared;
    for (int c = 1; c <= 10; ++c)
        shared.append(c);
    for (int r = 0; r < 1000; ++r) {
        QVariantList row;
        if (rowsShareOneList) {
            row = shared;
        } else {
            for (int c = 1; c <= 10; ++c)
                row.append(c);
        }
        table.append(QVariant(row));
    }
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
    render(state, bigTableData(false));
}

void BM_BigTableThreadsSharedHash(benchmark::State &state)
{
    static const QVariantHash data = bigTableData(false);
    render(state, data);
}

void BM_BigTableThreadsSharedRows(benchmark::State &state)
{
    static const QVariantHash data = bigTableData(true);
    render(state, data);
}

/*
 * The console's report, and at the end the scaling of each benchmark: its
 * renders per second with the most threads over those with one thread
 * (medians where repetitions give them).
 */
class ScalingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end())
                continue;
            Rate &entry = m_rates[run.run_name.function_name][run.threads];
            if (median || !entry.median)
                entry = {rate->second.value, median};
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[name, byThreads] : m_rates) {
            const auto one = byThreads.find(1);
            const auto most = byThreads.rbegin();
            if (one == byThreads.end() || most->first == 1 || one->second.value <= 0)
                continue;
            std::printf("%s: %d threads / 1 thread = %.2f\n", name.c_str(), most->first,
                        most->second.value / one->second.value);
        }
    }

private:
    struct Rate
    {
        double value = 0;
        bool median = false;
    };
    std::map<std::string, std::map<int, Rate>> m_rates;
};

} // namespace

BENCHMARK(BM_BigTableThreads)
        ->ThreadRange(1, 8)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BigTableThreadsSharedHash)
        ->ThreadRange(1, 8)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BigTableThreadsSharedRows)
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
    ScalingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bigTable.reset();
    return 0;
}
