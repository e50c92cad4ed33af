// SPDX-License-Identifier: MIT
// The four workloads Torvo is compared on with other template engines:
// bigtable, escape-heavy, compile and small-render. Their templates and data
// are the same, byte for byte, as those the Python side of the comparison
// (scripts/bench_peers.py) gives Jinja2 and Django, so that the outputs can
// be compared by length and hash.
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
 * timed (run(): one render with a fresh context, or one compile).
 */
class Workload
{
public:
    virtual ~Workload();

    /// "bigtable", "escape-heavy", "compile" or "small-render".
    [[nodiscard]] virtual QString name() const = 0;
    /// Repetitions of the timed loop whose median is reported.
    [[nodiscard]] virtual int repetitions() const { return 7; }
    /// Steps per repetition when fixed; 0 lets the runner calibrate.
    [[nodiscard]] virtual int fixedSteps() const { return 0; }

    /// Builds the data and compiles what is compiled once. Returns an error
    /// message, empty on success.
    virtual QString prepare(const Torvo::Engine *engine) = 0;
    /// The timed step.
    virtual void run() = 0;
    /// The text that peers compare: the rendered output, or for a compile
    /// the template text itself.
    [[nodiscard]] virtual QString output() = 0;
};

/// The workloads in their usual order.
std::vector<std::unique_ptr<Workload>> allWorkloads();
/// The workload of that name, or null.
std::unique_ptr<Workload> workload(const QString &name);
[[nodiscard]] QStringList workloadNames();

/// The template texts, exactly as the peers get them.
[[nodiscard]] QString bigTableSource();
[[nodiscard]] QString escapeHeavySource();
[[nodiscard]] QString compileSource();
[[nodiscard]] QString smallRenderSource();

/*
 * An engine for the workloads: plugins from pluginPath only, and the
 * engine's default libraries less those that cannot be loaded from there,
 * whose names go to missingLibraries, so that whatever can run still runs.
 */
std::unique_ptr<Torvo::Engine> makeEngine(const QString &pluginPath,
                                          QStringList *missingLibraries);

/// The 32-bit FNV-1a hash of the UTF-8 bytes of text.
[[nodiscard]] quint32 fnv1a32(const QString &text);

} // namespace TorvoBench

#endif // TORVO_BENCH_WORKLOADS_H
