#!/usr/bin/env bash
# Sets up a Debian machine for Torvo and runs one job:
#   example         install what is missing, configure, build, and render the
#                   HTML report example through the torvo tool to standard
#                   output (the set-up goes to standard error, so standard
#                   output is the report)
#   test            install what is missing, configure, build and run the tests
#   bench           the same for the benchmarks (Release, in build-bench), then
#                   run every Google Benchmark executable
#   bench-compare   build the benchmarks and the C++ peers' harnesses, then
#                   time the workloads in Torvo, Jinja2, Django, ctemplate and
#                   Mustache, interleaved over several rounds, and print the
#                   comparison table (scripts/bench_compare.py)
#
# Environment: BUILD_DIR (default build, build-bench for the benchmark jobs),
# BUILD_TYPE (default RelWithDebInfo, Release for the benchmark jobs),
# CMAKE_ARGS (extra arguments for the configure step).
set -euo pipefail
cd "$(dirname "$0")/.."

job=${1:-test}
case "$job" in
bench | bench-compare)
    build_dir=${BUILD_DIR:-build-bench}
    build_type=${BUILD_TYPE:-Release}
    ;;
*)
    build_dir=${BUILD_DIR:-build}
    build_type=${BUILD_TYPE:-RelWithDebInfo}
    ;;
esac

packages=(g++ cmake ninja-build qt6-base-dev qt6-l10n-tools libyaml-cpp-dev qt6-declarative-dev)
bench_packages=(libbenchmark-dev)
# The peers of the comparison: Jinja2 and Django, run by Debian's own
# Python; ctemplate and Mustache (header-only), whose harnesses in bench/ are
# built when these are found.
peer_packages=(python3 python3-django python3-jinja2 python3-matplotlib
    pkgconf libctemplate-dev libkainjow-mustache-dev)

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

configure_and_build() {
    # shellcheck disable=SC2086 # CMAKE_ARGS holds several arguments
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@" ${CMAKE_ARGS:-}
    cmake --build "$build_dir" --parallel
}

build_benchmarks() {
    configure_and_build -DTORVO_BUILD_BENCHMARKS=ON -DTORVO_BUILD_TESTS=OFF
}

case "$job" in
example)
    install_missing "${packages[@]}" >&2
    configure_and_build >&2
    "$build_dir/bin/torvo" render --context examples/report/report.json \
        examples/report/report.html
    ;;
test)
    install_missing "${packages[@]}"
    configure_and_build
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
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
*)
    echo "usage: $0 example|test|bench|bench-compare" >&2
    exit 2
    ;;
esac
