#!/usr/bin/env bash
# Sets up a Debian machine for Torvo and runs one job:
#   example         install what is missing, configure, build the library,
#                   the plugins and the tool, and render the HTML report
#                   example through the torvo tool to standard output (the
#                   set-up goes to standard error, so standard output is the
#                   report)
#   test            install what is missing (Chromium too, for the browser test
#                   of torvo serve, and Doxygen, for the API reference),
#                   configure, build and run the tests
#   test-threads    the tests of concurrent use (one engine and one template
#                   shared by many threads; the engine, loader, filter
#                   expression and scriptable-tags tests) built with
#                   ThreadSanitizer by clang, in build-tsan; any report fails
#                   them
#   bench           the same for the benchmarks (Release, in build-bench), then
#                   run every Google Benchmark executable
#   bench-tree      build the tool (Release, in build-bench) and time
#                   torvo render --tree over a generated site of 10,000
#                   pages with -j 1 and -j 8 (bench/tree_render.sh)
#   bench-compare   build the benchmarks and the C++ peers' harnesses, then
#                   time the workloads in Torvo, Jinja2, Django, ctemplate and
#                   Mustache, interleaved over several rounds, and print the
#                   comparison table (scripts/bench_compare.py)
#   fuzz            build everything with clang and the libFuzzer targets
#                   (TORVO_FUZZ, in build-fuzz), then run the targets side
#                   by side for FUZZ_SECONDS seconds (default 60), each in
#                   FUZZ_JOBS processes (default 1), from the seeds in
#                   fuzz/corpus/, and print the executions and crashes of
#                   each; fails on any crash
#
# Environment: BUILD_DIR (default build, build-bench for the benchmark jobs),
# BUILD_TYPE (default RelWithDebInfo, Release for the benchmark jobs),
# CMAKE_ARGS (extra arguments for the configure step).
set -euo pipefail
cd "$(dirname "$0")/.."

job=${1:-test}
case "$job" in
bench | bench-compare | bench-tree)
    build_dir=${BUILD_DIR:-build-bench}
    build_type=${BUILD_TYPE:-Release}
    ;;
test-threads)
    build_dir=${BUILD_DIR:-build-tsan}
    build_type=${BUILD_TYPE:-RelWithDebInfo}
    ;;
fuzz)
    build_dir=${BUILD_DIR:-build-fuzz}
    build_type=${BUILD_TYPE:-Fuzz}
    ;;
*)
    build_dir=${BUILD_DIR:-build}
    build_type=${BUILD_TYPE:-RelWithDebInfo}
    ;;
esac

# Debian's Qt HTTP Server package lacks its dependency on the WebSockets one;
# dpkg-dev: cpack's dpkg-shlibdeps, for the test of the Debian packages;
# abigail-tools: abidw and abidiff, for scripts/abi-check.sh.
packages=(g++ cmake ninja-build qt6-base-dev qt6-l10n-tools libyaml-cpp-dev qt6-declarative-dev
    qt6-httpserver-dev qt6-websockets-dev dpkg-dev abigail-tools)
# What the browser test of torvo serve drives: headless Chromium through its
# DevTools protocol.
browser_test_packages=(chromium python3 python3-websocket)
# What builds the API reference (the docs target) from the headers and
# docs/, so that an undocumented public class or function fails the build.
docs_packages=(doxygen)
bench_packages=(libbenchmark-dev)
tsan_packages=(clang libclang-rt-14-dev)
# What the ThreadSanitizer build compiles and runs.
tsan_tests=(tst_threads tst_engine tst_cachingloaderdecorator tst_inmemorytemplateloader
    tst_filesystemtemplateloader tst_filterexpression tst_scriptabletags)
# The peers of the comparison: Jinja2 and Django, run by Debian's own
# Python; ctemplate and Mustache (header-only), whose harnesses in bench/ are
# built when these are found.
peer_packages=(python3 python3-django python3-jinja2 python3-matplotlib
    pkgconf libctemplate-dev libkainjow-mustache-dev)
# clang with libFuzzer and the sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            echo "bootstrap: need root or sudo to install: ${missing[*]}" >&2
            exit 1
        }
        sudo=(sudo)
    fi
    echo "bootstrap: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

configure() {
    # shellcheck disable=SC2086 # CMAKE_ARGS holds several arguments
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@" ${CMAKE_ARGS:-}
}

configure_and_build() {
    configure "$@"
    cmake --build "$build_dir" --parallel
}

build_benchmarks() {
    configure_and_build -DTORVO_BUILD_BENCHMARKS=ON -DTORVO_BUILD_TESTS=OFF
}

# Runs one fuzz target for the given seconds in FUZZ_JOBS processes that
# share a working corpus (seeded from fuzz/corpus/<target>) and prints one
# line of figures; findings go to <build>/fuzz/<target>/artifacts/.
run_fuzzer() {
    local target=$1 seconds=$2 jobs=${FUZZ_JOBS:-1}
    local work="$build_dir/fuzz/$target" dict=()
    mkdir -p "$work/corpus" "$work/artifacts" "$work/logs"
    rm -f "$work"/logs/*.log
    case "$target" in
    fuzz_render | fuzz_filterexpression | fuzz_smartsplit) dict=(-dict=fuzz/torvo.dict) ;;
    fuzz_yamlcontext) dict=(-dict=fuzz/yaml.dict) ;;
    esac
    local i pids=()
    for ((i = 0; i < jobs; i++)); do
        "$build_dir/bin/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${dict[@]}" \
            "$work/corpus" "fuzz/corpus/$target" >"$work/logs/$i.log" 2>&1 &
        pids+=($!)
    done
    local failed=0
    for i in "${pids[@]}"; do
        wait "$i" || failed=1
    done
    local runs crashes
    runs=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$work"/logs/*.log \
        | awk '{sum += $2} END {print sum + 0}')
    crashes=$(find "$work/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' \
        -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    echo "$target: $runs executions, $crashes crashes in ${seconds}s x $jobs"
    if [ "$failed" -ne 0 ] || [ "$crashes" -ne 0 ]; then
        tail -n 30 "$work"/logs/*.log >&2
        return 1
    fi
}

case "$job" in
example)
    install_missing "${packages[@]}" >&2
    # The library, the plugins and the tool; the tests wait for make test.
    configure >&2
    cmake --build "$build_dir" --parallel --target torvo_tool torvo_plugins >&2
    "$build_dir/bin/torvo" render --context examples/report/report.json \
        examples/report/report.html
    ;;
test)
    install_missing "${packages[@]}" "${browser_test_packages[@]}" "${docs_packages[@]}"
    configure_and_build
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
    ;;
test-threads)
    install_missing "${packages[@]}" "${tsan_packages[@]}"
    # shellcheck disable=SC2086 # CMAKE_ARGS holds several arguments
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
        -DCMAKE_CXX_COMPILER=clang++ -DTORVO_SANITIZE_THREAD=ON \
        -DTORVO_BUILD_TOOLS=OFF -DTORVO_BUILD_EXAMPLES=OFF ${CMAKE_ARGS:-}
    cmake --build "$build_dir" --parallel --target "${tsan_tests[@]}"
    # Qt is not instrumented, so the sanitizer does not see the atomic
    # operations by which Qt's own code hands data between threads (QThread,
    # QWaitCondition, the reference counts of QPointer). The memory accesses
    # of the calls that uninstrumented code makes into its interceptors are
    # therefore not checked (ignore_noninstrumented_modules); Torvo's code,
    # and Qt's inline code compiled into it, is checked in full.
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 ${TSAN_OPTIONS:-}"
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" \
        -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
    ;;
bench)
    install_missing "${packages[@]}" "${bench_packages[@]}"
    build_benchmarks
    for benchmark in "$build_dir"/bin/bench_*; do
        echo "== $(basename "$benchmark")"
        "$benchmark"
    done
    ;;
bench-compare)
    install_missing "${packages[@]}" "${bench_packages[@]}" "${peer_packages[@]}"
    build_benchmarks
    /usr/bin/python3 scripts/bench_compare.py --build-dir "$build_dir"
    ;;
bench-tree)
    install_missing "${packages[@]}" >&2
    configure -DTORVO_BUILD_TESTS=OFF
    cmake --build "$build_dir" --parallel --target torvo_tool torvo_plugins
    bash bench/tree_render.sh "$build_dir/bin/torvo"
    ;;
fuzz)
    install_missing "${packages[@]}" "${fuzz_packages[@]}"
    configure_and_build -DCMAKE_CXX_COMPILER=clang++ -DTORVO_FUZZ=ON
    # The targets run side by side, so the job takes FUZZ_SECONDS in all.
    pids=()
    for target in fuzz_render fuzz_filterexpression fuzz_smartsplit fuzz_jsoncontext \
        fuzz_yamlcontext fuzz_catalog; do
        run_fuzzer "$target" "${FUZZ_SECONDS:-60}" &
        pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
    exit "$status"
    ;;
*)
    echo "usage: $0 example|test|test-threads|bench|bench-compare|bench-tree|fuzz" >&2
    exit 2
    ;;
esac
