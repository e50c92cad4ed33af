// SPDX-License-Identifier: MIT
// The compile workload's template (about 205 KB) compiled and freed, one
// compile and its destruction per iteration, with what that costs the heap:
//
//   nodes           the nodes of the compiled template
//   heap_per_node   heap in use with the template alive, less before its
//                   compile, over its nodes (TorvoBench::measureCompileHeap)
//   allocs          calls that allocate (malloc, calloc, realloc) in one
//                   compile and destruction, counted by this program's own
//                   malloc, which hands every call on to glibc's
//
//     build-bench/bin/bench_compile
//
// The figures are the same on every run of one build: the template, the
// libraries it uses and the allocator's accounting do not vary.
#include "workloads.h"

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

// glibc's allocator under its own names, to which the functions below hand
// every call: a definition of malloc in the program replaces the one of the
// C library for Qt and the C++ library as well.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {

std::atomic<long long> allocationCount{0};

long long allocations()
{
    return allocationCount.load(std::memory_order_relaxed);
}

} // namespace

extern "C" {

void *malloc(size_t size) __THROW
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) __THROW
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size) __THROW
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

} // extern "C"

namespace {

const Torvo::Engine *compileEngine = nullptr;

void compile(benchmark::State &state)
{
    const QString source = TorvoBench::compileSource();
    const TorvoBench::CompileHeap heap = TorvoBench::measureCompileHeap(compileEngine);
    const long long before = allocations();
    (void)compileEngine->newTemplate(source, QStringLiteral("compile"));
    const long long perCompile = allocations() - before;
    for (auto _ : state)
        benchmark::DoNotOptimize(compileEngine->newTemplate(source, QStringLiteral("compile")));
    state.counters["nodes"] = double(heap.nodes);
    state.counters["heap_per_node"] = double(heap.heapBytes) / double(qMax<qsizetype>(heap.nodes, 1));
    state.counters["allocs"] = double(perCompile);
}

} // namespace

int main(int argc, char *argv[])
{
    // Plugins become children of the application object.
    QCoreApplication app(argc, argv);
    const auto engine = TorvoBench::makeEngine(QStringLiteral(TORVO_BENCH_PLUGIN_PATH), nullptr);
    compileEngine = engine.get();
    benchmark::RegisterBenchmark("compile", compile)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
