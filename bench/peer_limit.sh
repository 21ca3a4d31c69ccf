#!/bin/bash
# peer_limit.sh - the largest sprite count each program still holds at full speed, beside LÖVE
# in one run: LÖVE while it draws at least 58 frames/s, the engine while both its simulation
# steps/s and its frames/s stay at or above 57.5. Steps through a coarse list of counts, then
# bisects between the last count that held and the first that did not, for each program on its
# own. Every measurement is one row of the shared side-by-side script (PEER_BENCH, default
# ../shared/peer-bench/run.sh), so both programs always run under the same load.
# Usage, from the project's root:
#   bench/peer_limit.sh [ENGINE]           (ENGINE defaults to build/tessaroven)
# Env: SPRITES="dot.png bunny.png" (4x4 and 32x32), COARSE="counts...", STEP=1000 (bisection's
# resolution), SECONDS_PER_RUN=6, PEER_BENCH=path to run.sh.
# Prints every row it measured, then one line per sprite: both counts and their ratio.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
engine=$(realpath "${1:-build/tessaroven}")
run=${PEER_BENCH:-$root/../shared/peer-bench/run.sh}
[ -x "$run" ] || run=/work/shared/peer-bench/run.sh
sprites=${SPRITES:-dot.png bunny.png}
coarse=${COARSE:-2500 5000 10000 15000 20000 25000 30000 40000 50000 60000 80000}
step=${STEP:-1000}

rows_log=$(mktemp)
trap 'rm -f "$rows_log"' EXIT

# Runs the given counts; prints "count love_fps engine_steps engine_render" per row (and notes
# each row, with its sprite, for the listing at the end).
measure() {
    SPRITE=$sprite "$run" "$engine" "$@" 2>&1 | awk '$1 ~ /^[0-9]+$/ { print $1, $2, $3, $4 }' |
        tee >(sed "s/^/$sprite /" >>"$rows_log")
}

# 1 when the row's program holds full speed: LÖVE at 58 frames/s, the engine at 57.5 both.
holds() { # who love_fps steps render
    awk -v who="$1" -v lf="$2" -v es="$3" -v er="$4" \
        'BEGIN { if (who == "love") print (lf >= 58) ? 1 : 0; else print (es >= 57.5 && er >= 57.5) ? 1 : 0 }'
}

# Last count that held and first that did not in the coarse rows (sorted by count).
bracket() { # who rows-file
    local lo=0 hi=0 n lf es er
    while read -r n lf es er; do
        if [ "$(holds "$1" "$lf" "$es" "$er")" = 1 ]; then
            [ "$hi" = 0 ] && lo=$n
        elif [ "$hi" = 0 ]; then
            hi=$n
        fi
    done <"$2"
    echo "$lo $hi"
}

bisect() { # who lo hi
    local who=$1 lo=$2 hi=$3 mid row
    while [ "$hi" != 0 ] && [ $((hi - lo)) -gt "$step" ]; do
        mid=$(((lo + hi) / 2 / step * step))
        [ "$mid" -le "$lo" ] && mid=$((lo + step))
        row=$(measure "$mid")
        if [ -n "$row" ] && [ "$(holds "$who" ${row#* })" = 1 ]; then lo=$mid; else hi=$mid; fi
    done
    echo "$lo"
}

summary=""
for sprite in $sprites; do
    rows=$(mktemp)
    measure $coarse | sort -n >"$rows"
    read -r llo lhi < <(bracket love "$rows")
    read -r elo ehi < <(bracket engine "$rows")
    rm -f "$rows"
    love=$(bisect love "$llo" "$lhi")
    eng=$(bisect engine "$elo" "$ehi")
    ratio=$(awk -v a="$eng" -v b="$love" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    summary+=$(printf "%-10s love holds 58 fps to %-7s engine holds 57.5 steps and fps to %-7s ratio %s" \
        "$sprite" "$love" "$eng" "$ratio")$'\n'
done
echo "sprite count love_fps engine_steps engine_render"
sort -k1,1 -k2n "$rows_log"
printf "%s" "$summary"
