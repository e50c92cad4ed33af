// SPDX-License-Identifier: MIT
// The workloads Torvo is compared on with other template engines: bigtable,
// bigtable-forloop, bigtable-cells, escape-heavy, compile, small-render,
// small-render-hash (small-render with the context made from a fresh
// QVariantHash), page, and the yardstick "handwritten", a plain loop that
// writes bigtable's output. Their templates and data are the same, byte for
// byte, as those the Python side of the comparison (scripts/bench_peers.py)
// gives Jinja2 and Django, so that the outputs can be compared by length and
// hash; the C++ peers get the same data (workload_data.h) in their own
// template syntax, except for bigtable-cells, which is measured against
// Torvo's bigtable, and page.
//
// Shared by the Google Benchmark suite (bench_workloads) and the comparison
// runner (compare_workloads).
#ifndef TORVO_BENCH_WORKLOADS_H
#define TORVO_BENCH_WORKLOADS_H

#include <torvo/engine.h>
#include <torvo/template.h>

#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

#include <memory>
#include <vector>

namespace TorvoBench {

/*
 * One workload: what is compiled once (prepare()), and the step that is
 * timed (run(): one render with a fresh context, or one compile). How it
 * is timed is BenchCompare::methodFor(name()).
 */
class Workload
{
public:
    virtual ~Workload();

    /// "bigtable", "bigtable-forloop", "bigtable-cells", "escape-heavy",
    /// "compile", "small-render", "small-render-hash", "page" or
    /// "handwritten".
    [[nodiscard]] virtual QString name() const = 0;

    /// Builds the data and compiles what is compiled once. Returns an error
    /// message, empty on success.
    virtual QString prepare(const Torvo::Engine *engine) = 0;
    /// The timed step.
    virtual void run() = 0;
    /// The text that peers compare: the rendered output; for "compile",
    /// the compiled template rendered once with the check data.
    [[nodiscard]] virtual QString output() = 0;
};

/// "page": a realistic page of several templates (page_workload.cpp).
std::unique_ptr<Workload> pageWorkload();

/// The workloads in their usual order.
std::vector<std::unique_ptr<Workload>> allWorkloads();
/// The workload of that name, or null.
std::unique_ptr<Workload> workload(const QString &name);
[[nodiscard]] QStringList workloadNames();

/// The template texts, exactly as Django gets them.
[[nodiscard]] QString bigTableSource();
[[nodiscard]] QString bigTableForloopSource();
[[nodiscard]] QString bigTableCellsSource();
[[nodiscard]] QString escapeHeavySource();
[[nodiscard]] QString compileSource();
[[nodiscard]] QString smallRenderSource();

/*
 * What one compile of the compile workload's template keeps on the heap:
 * the nodes of the compiled template (every Torvo::Node below it) and the
 * bytes in use on the heap with the template alive, less those in use
 * before it was compiled (glibc's mallinfo2(): the chunks in use, their
 * headers included, in the heap and mapped). The engine compiles the
 * template once before, so that its libraries are loaded and cached.
 */
struct CompileHeap
{
    qsizetype nodes = 0;
    qint64 heapBytes = 0;
};
CompileHeap measureCompileHeap(const Torvo::Engine *engine);

/*
 * An engine for the workloads: plugins from pluginPath only, and the
 * engine's default libraries less those that cannot be loaded from there,
 * whose names go to missingLibraries, so that whatever can run still runs.
 */
std::unique_ptr<Torvo::Engine> makeEngine(const QString &pluginPath,
                                          QStringList *missingLibraries);

} // namespace TorvoBench

#endif // TORVO_BENCH_WORKLOADS_H
