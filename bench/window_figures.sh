#!/usr/bin/env bash
# The figures of the game in a real window (an Xvfb display of its own), for one or more builds,
# taken in turn round after round so that every build sees the same machine:
#   - still screen: process CPU of the board bench's real frame loop on level 188 with the level
#     clock running (BM_StillScreenCpu, min / median / max of its windows), software and OpenGL
#     back ends, 540 x 960 and 1080 x 1920
#   - whole repaints with the OpenGL back end against a bare SDL2 replay of the same quads
#     (BM_BareReplay: with the board's kept picture, and with every tile drawn)
#   - the game itself on level 188: first frame (its log) and peak memory (VmHWM), 540 x 960 and
#     1080 x 1920
#   - level 1's first visit, while the guide's demonstration loops: CPU over 5 s
# Needs Xvfb. Usage (release builds; a build folder holds tiletrio and bench/board_bench):
#   bench/window_figures.sh [--rounds N] [--display :62] build/release [other/build ...]
set -euo pipefail

rounds=3
display=:62
builds=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --display) display=$2; shift 2 ;;
        *) builds+=("$(cd "$1" && pwd)"); shift ;;
    esac
done
[ ${#builds[@]} -gt 0 ] || { echo "usage: $0 [--rounds N] [--display :N] BUILD..." >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tt_figures_XXXXXX")
Xvfb "$display" -screen 0 1200x2000x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy
sleep 1

# "name value" lines of one benchmark's counters.
counters() { tr ' ' '\n' | grep '=' | sed 's/=/ /'; }

bench() {  # build, renderer, size, filter
    local b=$1 driver=$2 size=$3 filter=$4 out
    out=$(TILETRIO_ASSETS="$b/assets" TT_BENCH_WINDOW=1 TT_BENCH_SIZE=$size \
        SDL_RENDER_DRIVER=$driver "$b/bench/board_bench" --benchmark_filter="$filter" 2>&1 || true)
    if ! grep -q '^BM_' <<< "$out"; then
        echo "board_bench $filter ($driver $size) in $b gave no figures: $(tail -1 <<< "$out")" >&2
        return
    fi
    grep '^BM_' <<< "$out" | counters
}

# The game on level 188 for 6 s: "first_frame_ms hwm_kib".
game() {  # build, size
    local b=$1 size=$2 data
    data=$(mktemp -d "$work/game_XXXXXX")
    "$b/tiletrio" --level 188 --size "$size" --data-dir "$data" > "$data/out.log" 2>&1 &
    local pid=$!
    sleep 6
    local hwm
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    echo "$(grep -o 'First frame presented [0-9]* ms' "$data/out.log" | grep -o '[0-9]*' | head -1) $hwm"
}

# CPU percent of one core over 5 s, 3 s after the start, of level 1's first visit (its guide).
guide() {  # build
    local b=$1 data
    data=$(mktemp -d "$work/guide_XXXXXX")
    "$b/tiletrio" --level 1 --size 540x960 --data-dir "$data" > "$data/out.log" 2>&1 &
    local pid=$!
    sleep 3
    local t0 t1 hz
    hz=$(getconf CLK_TCK)
    t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 5
    t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN {printf "%.2f", 100 * (b - a) / hz / 5}'
}

results="$work/results"
: > "$results"
note() { echo "$1 $2 $3" >> "$results"; }  # build, figure, value

for round in $(seq "$rounds"); do
    echo "round $round of $rounds" >&2
    for b in "${builds[@]}"; do
        for driver in software opengl; do
            for size in 540x960 1080x1920; do
                while read -r name value; do
                    case "$name" in
                        cpu_percent_min | cpu_percent_median | cpu_percent_max)
                            note "$b" "still_${driver}_${size}_$name" "$value" ;;
                    esac
                done < <(bench "$b" "$driver" "$size" BM_StillScreenCpu)
            done
        done
        while read -r name value; do
            case "$name" in
                bare_process_cpu_ms | repaint_process_cpu_ms | repaint_every_tile_process_cpu_ms | \
                    repaint_over_bare_process_cpu_ms | repaint_every_tile_over_bare_process_cpu_ms)
                    note "$b" "opengl_540x960_$name" "$value" ;;
            esac
        done < <(bench "$b" opengl 540x960 BM_BareReplay)
        for size in 540x960 1080x1920; do
            read -r first hwm < <(game "$b" "$size")
            note "$b" "game_${size}_first_frame_ms" "$first"
            note "$b" "game_${size}_peak_MiB" "$(awk -v k="$hwm" 'BEGIN {printf "%.1f", k / 1024}')"
        done
        note "$b" "level1_guide_cpu_percent" "$(guide "$b")"
    done
done

# min / median / max of each figure, per build.
for b in "${builds[@]}"; do
    echo "== $b"
    awk -v b="$b" '$1 == b {print $2, $3}' "$results" | sort -k1,1 -k2,2g |
        awk '{v[$1] = v[$1] " " $2} END {for (k in v) print k, v[k]}' | sort |
        while read -r name values; do
            read -r -a xs <<< "$values"
            n=${#xs[@]}
            printf '%-50s min %-10s median %-10s max %s\n' "$name" "${xs[0]}" "${xs[$((n / 2))]}" "${xs[$((n - 1))]}"
        done
done
