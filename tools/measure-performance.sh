#!/bin/sh
# Measures the program as a user meets it, in a terminal (a pseudo-terminal
# harness) and in a window (a private Xvfb, keys through xdotool), and
# prints a Markdown table: figure, measured, target. Each figure is a median
# of several tries; a row that cannot be measured says why. Takes a few
# minutes; not a test. Progress goes to standard error.
#
#   sh tools/measure-performance.sh           [--quick: fewer tries]
#   BUILD=build-x sh tools/measure-performance.sh
set -u
cd "$(dirname "$0")/.." || exit 0
BUILD="${BUILD:-build}"

sh tools/install-deps.sh test >&2 || echo "measure: some packages could not be installed" >&2

# The program as `make run` builds it, unless a build folder is there.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DDPLANE_TESTS=OFF -DDPLANE_BENCH=OFF >&2
fi
cmake --build "$BUILD" --target dplane dplane_help >&2 || echo "measure: the program did not build" >&2
# The bare SDL window to compare the window's start-up with.
{ cmake -S tools/perf -B "$BUILD/perf-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$BUILD/perf-tools"; } >&2 || echo "measure: tools/perf did not build" >&2

# Debian's own Python, not whatever a version manager puts first on PATH.
PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3 || true)
if [ -z "$PY" ] || ! "$PY" tools/perf/measure.py --program "$BUILD/app/dplane" \
      --bare-window "$BUILD/perf-tools/bare_window" "$@"; then
  echo "| figure | measured | target |"
  echo "|---|---|---|"
  echo "| every figure | not measured: the harness (python3, tools/perf/measure.py) did not run | |"
fi
exit 0
