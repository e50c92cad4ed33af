// SPDX-License-Identifier: MIT
#include "compare_runner.h"

#include <cstdio>
#include <fstream>

namespace BenchCompare {

Method methodFor(std::string_view workload)
{
    if (workload == "compile")
        return {5, 0};
    if (workload == "small-render" || workload == "small-render-hash")
        return {5, 100000};
    return {7, 0};
}

long long nextCalibrationSteps(long long steps, double dt)
{
    // Scales the steps so the next repetition would last 1.2 times MinRepetitionSeconds at the
    // rate just seen. For example, 10 steps in 0.01 s give 10 × 0.2 × 1.2 / 0.01 + 1 = 241. A dt
    // of zero, from a clock too coarse to see the run, falls back to tenfold.
    const long long want = dt > 0 ? (long long)(double(steps) * MinRepetitionSeconds * 1.2 / dt) + 1
                                  : steps * 10;
    // At least doubling means calibration always ends. At most a hundredfold stops one freak fast
    // run from setting an overlong repetition.
    return std::max(steps * 2, std::min(want, steps * 100));
}

Timing summarize(const std::vector<double> &msPerStep, long long steps)
{
    // Sorts a copy, so the caller's per-repetition order stays as measured.
    std::vector<double> sorted = msPerStep;
    std::sort(sorted.begin(), sorted.end());
    const size_t count = sorted.size();
    Timing t;
    // With no repetitions, every field stays zero, including steps and repetitions.
    if (count == 0)
        return t;
    // An odd count takes the middle value. An even count averages the two middle ones: sorted {1,
    // 2, 4, 9} gives (2 + 4) / 2 = 3.
    t.median = count % 2 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2;
    t.min = sorted.front();
    t.max = sorted.back();
    t.steps = steps;
    t.repetitions = int(count);
    return t;
}

std::uint32_t fnv1a32(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char byte : bytes) {
        // Widening through uint8_t keeps bytes above 0x7f from sign-extending where char is
        // signed.
        hash ^= std::uint8_t(byte);
        hash *= 16777619u;
    }
    return hash;
}

namespace {

// Python's "{:.4g}".
std::string shortNumber(double value)
{
    char buffer[32];
    // Keeps four significant digits: 0.123456 prints as "0.1235", and 123456 switches to
    // "1.235e+05".
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

} // namespace

std::string resultRow(const std::string &engine, const std::string &workload,
                      const Timing &timing, std::string_view output)
{
    char tail[96];
    // The last four columns. %08x zero-pads the hash to eight hex digits so rows from every
    // harness compare as text.
    std::snprintf(tail, sizeof tail, " | %lld x %d | %zu | %08x |", timing.steps,
                  timing.repetitions, output.size(), unsigned(fnv1a32(output)));
    return "| " + engine + " | " + workload + " | " + shortNumber(timing.median) + " | "
            + shortNumber(timing.min) + " | " + shortNumber(timing.max) + tail;
}

void printHeader()
{
    printLine("| engine | workload | median ms | min ms | max ms | n x reps | out len | fnv1a32 |");
    printLine("|---|---|---:|---:|---:|---:|---:|---|");
}

void printLine(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void writeOutput(const std::string &dir, const std::string &engine, const std::string &workload,
                 std::string_view output)
{
    if (dir.empty())
        return;
    // Binary mode writes the bytes unchanged, and trunc replaces a file left by an earlier run.
    std::ofstream file(dir + '/' + engine + '.' + workload + ".txt",
                       std::ios::binary | std::ios::trunc);
    file.write(output.data(), std::streamsize(output.size()));
}

PeerWorkload::~PeerWorkload() = default;

namespace {

struct PeerOptions
{
    bool header = false;
    bool prebuilt = false;
    std::string outDir;
    std::vector<std::string> workloads;
};

bool parsePeerOptions(int argc, char *argv[], const std::vector<std::string> &known,
                      PeerOptions *options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--header") {
            options->header = true;
        } else if (arg == "--prebuilt") {
            options->prebuilt = true;
        } else if (arg == "--out-dir" && i + 1 < argc) {
            options->outDir = argv[++i];
        } else if (std::find(known.begin(), known.end(), arg) != known.end()) {
            options->workloads.push_back(arg);
        } else {
            std::string names;
            for (const std::string &name : known)
                names += (names.empty() ? "" : "|") + name;
            std::fprintf(stderr, "usage: %s [--header] [--out-dir DIR] [--prebuilt] [%s]...\n",
                         argv[0],
                         names.c_str());
            return false;
        }
    }
    // Naming no workload selects every one, in registration order.
    if (options->workloads.empty())
        options->workloads = known;
    return true;
}

} // namespace

int runPeer(int argc, char *argv[], const std::string &peer,
            std::vector<std::unique_ptr<PeerWorkload>> workloads)
{
    std::vector<std::string> known;
    for (const auto &w : workloads)
        known.push_back(w->name());
    PeerOptions options;
    if (!parsePeerOptions(argc, argv, known, &options))
        return 2;
    if (options.header)
        printHeader();
    // Prebuilt rows get their own engine name so they never merge with the fresh-data rows.
    const std::string engine = options.prebuilt ? peer + "-prebuilt" : peer;

    int failures = 0;
    for (const auto &w : workloads) {
        const std::string name = w->name();
        if (std::find(options.workloads.begin(), options.workloads.end(), name)
                    == options.workloads.end()
            || (options.prebuilt && !w->rendersData()))
            continue;
        // Must come before prepare(), which reads freshData() to decide whether to build the data
        // once.
        w->setFreshData(!options.prebuilt);
        if (!w->note().empty() && !options.prebuilt)
            printLine("# note: " + engine + ", " + name + ": " + w->note());
        const std::string error = w->prepare();
        if (!error.empty()) {
            printLine("# error: " + engine + ", " + name + ": " + error);
            ++failures;
            continue;
        }
        // Taken before timing, so it also serves as the warm-up render. For render workloads it
        // sets the size that later renders reserve.
        const std::string output = w->output();
        writeOutput(options.outDir, engine, name, output);
        const Timing timing = measure([&w] { w->run(); }, methodFor(name));
        printLine(resultRow(engine, name, timing, output));
    }
    // 1 when any workload failed to prepare; usage errors already returned 2.
    return failures ? 1 : 0;
}

} // namespace BenchCompare
