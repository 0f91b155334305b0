#!/bin/sh
# The README's two walks, key by key as it gives them: each must reach the
# screens it names and write its results file, in code page 866.
#   sh readme_walks.sh PROGRAM WORKDIR
set -eu
prog=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail=0

# walk NAME KEYS FILE TEXT: the keys end on the title (the last snap) and
# FILE, read through iconv, holds TEXT.
walk() {
    mkdir "$1"
    printf '%s\nSnap\n' "$2" > "$1/keys"
    (cd "$1" && "$prog" --headless --keys keys --snap snaps > /dev/null)
    last=$(ls "$1"/snaps/*.txt | tail -n 1)
    grep -q 'DPLANE' "$last" || { echo "$1: the walk does not end on the title"; fail=1; }
    iconv -f CP866 -t UTF-8 "$1/$3" | grep -q "$4" || { echo "$1: $3 lacks $4"; fail=1; }
}

walk dpart "Space F1
0 Right 3 Enter
1 Enter
Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter
Right Right Right Enter
Enter
KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6
KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6 KP6
F6 Esc
Right Right Enter \"dp.txt\" Enter
Esc Esc" dp.txt 'Точки разрыва'

walk modelling "Space F2
0 Right 3 Enter
2 Right 1 Down 3 Down 3 Down 1 Enter
Right Right Enter
Right Right Right Enter
Enter N
Right Enter Space
Right Right Right Enter \"step.txt\" Enter
Esc Esc" step.txt 'Переходная характеристика'

exit $fail
