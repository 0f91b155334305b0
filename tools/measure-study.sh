#!/bin/sh
# Times the whole order-10 modelling study headless (tools/perf/study10.keys,
# from the start of the process to every study saved) against a start that
# leaves on Esc at once, and against the same study in GNU Octave with its
# control package (tools/perf/study10.m) when that is installed
# (sh tools/install-deps.sh octave); prints a Markdown table with the ratio.
# Not a test; takes under a minute.
#
#   sh tools/measure-study.sh [--quick] [--dir FOLDER-ON-A-DISK]
#   BUILD=build-x sh tools/measure-study.sh
set -u
cd "$(dirname "$0")/.." || exit 0
BUILD="${BUILD:-build}"

sh tools/install-deps.sh >&2 || echo "measure: some packages could not be installed" >&2
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DDPLANE_TESTS=OFF -DDPLANE_BENCH=OFF >&2
fi
cmake --build "$BUILD" --target dplane >&2 || echo "measure: the program did not build" >&2

PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3 || true)
if [ -z "$PY" ] || ! "$PY" tools/perf/study.py --program "$BUILD/app/dplane" "$@"; then
  echo "| figure | measured | target |"
  echo "|---|---|---|"
  echo "| the study | not measured: the harness (python3, tools/perf/study.py) did not run | |"
fi
exit 0
