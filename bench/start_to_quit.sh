#!/bin/bash
# start_to_quit.sh - the whole process, start to exit, of a game that draws a label and quits
# at tick 1 (bench/quit_game), side by side with LÖVE on the same game (bench/quit_love), runs
# interleaved under one private Xvfb display. Prints each program's median, min and max wall
# time and the ratio of medians (engine / LÖVE).
# Usage, from the project's root: bench/start_to_quit.sh [ENGINE] [RUNS]   (defaults:
# build/tessaroven, 9). Env: SDL_AUDIODRIVER (e.g. dummy, or disk for a device that plays in
# real time) reaches both programs.
set -u
here=$(cd "$(dirname "$0")" && pwd)
engine=$(realpath "${1:-build/tessaroven}")
runs=${2:-9}
for t in love Xvfb; do command -v $t >/dev/null || { echo "needs $t: apt-get install love xvfb"; exit 2; }; done
[ -x "$engine" ] || { echo "no engine at $engine: build it first"; exit 2; }
work=$(mktemp -d); trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
for d in $(seq 70 99); do [ -e /tmp/.X$d-lock ] || break; done
Xvfb :$d -screen 0 1280x800x24 >/dev/null 2>&1 & xpid=$!; sleep 1
cp -r "$here/quit_game" "$work/game"
export SDL_DISKAUDIOFILE="$work/disk.raw"
ms() { date +%s%N; }
for i in $(seq "$runs"); do
  t0=$(ms); (cd "$work" && DISPLAY=:$d timeout 30 "$engine" game >/dev/null 2>&1); t1=$(ms)
  echo "engine $(( (t1 - t0) / 1000000 ))" >>"$work/times"
  t0=$(ms); DISPLAY=:$d timeout 30 love "$here/quit_love" >/dev/null 2>&1; t1=$(ms)
  echo "love $(( (t1 - t0) / 1000000 ))" >>"$work/times"
done
stats() { grep "^$1 " "$work/times" | cut -d' ' -f2 | sort -n |
  awk '{ v[NR] = $1 } END { printf "%d %d %d", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
read -r em emin emax < <(stats engine)
read -r lm lmin lmax < <(stats love)
printf "%-8s median %5d ms  (min %d, max %d, %d runs)\n" engine "$em" "$emin" "$emax" "$runs"
printf "%-8s median %5d ms  (min %d, max %d, %d runs)\n" love "$lm" "$lmin" "$lmax" "$runs"
awk -v a="$em" -v b="$lm" 'BEGIN { if (b > 0) printf "ratio engine/love %.2f\n", a / b }'
