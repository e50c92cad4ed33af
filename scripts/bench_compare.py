#!/usr/bin/python3
"""Compares Torvo's speed with Jinja2, Django, ctemplate and Mustache.

The work of `make bench-compare`. It times the workloads in every engine,
each by the same method (bench/compare_runner.h) in a process of its own:
Torvo and the yardstick "handwritten" (<build>/bin/compare_workloads),
Jinja2 and Django (scripts/bench_peers.py), ctemplate and Mustache
(<build>/bin/compare_ctemplate and compare_mustache, when they were built).

The engines run interleaved: in each of several rounds every engine runs
every workload once, workload group by workload group, in an order that
rotates from round to round, so that a busy minute on a shared machine
touches every engine alike. Each engine's time is the median over the
rounds of the median of its run.

It prints one table: the time per render (per compile for "compile") of
each engine, Torvo's speed-up over each peer with the speed-ups Torvo aims
at over Jinja2 and ctemplate, whether the outputs are byte-identical (Torvo's
to Django's by length and FNV-1a hash; ctemplate's and Mustache's to
Torvo's), and the peak resident memory of compiling and rendering the
workload in Torvo (for "compile" also the heap that one compile keeps for
each node it makes). Below it, the C++ peers with their data built once (for
reference), the round medians, and the lexing throughput from bench_lexer.

It writes the tables as <build>/bench-results.md and a bar chart as
<build>/bench-results.png (with python3-matplotlib), and the outputs of
every engine under <build>/bench-outputs/. It exits with 1, after printing
the tables, when a workload fails, Torvo's output differs from Django's,
the hand-written loop's from Torvo's bigtable, or a C++ peer's from Torvo's
on a workload that its syntax expresses exactly (bigtable, small-render).

small-render-hash is small-render with Torvo's context made from a fresh
QVariantHash, as most applications make it. The peers build their data
afresh in every render either way, so their small-render stands beside it.

    bench_compare.py [--build-dir DIR] [--rounds N] [workload]...
"""
import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WORKLOADS = ["bigtable", "bigtable-forloop", "bigtable-cells", "escape-heavy", "compile",
             "small-render", "small-render-hash", "handwritten", "page"]
# Workloads timed next to each other in a round, since their ratios are
# taken with each other: Torvo's bigtable against its forloop variants and
# against the hand-written loop.
GROUPS = [["bigtable", "bigtable-forloop", "bigtable-cells", "handwritten"], ["escape-heavy"],
          ["compile"], ["small-render", "small-render-hash"], ["page"]]
DEFAULT_ROUNDS = 5

# What the fastest native engines measured reach over Jinja2 3.1: Torvo
# aims to match or beat it.
TARGET_OVER_JINJA2 = {"bigtable": 8, "escape-heavy": 16, "compile": 400, "small-render": 13,
                      "small-render-hash": 13, "page": 5}
# Torvo's speed-up over ctemplate that it aims at (ctemplate's time over
# Torvo's, at least).
TARGET_OVER_CTEMPLATE = {"bigtable": 3.0, "escape-heavy": 1.5, "compile": 0.6,
                         "small-render": 1.3, "small-render-hash": 3.0}
# The heap one compile keeps for each node of the compiled template, in
# bytes, at most.
TARGET_HEAP_PER_NODE = 300
# Torvo against its yardsticks, by the row they stand in: its time over
# another (engine, workload)'s time, at most.
class OwnTarget:
    def __init__(self, text, chart_label, mine, other, at_most):
        self.text, self.chart_label = text, chart_label
        self.mine, self.other, self.at_most = mine, other, at_most

    def value(self, results):
        return ratio(results.median(*self.mine), results.median(*self.other))


OWN_TARGETS = {
    "bigtable-forloop": OwnTarget("Torvo ≤ %g× its bigtable", "forloop over\nplain bigtable",
                                  ("torvo", "bigtable-forloop"), ("torvo", "bigtable"), 1.3),
    "bigtable-cells": OwnTarget("Torvo ≤ %g× its bigtable", "forloop per cell\nover bigtable",
                                ("torvo", "bigtable-cells"), ("torvo", "bigtable"), 1.2),
    "handwritten": OwnTarget("Torvo's bigtable ≤ %g× the loop", "bigtable over\nhand-written",
                             ("torvo", "bigtable"), ("handwritten", "handwritten"), 1.5),
}
TARGET_LEXING_UNITS = 200e6

PEERS = ["jinja2", "django", "ctemplate", "mustache"]
CPP_PEERS = ["ctemplate", "mustache"]
# Workloads the C++ peers' harnesses do not have: bigtable-cells measures
# Torvo against its own bigtable, and Jinja2 and Django beside it; the page's
# extends, blocks, includes and Django's filters have no counterpart in their
# syntax.
NOT_FOR_CPP_PEERS = {"bigtable-cells", "page"}
# Workloads whose output the C++ peers' syntax gives exactly: a difference
# there is a fault of their harness.
EXACT_FOR_CPP_PEERS = {"bigtable", "small-render", "small-render-hash"}
# Workloads that the peers run as another one: the form of Torvo's context
# is all that tells them apart.
PEER_WORKLOADS = {"small-render-hash": "small-render"}
ENGINE_TITLES = {"torvo": "Torvo", "jinja2": "Jinja2", "django": "Django",
                 "ctemplate": "ctemplate", "mustache": "Mustache", "handwritten": "hand-written",
                 "ctemplate-prebuilt": "ctemplate, dictionary built once",
                 "mustache-prebuilt": "Mustache, data built once"}
DEBIAN_PACKAGES = ["libctemplate-dev", "libkainjow-mustache-dev", "qt6-base-dev"]


class Row:
    """One line "| engine | workload | median | min | max | n x reps | len | hash |"."""

    def __init__(self, fields):
        self.engine, self.workload = fields[0], fields[1]
        self.median, self.min, self.max = (float(f) for f in fields[2:5])
        self.steps = fields[5]
        self.length, self.hash = int(fields[6]), fields[7]


def table_fields(line):
    if not line.startswith("|") or line.startswith("|---"):
        return None
    return [f.strip() for f in line.strip().strip("|").split("|")]


def run_lines(command):
    """The lines a command prints; its errors go straight through to ours."""
    result = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    return result.returncode, result.stdout.splitlines()


class Results:
    def __init__(self):
        self.rows = {}    # (engine, workload) -> [Row of each round]
        self.memory = {}  # workload -> (peak KiB, baseline KiB)
        self.heap = {}    # workload -> (nodes, heap bytes one compile keeps)
        self.notes = []
        self.errors = []
        self.versions = []

    def take(self, lines, also_as=()):
        """Reads a harness's lines; its rows count also for the workloads also_as."""
        for line in lines:
            if line.startswith("# versions: "):
                for version in line[len("# versions: "):].split(", "):
                    if version not in self.versions:
                        self.versions.append(version)
            elif line.startswith("# error: "):
                self.errors.append(line[len("# error: "):])
            elif line.startswith("# "):
                if line[2:] not in self.notes:
                    self.notes.append(line[2:])
            else:
                fields = table_fields(line)
                if not fields or fields[0] == "engine":
                    continue
                if fields[0] == "torvo-memory":
                    self.memory[fields[1]] = (int(fields[2]), int(fields[3]))
                elif fields[0] == "torvo-heap":
                    self.heap[fields[1]] = (int(fields[2]), int(fields[3]))
                else:
                    row = Row(fields)
                    for workload in [row.workload] + list(also_as):
                        self.rows.setdefault((row.engine, workload), []).append(row)

    def median(self, engine, workload):
        """The median over the rounds of the engine's time, or None."""
        rows = self.rows.get((engine, workload))
        return statistics.median(r.median for r in rows) if rows else None

    def output(self, engine, workload):
        """(length, hash) of the engine's output, or None."""
        rows = self.rows.get((engine, workload))
        return (rows[0].length, rows[0].hash) if rows else None


class Harness:
    """One engine's program: the command that runs one workload."""

    def __init__(self, engine, command, workloads):
        self.engine = engine
        self.command = command
        self.workloads = workloads

    def runs_as(self, workload):
        """The workload this harness runs to stand for the given one."""
        return workload if self.engine == "torvo" else PEER_WORKLOADS.get(workload, workload)


def harnesses(build_dir, out_dir):
    bin_dir = os.path.join(build_dir, "bin")
    runner = os.path.join(bin_dir, "compare_workloads")
    peers = [sys.executable, os.path.join(HERE, "bench_peers.py"), "--out-dir", out_dir]
    engine_workloads = [w for w in WORKLOADS if w != "handwritten"]
    cpp_workloads = [w for w in engine_workloads if w not in NOT_FOR_CPP_PEERS]
    rendering = [w for w in cpp_workloads if w != "compile"]
    found = [
        Harness("torvo", [runner, "--no-memory", "--out-dir", out_dir], WORKLOADS),
        Harness("jinja2", peers + ["jinja2"], engine_workloads),
        Harness("django", peers + ["django"], engine_workloads),
    ]
    notes = []
    for peer in CPP_PEERS:
        program = os.path.join(bin_dir, "compare_" + peer)
        if not os.path.exists(program):
            notes.append("%s not measured: %s was not built (its Debian package is missing)"
                         % (ENGINE_TITLES[peer], program))
            continue
        found.append(Harness(peer, [program, "--out-dir", out_dir], cpp_workloads))
        found.append(Harness(peer + "-prebuilt", [program, "--prebuilt", "--out-dir", out_dir],
                             rendering))
    return found, notes


def measure(build_dir, workloads, rounds, out_dir):
    found, notes = harnesses(build_dir, out_dir)
    results = Results()
    results.notes += notes
    failed_runs = []
    for round_index in range(rounds):
        for group in GROUPS:
            # (harness, workload it runs) -> the workloads of the group it stands for
            jobs = {}
            for h in found:
                for w in group:
                    if w in workloads and w in h.workloads:
                        jobs.setdefault((h, h.runs_as(w)), []).append(w)
            if not jobs:
                continue
            order = list(jobs)
            shift = round_index % len(order)
            for harness, workload in order[shift:] + order[:shift]:
                print("bench-compare: round %d/%d: %s %s ..."
                      % (round_index + 1, rounds, harness.engine, workload),
                      file=sys.stderr, flush=True)
                code, lines = run_lines(harness.command + [workload])
                results.take(lines, [w for w in jobs[(harness, workload)] if w != workload])
                if code != 0:
                    failed_runs.append("%s %s" % (harness.engine, workload))
    runner = os.path.join(build_dir, "bin", "compare_workloads")
    for workload in workloads:
        code, lines = run_lines([runner, "--memory", workload])
        results.take(lines)
        if code != 0:
            results.errors.append("%s: the memory measurement failed" % workload)
    return results, failed_runs


def lexing_throughput(build_dir):
    """Median UTF-16 units per second of bench_lexer on the 1 MB template."""
    lexer = os.path.join(build_dir, "bin", "bench_lexer")
    if not os.path.exists(lexer):
        return None
    code, lines = run_lines([lexer, "--benchmark_filter=template_plain",
                             "--benchmark_repetitions=5", "--benchmark_format=json"])
    if code != 0:
        return None
    for benchmark in json.loads("\n".join(lines)).get("benchmarks", []):
        if benchmark.get("aggregate_name") == "median":
            return benchmark.get("units")
    return None


def read_output(out_dir, engine, workload):
    try:
        with open(os.path.join(out_dir, "%s.%s.txt" % (engine, workload)), encoding="utf-8",
                  newline="") as f:
            return f.read()
    except OSError:
        return None


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def compare_outputs(results, out_dir, engine, workload, reference, reference_workload=None):
    """(text for the table, whether identical, or None when either is missing)."""
    reference_workload = reference_workload or workload
    mine = results.output(engine, workload)
    theirs = results.output(reference, reference_workload)
    if not mine or not theirs:
        return "-", None
    if mine == theirs:
        return "identical (%d B, %s)" % mine, True
    a = read_output(out_dir, engine, workload)
    b = read_output(out_dir, reference, reference_workload)
    where = ""
    if a is not None and b is not None:
        i = first_difference(a, b)
        where = ", first at character %d: %r vs %r" % (i, a[i:i + 20], b[i:i + 20])
    return "DIFFERS (%d B %s vs %d B %s%s)" % (mine + theirs + (where,)), False


def jinja2_note(results, out_dir, workload):
    """How Jinja2's output compares with Django's, for the notes."""
    jinja = results.output("jinja2", workload)
    django = results.output("django", workload)
    if not jinja or not django or jinja == django:
        return None
    a = read_output(out_dir, "jinja2", workload)
    b = read_output(out_dir, "django", workload)
    if a is not None and b is not None and a.replace("&#34;", "&quot;") == b:
        return ("%s: Jinja2's output differs from Django's only in writing the quotation mark "
                "as &#34; instead of &quot;" % workload)
    return "%s: Jinja2's output differs from Django's" % workload


def ratio(numerator, denominator):
    if numerator is None or not denominator:
        return None
    return numerator / denominator


def speedup(results, workload, peer):
    """The peer's time over Torvo's: above 1, Torvo is faster."""
    return ratio(results.median(peer, workload), results.median("torvo", workload))


def mib(kib):
    return "%.1f MiB" % (kib / 1024.0)


def ms(value):
    return "%.4g" % value if value is not None else "-"


def times(value):
    if value is None:
        return "-"
    return "%.0f×" % value if value >= 100 else "%.3g×" % value


def verdict(value, target, at_least=True):
    if value is None:
        return ""
    return " met" if (value >= target if at_least else value <= target) else " not met"


def ctemplate_target(results, workload):
    """The target that stands beside the ctemplate ratio, and whether it is met."""
    if workload in TARGET_OVER_CTEMPLATE:
        target = TARGET_OVER_CTEMPLATE[workload]
        return "≥ %g×%s" % (target, verdict(speedup(results, workload, "ctemplate"), target))
    if workload in OWN_TARGETS:
        own = OWN_TARGETS[workload]
        value = own.value(results)
        return "%s: %s%s" % (own.text % own.at_most, times(value),
                             verdict(value, own.at_most, at_least=False))
    return "-"


def memory_cell(results, workload):
    if workload not in results.memory:
        return "-"
    peak, baseline = results.memory[workload]
    cell = "%s (+%s)" % (mib(peak), mib(max(peak - baseline, 0)))
    if workload in results.heap:
        nodes, heap = results.heap[workload]
        per_node = heap / nodes if nodes else 0
        cell += "; heap %d B/node (≤ %d B%s)" % (round(per_node), TARGET_HEAP_PER_NODE,
                                                verdict(per_node, TARGET_HEAP_PER_NODE,
                                                        at_least=False))
    return cell


def table_row(results, out_dir, workload):
    """(cells of the workload's row, outputs that must match but do not)."""
    mismatches = []
    if workload == "handwritten":
        check, same = compare_outputs(results, out_dir, "handwritten", workload, "torvo",
                                      "bigtable")
        if same is False:
            mismatches.append("the hand-written loop's output differs from Torvo's bigtable")
        cells = ["handwritten (plain C++ loop)", "-", "-", "-", "-",
                 "loop: " + ms(results.median("handwritten", workload)), "-", "-", "-", "-",
                 ctemplate_target(results, workload), "-",
                 "vs Torvo's bigtable: " + check, "-", "-", memory_cell(results, workload)]
        return cells, mismatches

    check, same = compare_outputs(results, out_dir, "torvo", workload, "django")
    if same is not True:
        relation = "differs from" if same is False else "cannot be compared with"
        mismatches.append("%s: Torvo's output %s Django's" % (workload, relation))
    peer_checks = []
    for peer in CPP_PEERS:
        text, peer_same = compare_outputs(results, out_dir, peer, workload, "torvo")
        peer_checks.append(text.split(" (")[0] if peer_same else text)
        if peer_same is False and workload in EXACT_FOR_CPP_PEERS:
            mismatches.append("%s: %s's output differs from Torvo's" % (workload, peer))
    target = TARGET_OVER_JINJA2.get(workload)
    over_jinja = speedup(results, workload, "jinja2")
    cells = [workload] + [ms(results.median(e, workload)) for e in PEERS + ["torvo"]] + [
        times(over_jinja),
        "%d×%s" % (target, verdict(over_jinja, target)) if target else "-",
        times(speedup(results, workload, "django")),
        times(speedup(results, workload, "ctemplate")),
        ctemplate_target(results, workload),
        times(speedup(results, workload, "mustache")),
        check] + peer_checks + [memory_cell(results, workload)]
    return cells, mismatches


def build_table(results, workloads, out_dir):
    header = ["workload", "Jinja2 ms", "Django ms", "ctemplate ms", "Mustache ms", "Torvo ms",
              "Torvo vs Jinja2", "target vs Jinja2", "Torvo vs Django", "Torvo vs ctemplate",
              "target vs ctemplate", "Torvo vs Mustache", "Torvo output vs Django",
              "ctemplate output vs Torvo", "Mustache output vs Torvo", "Torvo peak RSS (growth)"]
    lines = ["| " + " | ".join(header) + " |",
             "|---|" + "---:|" * 11 + "---|---|---|---:|"]
    mismatches = []
    for workload in workloads:
        cells, wrong = table_row(results, out_dir, workload)
        mismatches += wrong
        lines.append("| " + " | ".join(cells) + " |")
    return lines, mismatches


def prebuilt_table(results, workloads):
    """The C++ peers with their data built once, for reference."""
    rows = []
    for workload in workloads:
        cells = [workload]
        for peer in CPP_PEERS:
            engine = peer + "-prebuilt"
            cells += [ms(results.median(engine, workload)),
                      times(speedup(results, workload, engine))]
        if any(c != "-" for c in cells[1:]):
            rows.append("| " + " | ".join(cells) + " |")
    if not rows:
        return []
    return ["| workload | ctemplate ms, dictionary built once | Torvo vs it "
            "| Mustache ms, data built once | Torvo vs it |",
            "|---|---:|---:|---:|---:|"] + rows


def rounds_table(results, workloads, rounds):
    """Every engine's median of each round, to show the noise."""
    lines = ["| engine | workload | " + " | ".join("round %d" % (i + 1) for i in range(rounds))
             + " | median |",
             "|---|---|" + "---:|" * (rounds + 1)]
    for (engine, workload), rows in sorted(results.rows.items(),
                                           key=lambda item: (workloads.index(item[0][1])
                                                             if item[0][1] in workloads else 99,
                                                             item[0][0])):
        values = [ms(r.median) for r in rows] + ["-"] * (rounds - len(rows))
        lines.append("| %s | %s | %s | %s |" % (ENGINE_TITLES.get(engine, engine), workload,
                                                " | ".join(values),
                                                ms(results.median(engine, workload))))
    return lines


def write_chart(path, results, workloads):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return "no chart: python3-matplotlib is not installed"

    def label(value):
        return "" if not value else "%.0f" % value if value >= 100 else "%.3g" % value

    def time_of(engine, workload):
        # The hand-written loop stands beside the engines' bigtable.
        if engine == "handwritten":
            return results.median(engine, engine) if workload == "bigtable" else None
        return results.median(engine, workload)

    figure, (left, right, own) = plt.subplots(
        1, 3, figsize=(19, 6), gridspec_kw={"width_ratios": [5, 5, 2]})
    engine_workloads = [w for w in workloads if w != "handwritten"]
    x = range(len(engine_workloads))
    highest = 0
    engines = PEERS + ["torvo", "handwritten"]
    width = 0.8 / len(engines)
    for i, engine in enumerate(engines):
        values = [time_of(engine, w) or 0 for w in engine_workloads]
        bars = left.bar([p + (i - (len(engines) - 1) / 2) * width for p in x], values, width,
                        label=ENGINE_TITLES[engine])
        left.bar_label(bars, labels=[label(v) for v in values], fontsize=6, rotation=90,
                       padding=2)
        highest = max([highest] + values)
    left.set_yscale("log")
    if highest:
        left.set_ylim(top=highest * 20)
    left.set_xticks(list(x), engine_workloads, fontsize=8)
    left.set_ylabel("median ms per render (log scale)")
    left.set_title("Time per render (compile: per compile)")
    left.legend(fontsize=8)

    width = 0.8 / len(PEERS)
    for i, peer in enumerate(PEERS):
        values = [speedup(results, w, peer) or 0 for w in engine_workloads]
        bars = right.bar([p + (i - (len(PEERS) - 1) / 2) * width for p in x], values, width,
                         label="over " + ENGINE_TITLES[peer])
        right.bar_label(bars, labels=[times(v) if v else "" for v in values], fontsize=6,
                        rotation=90, padding=2)
    for targets, peer, color in ((TARGET_OVER_JINJA2, "jinja2", "black"),
                                 (TARGET_OVER_CTEMPLATE, "ctemplate", "red")):
        offset = PEERS.index(peer) - (len(PEERS) - 1) / 2
        points = [(p + offset * width, targets[w]) for p, w in zip(x, engine_workloads)
                  if w in targets]
        if points:
            right.scatter([p for p, _ in points], [t for _, t in points], marker="_", s=300,
                          color=color, zorder=3, label="target over " + ENGINE_TITLES[peer])
    right.axhline(1, color="grey", linewidth=0.8)
    right.set_yscale("log")
    right.set_xticks(list(x), engine_workloads, fontsize=8)
    right.set_ylabel("peer's time over Torvo's (log scale)")
    right.set_title("Torvo's speed-up (above 1: Torvo is faster)")
    right.legend(fontsize=8)

    targets = list(OWN_TARGETS.values())
    values = [t.value(results) or 0 for t in targets]
    bars = own.bar(range(len(targets)), values, 0.6, color="tab:purple")
    own.bar_label(bars, labels=[times(v) if v else "" for v in values], fontsize=8, padding=2)
    own.scatter(range(len(targets)), [t.at_most for t in targets], marker="_", s=600,
                color="red", zorder=3, label="target (at most)")
    own.set_xticks(range(len(targets)), [t.chart_label for t in targets], fontsize=8)
    own.set_ylabel("Torvo's time over the other")
    own.set_title("Torvo against its yardsticks")
    own.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)
    return None


def git_revision():
    try:
        return subprocess.run(["git", "-C", HERE, "describe", "--always", "--dirty"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True).stdout.strip()
    except OSError:
        return ""


def debian_versions():
    versions = []
    for package in DEBIAN_PACKAGES:
        try:
            result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        except OSError:
            break
        if result.returncode == 0 and result.stdout:
            versions.append("%s %s" % (package, result.stdout))
    return versions


def load_average():
    return "%.1f / %.1f / %.1f" % os.getloadavg()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench",
                        help="a build tree configured with -DTORVO_BUILD_BENCHMARKS=ON")
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS,
                        help="rounds in which every engine runs every workload once "
                             "(default %d)" % DEFAULT_ROUNDS)
    parser.add_argument("workloads", nargs="*", metavar="workload",
                        help="of %s; all when none is named" % ", ".join(WORKLOADS))
    args = parser.parse_args()
    unknown = [w for w in args.workloads if w not in WORKLOADS]
    if unknown:
        parser.error("unknown workload: %s" % ", ".join(unknown))
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    workloads = [w for w in WORKLOADS if w in args.workloads] or WORKLOADS
    build_dir = os.path.abspath(args.build_dir)
    if not os.path.exists(os.path.join(build_dir, "bin", "compare_workloads")):
        parser.error("no %s/bin/compare_workloads: configure %s with "
                     "-DTORVO_BUILD_BENCHMARKS=ON and build it" % (build_dir, build_dir))
    out_dir = os.path.join(build_dir, "bench-outputs")
    os.makedirs(out_dir, exist_ok=True)

    load_before = load_average()
    results, failed_runs = measure(build_dir, workloads, args.rounds, out_dir)
    load_after = load_average()
    units = lexing_throughput(build_dir)

    table, mismatches = build_table(results, workloads, out_dir)
    reference = prebuilt_table(results, workloads)
    spread = rounds_table(results, workloads, args.rounds)
    extra = []
    if units:
        extra.append("Lexing (bench_lexer, 1 MB realistic template): %.0f million UTF-16 units/s "
                     "(target: %.0f million or more, %s)"
                     % (units / 1e6, TARGET_LEXING_UNITS / 1e6,
                        "met" if units >= TARGET_LEXING_UNITS else "not met"))
    notes = list(results.notes)
    notes += [n for n in (jinja2_note(results, out_dir, w) for w in workloads) if n]
    notes += ["error: " + e for e in results.errors]
    notes += ["error: %s failed" % r for r in failed_runs]
    notes += ["error: " + m for m in mismatches]

    chart = os.path.join(build_dir, "bench-results.png")
    chart_note = write_chart(chart, results, workloads)
    if chart_note:
        notes.append(chart_note)

    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    versions = results.versions + debian_versions()
    preamble = [
        "%s on %s (%d cores), Torvo %s; %s." % (when, platform.node(), os.cpu_count() or 0,
                                              git_revision(), ", ".join(versions)),
        "Load average (1/5/15 min) %s before the run, %s after it." % (load_before,
                                                                       load_after),
        "%d rounds; in each, every engine ran every workload once in a process of its own, "
        "interleaved, in an order rotating from round to round. Each time is the median over "
        "the rounds of the median time per render (compile: per compile) of one run; the "
        "ratios are the peer's time over Torvo's (above 1: Torvo is faster). The C++ peers "
        "build their dictionary or data afresh in each render, as Torvo builds a fresh Context "
        "around its values. Memory: peak resident set of a process that loads the engine and "
        "its libraries, then compiles and renders the workload once; in brackets its growth "
        "over the engine alone." % args.rounds,
    ]
    sections = [("", table)]
    if reference:
        sections.append(("The C++ peers with their dictionary or data built once and only the "
                         "render timed, for reference:", reference))
    sections.append(("The median of each run, round by round:", spread))

    print()
    for title, lines in sections:
        if title:
            print(title)
            print()
        print("\n".join(lines))
        print()
    for line in extra:
        print(line)
    for note in notes:
        print("- " + note)
    print()
    for line in preamble[:2]:
        print(line)

    with open(os.path.join(build_dir, "bench-results.md"), "w", encoding="utf-8") as f:
        f.write("# Torvo compared with Jinja2, Django, ctemplate and Mustache\n\n")
        f.write("\n\n".join(preamble) + "\n\n")
        for title, lines in sections:
            if title:
                f.write(title + "\n\n")
            f.write("\n".join(lines) + "\n\n")
        for line in extra:
            f.write(line + "\n\n")
        if notes:
            f.write("".join("- %s\n" % n for n in notes))
        if not chart_note:
            f.write("\n![Torvo compared with its peers](bench-results.png)\n")
    print("bench-compare: wrote %s and %s"
          % (os.path.join(build_dir, "bench-results.md"), chart if not chart_note else "no chart"))

    ok = not mismatches and not results.errors and not failed_runs
    if not ok:
        print("bench-compare: FAILED: a workload did not run or an output that must match "
              "differs", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
