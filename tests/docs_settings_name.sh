#!/bin/sh
# The README and the man page name the settings file as the program writes it:
# a save in an empty folder makes a new one, a save beside a dplane.dat keeps
# that spelling.
#   sh docs_settings_name.sh PROGRAM SOURCEDIR WORKDIR
set -eu
prog=$1
src=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
fail=0

# save DIR: the settings' save (item 4 of F3 on the title), then the end.
save() {
    printf 'Space F3\nRight Right Right Enter\nEsc Esc\n' > "$work/keys"
    (cd "$1" && "$prog" --headless --keys "$work/keys" > /dev/null)
}

mkdir "$work/new"
save "$work/new"
new=$(ls "$work/new")
[ "$new" = DPLANE.DAT ] || { echo "a new settings file is written as '$new'"; fail=1; }

mkdir "$work/old"
echo ' 1' > "$work/old/dplane.dat"
save "$work/old"
old=$(ls "$work/old")
[ "$old" = dplane.dat ] || { echo "beside dplane.dat the save leaves '$old'"; fail=1; }
grep -q '^  *[0-9]' "$work/old/dplane.dat" || { echo "dplane.dat was not saved"; fail=1; }

for doc in README.md doc/dplane.1; do
    grep -q "$new" "$src/$doc" || { echo "$doc does not name $new"; fail=1; }
    grep -q 'without regard to case' "$src/$doc" || { echo "$doc lacks the rule on case"; fail=1; }
    # The page names the file first as it is written when new.
    first=$(grep -o -i 'dplane\.dat' "$src/$doc" | head -n 1)
    [ "$first" = "$new" ] || { echo "$doc names the settings file $first first"; fail=1; }
done

exit $fail
