#!/usr/bin/env bash
# Makes the game's sound effects and music with sox. The results are committed under
# assets/res/Audio; run this again only to change them.
#   assets/audio/make_sounds.sh [OUTDIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../res/Audio}"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rate=44100
# -R: repeatable noise and dither, so a rerun gives the same files.
sx() { sox -R "$@"; }

# Frequency of a MIDI note number.
hz() { awk -v n="$1" 'BEGIN { printf "%.3f", 440 * 2 ^ ((n - 69) / 12) }'; }

# Several voices rendered side by side as channels (so each can get its own delay), then mixed to one.
voices() {  # voices FILE CHANNELS SYNTH-AND-EFFECT-ARGS...
    local f="$1" c="$2"
    shift 2
    sx -n -r $rate -c "$c" "$f.multi.wav" "$@"
    sx "$f.multi.wav" "$f" remix -
}

# Peak-normalises to -3 dBFS, 16-bit mono.
finish_sfx() { sx "$1" -b 16 -c 1 "$2" gain -n -3; }

# ---- click: a soft wooden tick ----------------------------------------------------------------
sx -n -r $rate -c 1 "$tmp/click_tone.wav" synth 0.06 sine 1500-700 fade q 0.002 0.06 0.055
sx -n -r $rate -c 1 "$tmp/click_noise.wav" synth 0.02 pinknoise fade q 0.001 0.02 0.018 gain -14
sx -m "$tmp/click_tone.wav" "$tmp/click_noise.wav" "$tmp/click.wav" lowpass 5000
finish_sfx "$tmp/click.wav" "$out/click.wav"

# ---- block_fly: a light whoosh with a small pop -------------------------------------------------
sx -n -r $rate -c 1 "$tmp/whoosh.wav" synth 0.22 pinknoise band 2500 1800 fade q 0.08 0.22 0.12 gain -6
sx -n -r $rate -c 1 "$tmp/pop.wav" synth 0.08 sine 500-1100 fade q 0.003 0.08 0.06
sx -m "$tmp/whoosh.wav" "$tmp/pop.wav" "$tmp/fly.wav"
finish_sfx "$tmp/fly.wav" "$out/block_fly.wav"

# ---- block_destroy: a rising sparkle chord (C major add 9) -------------------------------------
notes=(84 88 91 96 98)
args=()
for n in "${notes[@]}"; do args+=(pluck "$(hz "$n")"); done
voices "$tmp/chord.wav" ${#notes[@]} synth 0.9 "${args[@]}" delay 0 0.04 0.08 0.12 0.16 \
    fade q 0.005 0.9 0.5
sx -n -r $rate -c 1 "$tmp/shimmer.wav" synth 0.9 sine "$(hz 108)" tremolo 18 80 fade q 0.05 0.9 0.6 gain -16
sx -V1 -m "$tmp/chord.wav" "$tmp/shimmer.wav" "$tmp/destroy.wav" reverb 25 50 60 trim 0 0.85 fade q 0 0.85 0.2
finish_sfx "$tmp/destroy.wav" "$out/block_destroy.wav"

# ---- game_win: a short happy fanfare: G C E G, then a held C chord -----------------------------
note() {  # note FILE MIDI LENGTH START
    voices "$1" 2 synth "$3" square "$(hz "$2")" sine "$(hz "$2")" \
        lowpass 3000 fade q 0.005 "$3" "$(awk -v l="$3" 'BEGIN { print l * 0.6 }')" pad "$4"
}
note "$tmp/w1.wav" 67 0.14 0.00
note "$tmp/w2.wav" 72 0.14 0.12
note "$tmp/w3.wav" 76 0.14 0.24
note "$tmp/w4.wav" 79 0.16 0.36
note "$tmp/w5.wav" 72 0.47 0.52
note "$tmp/w6.wav" 76 0.47 0.52
note "$tmp/w7.wav" 79 0.47 0.52
note "$tmp/w8.wav" 84 0.47 0.52
sx -V1 -m "$tmp"/w[1-8].wav "$tmp/win.wav" reverb 20 50 50 trim 0 0.98 fade q 0 0.98 0.15
finish_sfx "$tmp/win.wav" "$out/game_win.wav"

# ---- get_coin: the two-note coin chime ------------------------------------------------------------
sx -n -r $rate -c 1 "$tmp/c1.wav" synth 0.09 square "$(hz 83)" lowpass 4000 fade q 0.002 0.09 0.02
sx -n -r $rate -c 1 "$tmp/c2.wav" synth 0.3 square "$(hz 88)" lowpass 4000 fade q 0.002 0.3 0.28
sx "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/coin.wav"
finish_sfx "$tmp/coin.wav" "$out/get_coin.wav"

# ---- star_1 .. star_3: a bell for each star landing on the result, one step higher each -----------
stars=(88 91 96)
for i in 1 2 3; do
    n=${stars[$((i - 1))]}
    voices "$tmp/bell$i.wav" 3 synth 0.7 pluck "$(hz "$n")" sine "$(hz $((n + 12)))" sine "$(hz $((n + 19)))" \
        fade q 0.002 0.7 0.6 remix 1v1 2v0.35 3v0.18
    sx -n -r $rate -c 1 "$tmp/spark$i.wav" synth 0.25 pinknoise band "$(hz $((n + 24)))" 1200 \
        fade q 0.002 0.25 0.22 gain -22
    sx -V1 -m "$tmp/bell$i.wav" "$tmp/spark$i.wav" "$tmp/star$i.wav" reverb 20 50 50 trim 0 0.7 fade q 0 0.7 0.3
    finish_sfx "$tmp/star$i.wav" "$out/star_$i.wav"
done

# ---- music_1: a calm pentatonic arpeggio over a soft pad, looping seamlessly --------------------
# 84 BPM, eighth notes; 16 bars of C - Am - F - G. Tails that run past the end are folded onto
# the start, so the last bar flows into the first when the track loops.
bpm=84
eighth=$(awk -v b=$bpm 'BEGIN { printf "%.6f", 30 / b }')
bar=$(awk -v e="$eighth" 'BEGIN { printf "%.6f", e * 8 }')
bars=16
total=$(awk -v b="$bar" -v n=$bars 'BEGIN { printf "%.6f", b * n }')
# Chord tones for the arpeggio (pentatonic C D E G A only) and the pad, per chord.
arp_c=(60 64 67 72 74 72 67 64)
arp_am=(57 64 69 72 76 72 69 64)
arp_f=(57 62 65 69 72 69 65 62)
arp_g=(55 62 67 71 74 71 67 62)
pad_c=(48 55 64)
pad_am=(45 52 60)
pad_f=(41 53 57)
pad_g=(43 50 59)
order=(c am f g c am f g c am f g c am f g)
delays=()
for k in 0 1 2 3 4 5 6 7; do delays+=("$(awk -v e="$eighth" -v k=$k 'BEGIN { printf "%.6f", e * k }')"); done
mix_inputs=()
for ((i = 0; i < bars; ++i)); do
    name=${order[$i]}
    declare -n arp="arp_$name"
    declare -n pad="pad_$name"
    start=$(awk -v b="$bar" -v i=$i 'BEGIN { printf "%.6f", b * i }')
    # Every fourth bar lifts the top of the arpeggio an octave for a little movement.
    args=()
    for ((k = 0; k < 8; ++k)); do
        n=${arp[$k]}
        if ((i % 4 == 3 && (k == 3 || k == 4))); then n=$((n + 12)); fi
        args+=(pluck "$(hz "$n")")
    done
    voices "$tmp/arp$i.wav" 8 synth "$(awk -v e="$eighth" 'BEGIN { print e * 4 }')" "${args[@]}" \
        delay "${delays[@]}" lowpass 2600 gain -18 pad "$start"
    pargs=()
    for n in "${pad[@]}"; do pargs+=(sine "$(hz "$n")"); done
    padlen=$(awk -v b="$bar" 'BEGIN { print b + 1.2 }')
    voices "$tmp/pad$i.wav" 3 synth "$padlen" "${pargs[@]}" \
        tremolo 0.3 20 fade q 1.0 "$padlen" 1.6 gain -24 pad "$start"
    mix_inputs+=(-v 1 "$tmp/arp$i.wav" -v 1 "$tmp/pad$i.wav")
    unset -n arp pad
done
sx -m "${mix_inputs[@]}" "$tmp/music_long.wav" reverb 40 50 80
sx "$tmp/music_long.wav" "$tmp/body.wav" trim 0 "$total"
sx "$tmp/music_long.wav" "$tmp/tail.wav" trim "$total"
sx -m -v 1 "$tmp/body.wav" -v 1 "$tmp/tail.wav" "$tmp/music_loop.wav"
# Level: about -14 dBFS RMS, measured, then applied in one gain step that never pushes a peak
# above -1 dBFS.
stats=$(sox "$tmp/music_loop.wav" -n stats 2>&1)
rms=$(awk '/RMS lev dB/ { print $4 }' <<<"$stats")
peak=$(awk '/Pk lev dB/ { print $4 }' <<<"$stats")
gain=$(awk -v r="$rms" -v p="$peak" 'BEGIN { g = -14 - r; if (p + g > -1) g = -1 - p; printf "%.2f", g }')
sx "$tmp/music_loop.wav" -c 1 -r 32000 -C 2 "$out/music_1.ogg" gain "$gain"

for f in click block_fly block_destroy game_win get_coin star_1 star_2 star_3; do
    printf '%-14s %ss  peak %s dB\n' "$f" "$(soxi -D "$out/$f.wav")" \
        "$(sox "$out/$f.wav" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }')"
done
printf '%-14s %ss  rms %s dB  %s bytes\n' music_1 "$(soxi -D "$out/music_1.ogg")" \
    "$(sox "$out/music_1.ogg" -n stats 2>&1 | awk '/RMS lev dB/ { print $4 }')" "$(stat -c %s "$out/music_1.ogg")"
