#!/usr/bin/env bash
# How long the game takes from its start to a main menu that takes input, as the game logs it
# ("[Launcher] the main menu takes input N ms after start": counted from the start of main to
# the frame after the first one that showed the menu). Runs the game RUNS times windowless and,
# when DISPLAY is set (a desktop, or Xvfb), RUNS times in a window, each after one start that is
# not counted, on a data folder of a returning player; prints min, median and max in ms.
#
#   tools/startup_time.sh [--runs N] [--build DIR]
#   Xvfb :81 -screen 0 1080x1920x24 & DISPLAY=:81 tools/startup_time.sh
set -euo pipefail

runs=15
build=build/dev
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--build DIR]" >&2; exit 2 ;;
    esac
done
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$root/$build/tiletrio
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'expect MainBoard/BtnPlay\nwait 0.3\nquit\n' >"$work/menu.txt"

# One start; prints the figure it logged.
start() {
    "$game" "$@" --data-dir "$work/data" --drive "$work/menu.txt" 2>&1 |
        sed -n 's/.*the main menu takes input \([0-9]*\) ms after start.*/\1/p'
}

# RUNS starts after one that is not counted: "min median max" in ms.
measure() {
    start "$@" >/dev/null
    local figures=()
    for _ in $(seq "$runs"); do figures+=("$(start "$@")"); done
    printf '%s\n' "${figures[@]}" | sort -n | awk '
        { v[NR] = $1 }
        END {
            if (NR == 0 || v[1] == "") { print "no figure logged"; exit 1 }
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "min %d  median %g  max %d ms (%d runs)\n", v[1], m, v[NR], NR
        }'
}

echo "windowless: $(measure --headless)"
if [ -n "${DISPLAY:-}" ]; then
    echo "window on $DISPLAY: $(SDL_VIDEODRIVER=x11 measure)"
else
    echo "window: skipped (no DISPLAY)"
fi
