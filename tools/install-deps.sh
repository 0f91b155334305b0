#!/bin/sh
# Installs the Debian packages the build (and, with "test", the tests; with
# "fuzz", the fuzz targets; with "web", the browser build and its test; with
# "coverage" and "tidy", make coverage and make tidy; with "octave", what
# tools/measure-study.sh compares with) need, only those that are missing.
# Uses sudo when not run as root.
#   sh tools/install-deps.sh [test] [fuzz] [web] [coverage] [tidy] [octave]
set -eu

# libcairo2 writes Ctrl+E's SVG and PDF pictures; the program loads it only
# then, and declares the few functions itself, so no -dev package.
PKGS="build-essential cmake ninja-build pkg-config libfreetype-dev libpng-dev
      libsdl2-dev libncurses-dev fonts-dejavu-core console-setup-linux libcairo2"
# rsvg-convert and pdftoppm render those pictures back for the tests.
TEST_PKGS="libgtest-dev libbenchmark-dev xvfb xfonts-base xauth x11-xkb-utils xdotool tmux
           libvterm-dev clang-format python3 man-db groff-base librsvg2-bin poppler-utils"

# The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PKGS="clang libclang-rt-14-dev"
# The coverage build: clang, its profile runtime, llvm-profdata and llvm-cov.
COVERAGE_PKGS="clang libclang-rt-14-dev llvm"
TIDY_PKGS="clang-tidy"

# The browser build and its test: the compiler, a headless browser, and Node
# with npm for the test's driver. A Node.js from elsewhere that already brings
# npm is kept: Debian's npm would replace it.
WEB_PKGS="emscripten chromium"
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || WEB_PKGS="$WEB_PKGS nodejs npm"

# What tools/measure-study.sh compares the program with; nothing else needs it.
OCTAVE_PKGS="octave octave-control"

want="$PKGS"
for set in "$@"; do
  case $set in
    test) want="$want $TEST_PKGS" ;;
    fuzz) want="$want $FUZZ_PKGS" ;;
    web) want="$want $WEB_PKGS" ;;
    coverage) want="$want $COVERAGE_PKGS" ;;
    tidy) want="$want $TIDY_PKGS" ;;
    octave) want="$want $OCTAVE_PKGS" ;;
    *) echo "install-deps.sh: no set of packages called $set" >&2; exit 2 ;;
  esac
done

missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
