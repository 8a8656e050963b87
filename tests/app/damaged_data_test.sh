#!/bin/sh
# The game binary on a damaged copy of its data tables (Data.txt): the run ends with exit code
# 2 and a line on stderr that names the file and what is wrong in it, and the save is left as
# it was. (Which damage says what is the client modules' test; this is the way out.)
#   damaged_data_test.sh BINARY ASSETS missing|truncated
set -u
bin=$1
assets=$2
case_name=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tt_damaged_data.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $case_name: $*"
    exit 1
}
[ -s "$assets/Data.txt" ] || fail "no Data.txt in $assets"

# The assets as links to the real ones, all but Data.txt.
mkdir -p "$work/assets" "$work/data"
for e in "$assets"/*; do
    [ "$(basename "$e")" = Data.txt ] || ln -s "$e" "$work/assets/"
done
case $case_name in
missing) expected="the file is missing" ;;
truncated)
    size=$(wc -c <"$assets/Data.txt")
    head -c $((size / 2)) "$assets/Data.txt" >"$work/assets/Data.txt"
    expected="it does not load: JSON parse error at line 1, column"
    ;;
*) fail "unknown case" ;;
esac
save='{"ModLevel":{"UnlockMaxLevel":7}}'
printf '%s' "$save" >"$work/data/SaveData"

"$bin" --headless --assets "$work/assets" --data-dir "$work/data" --quit-after-start \
    >"$work/out" 2>"$work/err"
code=$?
line="tiletrio: the game's data is damaged: $work/assets/Data.txt: $expected"
[ "$code" -eq 2 ] || fail "exit code $code, expected 2: $(cat "$work/err")"
grep -qF "$line" "$work/err" || fail "stderr does not say \"$line\": $(cat "$work/err")"
[ "$(cat "$work/data/SaveData")" = "$save" ] || fail "the save changed: $(cat "$work/data/SaveData")"
echo "PASS: $case_name: $(head -n 1 "$work/err")"
