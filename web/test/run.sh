#!/bin/sh
# The browser test: builds the page into WORK/site, installs the test's npm
# packages into WORK/npm, and runs walk.mjs against Debian's Chromium.
#   sh web/test/run.sh NATIVE-DPLANE WORK
# Exit 77 (a skip) unless DPLANE_WEB_TEST=1 ("make web-test" sets it) and the
# tools are there.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
prog=$1
work=$2

skip() {
  echo "web test skipped: $*"
  exit 77
}
[ "${DPLANE_WEB_TEST:-}" = 1 ] || skip "it runs in make web-test (DPLANE_WEB_TEST=1)"
command -v emcmake >/dev/null 2>&1 || skip "emscripten is not installed (sh tools/install-deps.sh web)"
browser=${DPLANE_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$browser" ] || skip "chromium is not installed (sh tools/install-deps.sh web)"
command -v npm >/dev/null 2>&1 || skip "npm is not installed (sh tools/install-deps.sh web)"

mkdir -p "$work"
sh "$top/web/build.sh" "$work/site"

npm=$work/npm
mkdir -p "$npm"
if ! cmp -s "$top/web/package-lock.json" "$npm/package-lock.json" || [ ! -d "$npm/node_modules" ]; then
  cp "$top/web/package.json" "$top/web/package-lock.json" "$npm/"
  (cd "$npm" && npm ci --no-audit --no-fund --loglevel=error)
fi

DPLANE_NPM=$npm node "$here/walk.mjs" --program "$prog" --site "$work/site" \
  --keys "$here/walk.keys" --work "$work/run" --browser "$browser"
