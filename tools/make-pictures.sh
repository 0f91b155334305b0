#!/bin/sh
# Makes the README's pictures in doc/pictures/ with the program's own headless
# snaps: one key script a picture, each run in a fresh folder so that no
# settings file of the user's changes the colours.
#   sh tools/make-pictures.sh [PROGRAM]     (default build/app/dplane)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$top/build/app/dplane}
case $prog in /*) ;; *) prog=$PWD/$prog ;; esac
out=$top/doc/pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$out"

# The D-partition example of the tests: orders 0 and 3, its coefficients,
# the input-data menu, "D-разбиение", "График".
to_plot="Space F1
0 Right 3 Enter 1 Enter Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter
Right Right Right Enter
Enter"
# From the plot's first cursor 40 steps of five pixels right, into the
# stable region, and F6 fills it.
right40=$(i=0; while [ $i -lt 40 ]; do printf 'KP6 '; i=$((i + 1)); done)

# snap NAME SCRIPT: runs SCRIPT, whose one Snap becomes doc/pictures/NAME.png
snap() {
    d=$work/$1
    mkdir -p "$d"
    printf '%s\nAlt+X\n' "$2" > "$d/keys"
    (cd "$d" && "$prog" --headless --keys keys --snap snaps > /dev/null)
    cp "$d/snaps/001.png" "$out/$1.png"
    # A Ctrl+E in the script leaves the screen's vector picture too.
    if [ -f "$d/dplane-001.svg" ]; then cp "$d/dplane-001.svg" "$out/$1.svg"; fi
}

snap title "Snap"
snap menu "Space F1
0 Right 3 Enter 1 Enter Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter
Snap"
snap region "$to_plot
$right40 F6 Snap Ctrl+E"
# The modelling walk of the README: 2/(s^3+3s^2+3s+1), "Замкнуть",
# "Перех.х-ка", "График h(t)".
snap step "Space F2
0 Right 3 Enter 2 Right 1 Down 3 Down 3 Down 1 Enter
Right Right Enter
Right Right Right Enter
Right Enter Snap"
echo "pictures written to $out"
