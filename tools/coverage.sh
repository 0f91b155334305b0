#!/bin/sh
# Runs the suite of a coverage build (clang's -fprofile-instr-generate
# -fcoverage-mapping) and reports which lines and branches of the program's
# own folders it took: BUILD/coverage/index.html, and the summary per folder
# in BUILD/coverage/summary.txt. A failing test still gets its report, and
# then fails this script.
#   sh tools/coverage.sh BUILD JOBS
set -eu
build=$1 jobs=$2
src=$(cd "$(dirname "$0")/.." && pwd)
out=$build/coverage
rm -rf "$out"
mkdir -p "$out"

# One profile per process: the tests start the program and the soak many
# times, some at once. COVERAGE_REPORT_ONLY=1 reports on the last run's.
status=0
if [ -z "${COVERAGE_REPORT_ONLY:-}" ]; then
    rm -rf "$build/profiles"
    mkdir -p "$build/profiles"
    LLVM_PROFILE_FILE="$build/profiles/%p.profraw" \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
fi

# A program the tests kill (the kill-after-save tests) may leave its profile
# cut short; it is passed over.
find "$build/profiles" -name '*.profraw' >"$build/profiles.list"
llvm-profdata merge -sparse -failure-mode=all -f "$build/profiles.list" \
    -o "$build/suite.profdata" 2>"$build/profiles.log" || { cat "$build/profiles.log"; exit 1; }
echo "$(wc -l <"$build/profiles.list") profiles, $(grep -c 'invalid' "$build/profiles.log") cut short"

# Every program of the build that carries a coverage map: the tests, the
# program itself, the soak and the helpers the tests start.
set --
for f in $(find "$build" -path "$build/tests/consumer" -prune -o -type f -perm -u+x -print); do
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    llvm-readelf -S "$f" 2>/dev/null | grep -q __llvm_covmap || continue
    if [ $# -eq 0 ]; then set -- "$f"; else set -- "$@" -object "$f"; fi
done

# The program's own folders; the tests, fuzz targets and benchmarks measure
# it, they are not measured.
ignore='/(tests|fuzz|bench)/|^/usr/|/build[^/]*/'
llvm-cov show -format=html -show-branches=count -show-line-counts-or-regions \
    -instr-profile="$build/suite.profdata" -ignore-filename-regex="$ignore" \
    -output-dir="$out" "$@" >/dev/null
llvm-cov export -summary-only -instr-profile="$build/suite.profdata" \
    -ignore-filename-regex="$ignore" "$@" >"$build/coverage.json"
python3 "$src/tools/coverage-summary.py" "$src" <"$build/coverage.json" | tee "$out/summary.txt"
echo "The report: $out/index.html"
exit "$status"
