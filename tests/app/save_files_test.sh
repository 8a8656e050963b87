#!/bin/sh
# The game binary on prepared data folders: after it has run, both save files must be what they
# were, byte for byte, wherever the game may not trust or own them.
#   save_files_test.sh BINARY CASE
set -u
bin=$1
case_name=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tt_save_files.XXXXXX")
trap 'rm -rf "$work"' EXIT
d=$work/data
mkdir -p "$d"
printf '{"ModLevel":{"UnlockMaxLevel":57}}' >"$d/SaveData"
printf '{"ModLevel":{"UnlockMaxLevel":50}}' >"$d/SaveData.bak"
cp "$d/SaveData" "$work/SaveData.before"
cp "$d/SaveData.bak" "$work/SaveData.bak.before"

fail() {
    echo "FAIL: $case_name: $*"
    exit 1
}
same_files() {
    cmp -s "$d/SaveData" "$work/SaveData.before" || fail "SaveData changed"
    cmp -s "$d/SaveData.bak" "$work/SaveData.bak.before" || fail "SaveData.bak changed"
}
run() {
    "$@" "$bin" --headless --data-dir "$d" --quit-after-start >"$work/out" 2>&1
}
# As root, the cases run the game as nobody (uid 65534), who may not be able to enter the
# checkout (a private home, a 700 build folder): the binary and its assets are copied into the
# work folder first, and the run skips, saying why, when nobody can't reach even that.
as_nobody() {
    command -v setpriv >/dev/null || {
        echo "SKIP: setpriv is needed to drop root"
        exit 77
    }
    mkdir -p "$work/game"
    cp "$bin" "$work/game/tiletrio" && cp -r "${TILETRIO_ASSETS:?}" "$work/game/assets" ||
        fail "could not copy the game into $work"
    chmod -R a+rX "$work/game"
    chmod 755 "$work"
    bin=$work/game/tiletrio
    export TILETRIO_ASSETS="$work/game/assets"
    if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$bin"; then
        echo "SKIP: user nobody can't reach $work (a folder above it is private; set TMPDIR)"
        exit 77
    fi
}

case $case_name in
held-lock)
    # Another copy holds the folder's lock: this one says so and leaves.
    printf 'first copy log\n' >"$d/log.txt"
    run flock "$d/lock"
    code=$?
    [ "$code" -eq 3 ] || fail "exit code $code, expected 3"
    grep -q "already running" "$work/out" || fail "no message: $(cat "$work/out")"
    grep -q "first copy log" "$d/log.txt" || fail "the running copy's log was rotated"
    same_files
    ;;
unreadable-save)
    # SaveData belongs to someone else (mode 600): not a first launch.
    chmod 600 "$d/SaveData"
    if [ "$(id -u)" -eq 0 ]; then
        as_nobody
        chown 65534:65534 "$d"
        run setpriv --reuid=65534 --regid=65534 --clear-groups
    else
        chmod 000 "$d/SaveData"
        run env
    fi
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code: $(cat "$work/out")"
    grep -q "$d/SaveData can't be read (Permission denied)" "$d/log.txt" ||
        fail "no error naming the file: $(cat "$d/log.txt")"
    chmod 644 "$d/SaveData"
    same_files
    ;;
read-only-folder)
    # The folder can't be written (another owner, or mounted read-only): the game still starts,
    # says the save failed, and leaves the files as they were.
    if [ "$(id -u)" -eq 0 ]; then
        as_nobody
        chmod 755 "$d"
        run setpriv --reuid=65534 --regid=65534 --clear-groups
    else
        chmod 555 "$d"
        run env
    fi
    code=$?
    chmod 755 "$d"
    [ "$code" -eq 0 ] || fail "exit code $code: $(cat "$work/out")"
    grep -q "初始化完成" "$work/out" || fail "start-up did not finish: $(cat "$work/out")"
    grep -q "SaveData not written: .*Permission denied" "$work/out" ||
        fail "the failed save is not reported: $(cat "$work/out")"
    same_files
    ;;
stale-temporary)
    # A save killed half-way left its temporary; the next start clears it and plays on.
    sh -c 'exit 0' &
    dead=$!
    wait "$dead"
    printf '{"ModLe' >"$d/SaveData.tmp$dead"
    run env || fail "exit code $?: $(cat "$work/out")"
    [ ! -e "$d/SaveData.tmp$dead" ] || fail "SaveData.tmp$dead is still there"
    grep -q '"UnlockMaxLevel":57' "$d/SaveData" || fail "progress lost: $(cat "$d/SaveData")"
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS: $case_name"
