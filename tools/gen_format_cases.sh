#!/bin/sh
# Regenerates the reference tables of tests/format_test.cpp with gfortran.
# Needs gfortran (apt-get install gfortran); the tests themselves do not.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gfortran -O0 -J "$tmp" -o "$tmp/gen" "$root/tools/gen_format_cases.f90"
(cd "$tmp" && ./gen w.tsv r.tsv)
# A field read twice (many texts of asterisks) is kept once.
cp "$tmp/w.tsv" "$root/tests/data/format_write.tsv"
awk '!seen[$0]++' "$tmp/r.tsv" >"$root/tests/data/format_read.tsv"
gfortran --version | head -1
wc -l "$root/tests/data/format_write.tsv" "$root/tests/data/format_read.tsv"
