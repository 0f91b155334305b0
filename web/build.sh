#!/bin/sh
# Builds the program for the browser into OUT (default build-web/): FreeType,
# zlib and libpng from Debian's sources, then the program with Emscripten.
# Nothing is fetched but Debian's source packages, once, into OUT/src.
#   sh web/build.sh [OUT]
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-web}
case $out in /*) ;; *) out=$PWD/$out ;; esac
jobs=${JOBS:-3}

if ! command -v emcmake >/dev/null 2>&1; then
  echo "web: emscripten is not installed (sh tools/install-deps.sh web)" >&2
  exit 2
fi
# Emscripten's JS tools load Debian's acorn, which a Node.js from elsewhere
# does not look for.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

mkdir -p "$out"
src=$out/src
prefix=$out/prefix

# --- Debian's sources, through a private apt state with deb-src entries ---
fetch_sources() {
  apt=$out/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/archives/partial" "$src"
  : > "$apt/sources.list"
  # The main archive's entries only: the security archive keeps no source
  # of packages it has not updated.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ && !/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      "$f" > "$apt/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n '/security/d; s/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >> "$apt/sources.list"
  fi
  set -- -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d" \
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt" -o "Dir::State::status=/var/lib/dpkg/status" \
         -o "APT::Sandbox::User=root" -q
  apt-get "$@" update
  (cd "$src" && apt-get "$@" source freetype zlib libpng1.6)
}

srcdir() {  # the unpacked source folder of a package: srcdir NAME
  for d in "$src/$1"-*/; do [ -d "$d" ] && { echo "${d%/}"; return; }; done
  return 1
}

if ! srcdir freetype >/dev/null || ! srcdir zlib >/dev/null || ! srcdir libpng1.6 >/dev/null; then
  fetch_sources
fi

# --- the libraries, each into the private prefix ---
lib() {  # lib NAME STAMP CMAKE-OPTIONS...
  name=$1; stamp=$prefix/.$2; shift 2
  [ -f "$stamp" ] && return 0
  dir=$(srcdir "$name")
  emcmake cmake -S "$dir" -B "$out/libs/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" > "$out/libs-$name.log" 2>&1 ||
    { cat "$out/libs-$name.log" >&2; exit 1; }
  cmake --build "$out/libs/$name" -j "$jobs" >> "$out/libs-$name.log" 2>&1 &&
    cmake --install "$out/libs/$name" >> "$out/libs-$name.log" 2>&1 ||
    { tail -40 "$out/libs-$name.log" >&2; exit 1; }
  touch "$stamp"
}
mkdir -p "$prefix"
# zlib's own CMake file wants the Windows resources that Debian's source
# leaves out; its sources are few and plain.
if [ ! -f "$prefix/.zlib" ]; then
  dir=$(srcdir zlib)
  [ -f "$dir/zconf.h" ] || mv "$dir/zconf.h.included" "$dir/zconf.h"
  mkdir -p "$out/libs/zlib" "$prefix/include" "$prefix/lib"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$dir/$c.c" -o "$out/libs/zlib/$c.o"
  done
  rm -f "$prefix/lib/libz.a"
  emar rcs "$prefix/lib/libz.a" "$out/libs/zlib"/*.o
  cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
  touch "$prefix/.zlib"
fi
lib libpng1.6 png -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
lib freetype freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON

# --- the program ---
emcmake cmake -S "$top" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" -DCMAKE_CXX_FLAGS=-fexceptions \
  -DDPLANE_TESTS=OFF -DDPLANE_BENCH=OFF -DDPLANE_WEB_OUT="$out" > "$out/cmake.log" 2>&1 ||
  { cat "$out/cmake.log" >&2; exit 1; }
cmake --build "$out/cmake" --target dplane -j "$jobs"
echo "web: $out/dplane.html"
