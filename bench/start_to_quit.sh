#!/bin/bash
# start_to_quit.sh - the whole process, start to exit, of a game that draws a label and quits
# at tick 1 (bench/quit_game), side by side with LÖVE on the same game (bench/quit_love), runs
# interleaved under one private Xvfb display. Prints each program's median, min and max wall
# time and the ratio of medians (engine / LÖVE); then the same for the shutdown alone, from the
# game's quit request (the time it notes) to the process's exit.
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
# One run: the whole time and the time from the noted quit request to the exit, in ms.
run() { # name command...
  local name=$1 t0 t1 q; shift
  rm -f "$work/quit_at.txt"
  t0=$(ms); (cd "$work" && DISPLAY=:$d timeout 30 "$@" >/dev/null 2>&1); t1=$(ms)
  q=$(cat "$work/quit_at.txt" 2>/dev/null || echo 0)
  echo "$name $(( (t1 - t0) / 1000000 )) $(awk -v q="$q" -v t="$t1" 'BEGIN { printf "%d", (q > 0 ? t / 1e6 - q * 1e3 : -1) }')" >>"$work/times"
}
for i in $(seq "$runs"); do
  run engine "$engine" game
  run love love "$here/quit_love"
done
stats() { # name column
  grep "^$1 " "$work/times" | cut -d' ' -f"$2" | sort -n |
  awk '{ v[NR] = $1 } END { printf "%d %d %d", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
for what in "start to quit:2" "quit request to exit:3"; do
  col=${what##*:}
  echo "${what%:*}"
  read -r em emin emax < <(stats engine "$col")
  read -r lm lmin lmax < <(stats love "$col")
  printf "  %-8s median %5d ms  (min %d, max %d, %d runs)\n" engine "$em" "$emin" "$emax" "$runs"
  printf "  %-8s median %5d ms  (min %d, max %d, %d runs)\n" love "$lm" "$lmin" "$lmax" "$runs"
  awk -v a="$em" -v b="$lm" 'BEGIN { if (b > 0) printf "  ratio engine/love %.2f\n", a / b }'
done
