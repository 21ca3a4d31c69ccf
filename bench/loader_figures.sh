#!/bin/bash
# loader_figures.sh - what a game's costly or hostile files do to the engine, measured on a
# private Xvfb display: for each case, the game bench/loader_game with the case's files (made by
# bench/loader_files.py), run by each engine given, ended by SIGTERM after a while. One line per
# run: exit status, seconds from launch to tick 0, ticks, the longest tick (ms) and the tick it
# was, ticks over 100 ms, frames seen (a chain of screenshots), the longest wait for a frame
# (ms) and the wait still open at the end; the medians, past the first second, of ticks, frames
# seen and the engine's render fps a second; the peak resident memory (MB) and the time from
# SIGTERM to exit (ms); with the 1-minute load beside it. SIGTERM comes SECONDS_RUN after tick 0
# (a case may set its own run_for), or 60 s after the launch when tick 0 never comes.
# Usage, from the project's root: bench/loader_figures.sh ENGINE... [-- CASE...]
# (cases: the case_* functions below, e.g. icon font_default; default: all). Env: SECONDS_RUN
# (time before SIGTERM, default 15), OUT (directory kept with each run's files, default a temp).
set -u
here=$(cd "$(dirname "$0")" && pwd)
forge="python3 $here/loader_files.py"
engines=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do engines+=("$(realpath "$1")"); shift; done
[ "${1:-}" = "--" ] && shift
cases=("$@")
run_s=${SECONDS_RUN:-15}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for d in $(seq 57 69); do [ -e /tmp/.X$d-lock ] || break; done
Xvfb :$d -screen 0 1280x800x24 >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
sleep 1

# --- the cases: each writes its files into the game folder $1 ----------------------------
items() { printf '%s\n' "${@:2}" >"$1/items.txt"; }
mode() { echo "$2" >"$1/mode.txt"; }
case_icon() { $forge png "$1/sprites/icon.png" 2048 200 40 40; echo "icon = sprites/icon.png" >>"$1/metadata/game_metadata.txt"; }
case_font_default() { $forge font_padded "$1/font.ttf" $font 1000; }
case_font_labels() {
    for i in 1 2 3 4 5; do $forge font_padded "$1/fonts/f$i.ttf" $font 1000; done
    mode "$1" labels; items "$1" fonts/f{1..5}.ttf
}
# Inside the font cap: the same with a table of 120 MB of padding.
case_font_default_120() { $forge font_padded "$1/font.ttf" $font 120; }
case_font_labels_120() {
    for i in 1 2 3 4 5; do $forge font_padded "$1/fonts/f$i.ttf" $font 120; done
    mode "$1" labels; items "$1" fonts/f{1..5}.ttf
}
case_font_spellings() {
    mkdir -p "$1/fonts"; cp $font "$1/fonts/a.ttf"; mode "$1" labels
    for k in $(seq 1 300); do printf 'fonts%sa.ttf\n' "$(printf '/%.0s' $(seq $k))"; done >"$1/items.txt"
}
case_jpeg_sprite() { $forge jpeg_zeros "$1/sprites/z.jpg" 512; mode "$1" sprites; items "$1" sprites/z.jpg; }
case_jpeg_spritebox() { $forge jpeg_zeros "$1/sprites/z.jpg" 64; mode "$1" spritebox; items "$1" sprites/z.jpg; }
case_jpeg_load_image() { $forge jpeg_zeros "$1/sprites/z.jpg" 64; mode "$1" load_image; items "$1" sprites/z.jpg; }
case_cursor() { $forge jpeg_scans "$1/sprites/c.jpg" 8192 8192 0 33 3; mode "$1" cursor; items "$1" sprites/c.jpg; }
case_quit_queued() {
    run_for=1
    for i in $(seq 0 9); do $forge jpeg_scans "$1/sprites/p$i.jpg" 8192 8192 1 31 3; done
    mode "$1" sprites; items "$1" sprites/p{0..9}.jpg
}
case_missing_2000() { mode "$1" sprites; seq -f 'sprites/missing%g.png' 0 1999 >"$1/items.txt"; }
case_missing_1000() { mode "$1" sprites; seq -f 'sprites/missing%g.png' 0 999 >"$1/items.txt"; }
# What drawing 2,000 sprites costs when the file is there: the missing cases' control.
case_present_2000() { $forge png "$1/sprites/one.png" 8 9 9 9; mode "$1" "sprites 2000"; items "$1" sprites/one.png; }
case_long_path() {
    mode "$1" "sprites 1000"
    echo "sprites/$(head -c 102400 /dev/zero | tr '\0' a).png" >"$1/items.txt"
}
case_sounds_quit() { case_sounds "$1"; run_for=1; }
case_sounds() {
    run_for=30
    for i in $(seq 0 99); do cp "$here/../tests/data/audio/codebooks_16.ogg" "$1/sounds/c$i.ogg"; done
    mode "$1" sounds; items "$1" sounds/c{0..99}.ogg
}
case_late_missing() { mode "$1" late_missing; seq -f 'sprites/early%g.png' 0 39 >"$1/items.txt"; }
case_json() { run_for=35; $forge json_padded "$1/data/z.json" 1000; mode "$1" json; items "$1" data/z.json; }
# The end-to-end test's game: sixteen 512 x 512 tiles drawn into a target in tick 0 only (and
# its other targets); the last screenshot is read for the tiles it shows.
case_target_once() {
    local g=$here/../tests/e2e/target_once i
    cp "$g/app/main.rb" "$1/app/main.rb"; cp "$g/metadata/game_metadata.txt" "$1/metadata/"
    for i in $(seq 0 15); do
        $forge png "$1/sprites/small$i.png" 512 $((10 + i * 15)) $((200 - i * 10)) $((40 + i * 12))
        $forge png "$1/sprites/large$i.png" 1024 $((250 - i * 12)) $((30 + i * 13)) $((200 - i * 5))
    done
    $forge png "$1/sprites/big.png" 2048 30 200 90; $forge png "$1/sprites/late.png" 4096 240 200 20
    run_for=8; no_tick0=1
}
# Small tiles of the target drawn once that the last screenshot shows in their colours.
target_tiles() {
    local shot
    shot=$(ls "$1"/shot_*.png 2>/dev/null | sort -t_ -k2 -n | tail -1)
    [ -n "$shot" ] || { echo "no screenshot"; return; }
    convert "$shot" ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
parts = data.split(maxsplit=4)
w, h, pixels = int(parts[1]), int(parts[2]), parts[4]
found, missing = 0, []
for i in range(16):
    x, y = (i % 4) * 160 + 80, 720 - (360 + (i // 4) * 90 + 45)
    p = tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3])
    want = (10 + i * 15, 200 - i * 10, 40 + i * 12)
    if all(abs(a - b) <= 3 for a, b in zip(p, want)):
        found += 1
    else:
        missing.append("%d%s" % (i, p))
print("%s: %d of 16 small tiles%s" % (sys.argv[1], found, "; missing: " + " ".join(missing) if missing else ""))
' "$(basename "$shot")"
}
case_hd_nested() {
    local p="$1/sprites"; for i in $(seq 1500); do p="$p/a"; done; mkdir -p "$p"
    $forge png "$p/x.png" 4 1 2 3; echo "hd = true" >>"$1/metadata/game_metadata.txt"
}
all_cases=(icon font_default font_labels font_spellings jpeg_sprite jpeg_spritebox jpeg_load_image
    cursor target_once quit_queued missing_1000 missing_2000 long_path sounds sounds_quit late_missing
    json hd_nested)
[ ${#cases[@]} -eq 0 ] && cases=("${all_cases[@]}")

ms() { date +%s%3N; }
# One run of one engine on one case; prints its line and keeps its folder in $out.
run() { # case engine label
    local work="$out/$1-$3" t0 ts te epid tpid load
    rm -rf "$work"; mkdir -p "$work/game/sounds" "$work/game/sprites" "$work/game/shots"
    cp -r "$here/loader_game/." "$work/game/"
    cp "$2" "$work/tessaroven"
    run_for=$run_s no_tick0=0
    "case_$1" "$work/game"
    load=$(cut -d' ' -f1 /proc/loadavg)
    t0=$(ms)
    (cd "$work" && DISPLAY=:$d SDL_AUDIODRIVER=dummy exec /usr/bin/time -v -o time.txt \
        ./tessaroven game >out.txt 2>&1) &
    tpid=$!
    for _ in $(seq 50); do epid=$(pgrep -P $tpid); [ -n "$epid" ] && break; sleep 0.1; done
    ts=0 t1=0
    while kill -0 $tpid 2>/dev/null; do
        [ $t1 = 0 ] && [ -e "$work/game/start.txt" ] && t1=$(ms)
        if [ $ts = 0 ] && { { [ $t1 != 0 ] && [ $(( $(ms) - t1 )) -ge $((run_for * 1000)) ]; } ||
            [ $(( $(ms) - t0 )) -ge $(( no_tick0 ? run_for * 1000 : 60000 )) ]; }; then
            ts=$(ms); kill -TERM "$epid" 2>/dev/null
        fi
        if [ $ts != 0 ] && [ $(( $(ms) - ts )) -ge 60000 ]; then kill -KILL "$epid" 2>/dev/null; fi
        sleep 0.02
    done
    te=$(ms)
    local status rss start ticks quit
    status=$(grep -E "Exit status|terminated by signal" "$work/time.txt" | sed 's/.*: //' | tr '\n' ' ')
    rss=$(awk '/Maximum resident/ { printf "%d", $NF / 1024 }' "$work/time.txt")
    start=$(awk -v t0="$t0" '{ printf "%.1f", $1 - t0 / 1000 }' "$work/game/start.txt" 2>/dev/null || echo -)
    ticks=$(cat "$work/game/ticks.txt" 2>/dev/null || echo "no tick")
    local rates=- med='NR > 1 { print $C }'
    if [ -s "$work/game/seconds.txt" ]; then # medians of ticks and frames a second, past the first
        rates="$(awk "${med/C/2}" "$work/game/seconds.txt" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] + 0 }') ticks/s,"
        rates="$rates $(awk "${med/C/3}" "$work/game/seconds.txt" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] + 0 }') frames seen/s,"
        rates="$rates render fps $(awk "${med/C/4}" "$work/game/seconds.txt" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] + 0 }')"
    fi
    quit=$([ $ts != 0 ] && echo "$((te - ts)) ms" || echo "none: exited by itself at $(( (te - t0) / 1000 )) s")
    printf '%-16s %-8s status %-4s start %5s s  ticks [%s] (median %s)  rss %5s MB  quit %s  load %s\n' \
        "$1" "$3" "$status" "$start" "$ticks" "${rates:--}" "$rss" "$quit" "$load"
    [ "$1" = target_once ] && echo "    $(target_tiles "$work/game")"
    return 0
}
for c in "${cases[@]}"; do
    for e in "${engines[@]}"; do run "$c" "$e" "$(basename "$(dirname "$e")")"; done
done
echo "runs kept in $out"
