// SPDX-License-Identifier: MIT
// The timing method and the row format of the peer comparison, without Qt,
// shared by every C++ harness: Torvo's (compare_workloads) and those of the
// C++ peers (compare_ctemplate, compare_mustache). scripts/bench_peers.py
// follows the same method for Jinja2 and Django, and scripts/bench_compare.py
// reads the rows:
//
//     | <engine> | <workload> | median ms | min ms | max ms | n x reps | out len | fnv1a32 |
//
// Method: compile once outside the timed loop; one warm-up render; calibrate
// n so that one repetition takes at least 0.2 s (small-render and
// small-render-hash: n = 100000); 7 repetitions (compile, small-render and
// small-render-hash: 5); the median time per step.
// Notes and errors are lines starting with "# note: " and "# error: ".
#ifndef TORVO_BENCH_COMPARE_RUNNER_H
#define TORVO_BENCH_COMPARE_RUNNER_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace BenchCompare {

/// How one workload is timed.
struct Method
{
    int repetitions = 7;   ///< repetitions whose median is reported
    long long steps = 0;   ///< steps per repetition; 0 calibrates
};
[[nodiscard]] Method methodFor(std::string_view workload);

struct Timing
{
    double median = 0; ///< ms per step
    double min = 0;
    double max = 0;
    long long steps = 0;
    int repetitions = 0;
};

constexpr double MinRepetitionSeconds = 0.2;

template <typename Step>
double secondsFor(Step &step, long long steps)
{
    const auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < steps; ++i)
        step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The number of steps after one that took dt seconds: 20 % above the
/// minimum time, at least double, at most a hundredfold.
[[nodiscard]] long long nextCalibrationSteps(long long steps, double dt);
/// Median, minimum and maximum of the ms per step of each repetition.
[[nodiscard]] Timing summarize(const std::vector<double> &msPerStep, long long steps);

/// Times step() by the method above.
template <typename Step>
Timing measure(Step step, const Method &method)
{
    long long n = method.steps;
    if (n <= 0) {
        n = 1;
        for (;;) {
            const double dt = secondsFor(step, n);
            if (dt >= MinRepetitionSeconds)
                break;
            n = nextCalibrationSteps(n, dt);
        }
    }
    std::vector<double> msPerStep;
    for (int r = 0; r < method.repetitions; ++r)
        msPerStep.push_back(secondsFor(step, n) / double(n) * 1e3);
    return summarize(msPerStep, n);
}

/// The 32-bit FNV-1a hash of bytes.
[[nodiscard]] std::uint32_t fnv1a32(std::string_view bytes);
/// A result row; output is the UTF-8 text that the peers compare.
[[nodiscard]] std::string resultRow(const std::string &engine, const std::string &workload,
                                    const Timing &timing, std::string_view output);
/// Prints the two header lines of the rows.
void printHeader();
/// Prints a line and flushes, so that rows arrive as they are measured.
void printLine(const std::string &line);
/// Writes output to <dir>/<engine>.<workload>.txt; nothing when dir is empty.
void writeOutput(const std::string &dir, const std::string &engine, const std::string &workload,
                 std::string_view output);

/*
 * One workload of a C++ peer: its template in the peer's syntax and the
 * same data as Torvo's, timed on the same step.
 */
class PeerWorkload
{
public:
    virtual ~PeerWorkload();

    [[nodiscard]] virtual std::string name() const = 0;
    /// Where the template or data of this engine differ from Torvo's, and
    /// why; empty when they do not.
    [[nodiscard]] virtual std::string note() const { return {}; }
    /// Whether the step renders the engine's data (not so for "compile").
    [[nodiscard]] virtual bool rendersData() const { return true; }

    /// Whether each step builds the engine's data (its dictionary) afresh,
    /// as it does by default, or renders data built once by prepare().
    [[nodiscard]] bool freshData() const { return m_freshData; }
    void setFreshData(bool fresh) { m_freshData = fresh; }
    /// Compiles what is compiled once. Returns an error message, empty on
    /// success.
    virtual std::string prepare() = 0;
    /// The timed step.
    virtual void run() = 0;
    /// The text that is compared with Torvo's (for "compile": the compiled
    /// template rendered with the check data).
    [[nodiscard]] virtual std::string output() = 0;

private:
    bool m_freshData = true;
};

/*
 * The main() of a peer's harness: times the workloads named on the
 * command line (all when none is), prints their notes and rows.
 *
 *     <program> [--header] [--out-dir DIR] [--prebuilt] [workload...]
 *
 * With --prebuilt, the workloads that render data build it once and their
 * steps only render; their rows name the engine "<engine>-prebuilt".
 */
int runPeer(int argc, char *argv[], const std::string &peer,
            std::vector<std::unique_ptr<PeerWorkload>> workloads);

} // namespace BenchCompare

#endif // TORVO_BENCH_COMPARE_RUNNER_H
