#!/usr/bin/env bash
# Checks that a built libtorvo keeps the binary interface of its major
# version: applications and plugins built against an earlier 1.x library
# must run with this one.
#
#   scripts/abi-check.sh BUILD_DIR            compare with the baseline
#   scripts/abi-check.sh --record BUILD_DIR   record the baseline anew
#
# The baseline, abi/libtorvo.so.<soversion>.abi, is abidw's description of
# the library (abigail-tools), limited to what the installed headers
# declare: functions exported for the shipped plugins only, and the
# library's own types, do not count, nor do symbols outside the Torvo
# namespace (abi/torvo.suppr). BUILD_DIR must be a build with debug
# information (the default RelWithDebInfo, or Debug).
#
# The check fails when abidiff finds an incompatible change (exit bit 8: a
# function or variable removed, a type changed in size or layout, a virtual
# function moved, ...); additions pass, and the report shows them. Record a
# new baseline when the soname changes, that is when the major version goes
# up, or after additions, so that the check covers them too; commit it.
set -euo pipefail
cd "$(dirname "$0")/.."

record=0
if [ "${1:-}" = --record ]; then
    record=1
    shift
fi
if [ $# -ne 1 ]; then
    echo "usage: $0 [--record] BUILD_DIR" >&2
    exit 2
fi
build_dir=$1

for tool in abidw abidiff readelf; do
    command -v "$tool" >/dev/null || {
        echo "abi-check: $tool is missing (Debian: abigail-tools, binutils)" >&2
        exit 2
    }
done

library=$(readlink -f "$build_dir/lib/libtorvo.so" || true)
if [ ! -f "$library" ]; then
    echo "abi-check: no library at $build_dir/lib/libtorvo.so; build it first" >&2
    exit 2
fi
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if ! readelf -S "$library" | grep -q '\.debug_info'; then
    echo "abi-check: $library has no debug information; build it with" \
        "CMAKE_BUILD_TYPE RelWithDebInfo or Debug" >&2
    exit 2
fi
baseline=abi/$soname.abi

# Paths and source locations are left out, so that the description does not
# depend on where the sources were checked out.
describe() {
    abidw --headers-dir "$PWD/include/torvo" --drop-private-types --suppressions abi/torvo.suppr \
        --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash \
        --out-file "$1" "$library"
}

if [ "$record" -eq 1 ]; then
    mkdir -p abi
    describe "$baseline"
    echo "abi-check: recorded $baseline from $library"
    exit 0
fi

if [ ! -f "$baseline" ]; then
    echo "abi-check: no baseline $baseline for $soname. A new soname starts a new" \
        "baseline: $0 --record $build_dir" >&2
    exit 1
fi

current=$(mktemp --suffix=.abi)
trap 'rm -f "$current"' EXIT
describe "$current"

status=0
abidiff --no-show-locs --suppressions abi/torvo.suppr "$baseline" "$current" || status=$?
# abidiff's exit status is a bit field: 1 an error, 2 a usage error, 4 a
# change of the interface, 8 an incompatible one.
if [ $((status & 3)) -ne 0 ]; then
    echo "abi-check: abidiff failed ($status)" >&2
    exit 2
fi
if [ $((status & 8)) -ne 0 ]; then
    echo "abi-check: $soname is not compatible with $baseline (above)." \
        "Keep the interface, or raise the major version and record a new baseline." >&2
    exit 1
fi
if [ $((status & 4)) -ne 0 ]; then
    echo "abi-check: $soname is compatible with $baseline, with additions (above)"
else
    echo "abi-check: $soname matches $baseline"
fi
