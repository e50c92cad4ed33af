#!/usr/bin/python3
"""Compares Torvo's speed with Jinja2's and Django's on the four workloads.

The work of `make bench-compare`. In one run, workload by workload, it times
Torvo (<build>/bin/compare_workloads) and then Jinja2 and Django
(scripts/bench_peers.py), each by the same method, and prints one table:
the median time per render (per compile for "compile") of each engine,
Torvo's speed-up over each peer with the speed-up Torvo aims at over Jinja2,
whether Torvo's output is byte-identical to Django's (length and FNV-1a
hash), and the peak resident memory of compiling and rendering the workload
in Torvo. Below it, the lexing throughput from bench_lexer.

It writes the table as <build>/bench-results.md and a bar chart as
<build>/bench-results.png (with python3-matplotlib), and the outputs of
every engine under <build>/bench-outputs/. It exits with 1, after printing
the table, when a Torvo workload fails or its output differs from Django's.

    bench_compare.py [--build-dir DIR] [workload]...
"""
import argparse
import datetime
import json
import os
import platform
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WORKLOADS = ["bigtable", "escape-heavy", "compile", "small-render"]
# What the fastest native engines measured reach over Jinja2 3.1: Torvo
# aims to match or beat it.
TARGET_OVER_JINJA2 = {"bigtable": 8, "escape-heavy": 16, "compile": 400, "small-render": 13}
TARGET_LEXING_UNITS = 200e6
ENGINE_TITLES = {"torvo": "Torvo", "jinja2": "Jinja2", "django": "Django"}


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
        self.rows = {}    # (engine, workload) -> Row
        self.memory = {}  # workload -> (peak KiB, baseline KiB)
        self.notes = []
        self.errors = []
        self.versions = ""

    def take(self, lines):
        for line in lines:
            if line.startswith("# versions: "):
                self.versions = line[len("# versions: "):]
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
                else:
                    row = Row(fields)
                    self.rows[(row.engine, row.workload)] = row


def measure(build_dir, workloads, out_dir):
    runner = os.path.join(build_dir, "bin", "compare_workloads")
    peers = [sys.executable, os.path.join(HERE, "bench_peers.py")]
    results = Results()
    failed_runs = []
    # Workload by workload, the engines one after the other, so that the
    # ratios of one workload come from the same minute on a shared machine.
    for workload in workloads:
        print("bench-compare: %s ..." % workload, file=sys.stderr, flush=True)
        code, lines = run_lines([runner, "--no-memory", "--out-dir", out_dir, workload])
        results.take(lines)
        if code == 0:
            code, lines = run_lines([runner, "--memory", workload])
            results.take(lines)
            if code != 0:
                results.errors.append("%s: the memory measurement failed" % workload)
        code, lines = run_lines(peers + ["--out-dir", out_dir, workload])
        results.take(lines)
        if code != 0:
            failed_runs.append("bench_peers.py %s" % workload)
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


def output_check(results, out_dir, workload):
    """(text for the table, whether Torvo's output is Django's)."""
    torvo = results.rows.get(("torvo", workload))
    django = results.rows.get(("django", workload))
    if not torvo:
        return "Torvo failed", False
    if not django:
        return "no Django output", False
    if (torvo.length, torvo.hash) == (django.length, django.hash):
        return "identical (%d B, %s)" % (torvo.length, torvo.hash), True
    a = read_output(out_dir, "torvo", workload)
    b = read_output(out_dir, "django", workload)
    where = ""
    if a is not None and b is not None:
        i = first_difference(a, b)
        where = ", first at character %d: Torvo %r, Django %r" % (i, a[i:i + 20], b[i:i + 20])
    return ("DIFFERS (%d B %s vs Django's %d B %s%s)"
            % (torvo.length, torvo.hash, django.length, django.hash, where)), False


def jinja2_note(results, out_dir, workload):
    """How Jinja2's output compares with Django's, for the notes."""
    jinja = results.rows.get(("jinja2", workload))
    django = results.rows.get(("django", workload))
    if not jinja or not django:
        return None
    if (jinja.length, jinja.hash) == (django.length, django.hash):
        return None
    a = read_output(out_dir, "jinja2", workload)
    b = read_output(out_dir, "django", workload)
    if a is not None and b is not None and a.replace("&#34;", "&quot;") == b:
        return ("%s: Jinja2's output differs from Django's only in writing the quotation mark "
                "as &#34; instead of &quot;" % workload)
    return "%s: Jinja2's output differs from Django's" % workload


def speedup(results, workload, peer):
    torvo = results.rows.get(("torvo", workload))
    other = results.rows.get((peer, workload))
    if not torvo or not other or torvo.median <= 0:
        return None
    return other.median / torvo.median


def mib(kib):
    return "%.1f MiB" % (kib / 1024.0)


def ms(results, engine, workload):
    row = results.rows.get((engine, workload))
    return "%.4g" % row.median if row else "-"


def times(value):
    if value is None:
        return "-"
    return "%.0f×" % value if value >= 100 else "%.3g×" % value


def build_table(results, workloads, out_dir):
    header = ["workload", "Jinja2 ms", "Django ms", "Torvo ms", "Torvo vs Jinja2",
              "target vs Jinja2", "Torvo vs Django", "Torvo output vs Django",
              "Torvo peak RSS (growth)"]
    lines = ["| " + " | ".join(header) + " |",
             "|---|---:|---:|---:|---:|---:|---:|---|---:|"]
    all_identical = True
    for workload in workloads:
        over_jinja = speedup(results, workload, "jinja2")
        target = TARGET_OVER_JINJA2[workload]
        reached = "" if over_jinja is None else (" met" if over_jinja >= target else " not met")
        check, identical = output_check(results, out_dir, workload)
        all_identical = all_identical and identical
        memory = "-"
        if workload in results.memory:
            peak, baseline = results.memory[workload]
            memory = "%s (+%s)" % (mib(peak), mib(max(peak - baseline, 0)))
        lines.append("| " + " | ".join([
            workload, ms(results, "jinja2", workload), ms(results, "django", workload),
            ms(results, "torvo", workload), times(over_jinja), "%d×%s" % (target, reached),
            times(speedup(results, workload, "django")), check, memory]) + " |")
    return lines, all_identical


def write_chart(path, results, workloads):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return "no chart: python3-matplotlib is not installed"

    def label(value):
        return "" if not value else "%.0f" % value if value >= 100 else "%.3g" % value

    figure, (left, right) = plt.subplots(1, 2, figsize=(13, 5))
    highest = 0
    x = range(len(workloads))
    width = 0.27
    for i, engine in enumerate(["jinja2", "django", "torvo"]):
        values = [results.rows[(engine, w)].median if (engine, w) in results.rows else 0
                  for w in workloads]
        bars = left.bar([p + (i - 1) * width for p in x], values, width,
                        label=ENGINE_TITLES[engine])
        left.bar_label(bars, labels=[label(v) for v in values], fontsize=7, rotation=90,
                       padding=2)
        highest = max([highest] + values)
    left.set_yscale("log")
    if highest:
        left.set_ylim(top=highest * 20)
    left.set_xticks(list(x), workloads)
    left.set_ylabel("median ms per render (log scale)")
    left.set_title("Time per render (compile: per compile)")
    left.legend()

    for i, peer in enumerate(["jinja2", "django"]):
        values = [speedup(results, w, peer) or 0 for w in workloads]
        bars = right.bar([p + (i - 0.5) * 0.4 for p in x], values, 0.4,
                         label="over " + ENGINE_TITLES[peer])
        right.bar_label(bars, labels=[times(v) if v else "" for v in values], fontsize=7,
                        padding=2)
    right.scatter([p - 0.2 for p in x], [TARGET_OVER_JINJA2[w] for w in workloads], marker="_",
                  s=600, color="black", zorder=3, label="target over Jinja2")
    right.set_yscale("log")
    right.set_ylim(bottom=1)
    right.set_xticks(list(x), workloads)
    right.set_ylabel("Torvo's speed-up (log scale)")
    right.set_title("Torvo's speed-up")
    right.legend()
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-bench",
                        help="a build tree configured with -DTORVO_BUILD_BENCHMARKS=ON")
    parser.add_argument("workloads", nargs="*", metavar="workload",
                        help="of %s; all when none is named" % ", ".join(WORKLOADS))
    args = parser.parse_args()
    unknown = [w for w in args.workloads if w not in WORKLOADS]
    if unknown:
        parser.error("unknown workload: %s" % ", ".join(unknown))
    workloads = [w for w in WORKLOADS if w in args.workloads] or WORKLOADS
    build_dir = os.path.abspath(args.build_dir)
    if not os.path.exists(os.path.join(build_dir, "bin", "compare_workloads")):
        parser.error("no %s/bin/compare_workloads: configure %s with "
                     "-DTORVO_BUILD_BENCHMARKS=ON and build it" % (build_dir, build_dir))
    out_dir = os.path.join(build_dir, "bench-outputs")
    os.makedirs(out_dir, exist_ok=True)

    results, failed_runs = measure(build_dir, workloads, out_dir)
    units = lexing_throughput(build_dir)

    table, all_identical = build_table(results, workloads, out_dir)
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

    chart = os.path.join(build_dir, "bench-results.png")
    chart_note = write_chart(chart, results, workloads)
    if chart_note:
        notes.append(chart_note)

    print()
    print("\n".join(table))
    for line in extra:
        print()
        print(line)
    for note in notes:
        print("- " + note)

    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    with open(os.path.join(build_dir, "bench-results.md"), "w", encoding="utf-8") as f:
        f.write("# Torvo compared with Jinja2 and Django\n\n")
        f.write("%s on %s (%d cores), Torvo %s; %s.\n\n"
                % (when, platform.node(), os.cpu_count() or 0, git_revision(), results.versions))
        f.write("Median time per render (compile: per compile) in one run; speed-ups are "
                "ratios of medians. Memory: peak resident set of a process that loads the "
                "engine and its libraries, then compiles and renders the workload once; in "
                "brackets its growth over the engine alone.\n\n")
        f.write("\n".join(table) + "\n")
        for line in extra:
            f.write("\n" + line + "\n")
        if notes:
            f.write("\n" + "".join("- %s\n" % n for n in notes))
        if not chart_note:
            f.write("\n![Torvo compared with Jinja2 and Django](bench-results.png)\n")
    print()
    print("bench-compare: wrote %s and %s"
          % (os.path.join(build_dir, "bench-results.md"), chart if not chart_note else "no chart"))

    ok = all_identical and not results.errors and not failed_runs
    if not ok:
        print("bench-compare: FAILED: a workload did not run or Torvo's output differs from "
              "Django's", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
