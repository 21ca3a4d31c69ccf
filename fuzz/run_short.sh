#!/bin/sh
# run_short.sh BUILD_DIR [NAME...] - runs every fuzz target (or the named ones: image, font...)
# for a fixed number of runs from its seed corpus (the corpus is copied: nothing is added to
# the repository's seeds) and prints the executions each made. Non-zero status when a target
# finds a crash, a leak or a hang, or one input runs past the 10 s timeout (work that no limit
# bounds is a finding: the image seeds hold files that once decoded for minutes); 77 (CTest's
# skip) when a named target was never built, as where clang is missing. The targets and their
# runs are fuzz/targets.txt's; CTest runs each target as the test fuzz.<name>.
# On a shared, loaded machine an ordinary input can pass the timeout too: an input that timed
# out is replayed alone, with the same timeout, up to twice, and is a finding only when it
# times out there as well; one that replays in time was the load, and the target's short run
# starts again (at most RUNS_MAX runs in all, so its every run is made).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$1
shift
TIMEOUT_S=10
REPLAYS_MAX=2
RUNS_MAX=3
WORK=$(mktemp -d /tmp/tessaroven-fuzz-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# Allocations a hostile header asks for beyond 1 GB fail as they would on a small machine,
# instead of counting as a crash of the target.
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024
targets=$(sed 's/#.*//' "$ROOT/fuzz/targets.txt" | awk 'NF { print $1 }')
[ -n "$targets" ] || { echo "fuzz: fuzz/targets.txt lists no target"; exit 1; }
LIMITS="-timeout=$TIMEOUT_S -rss_limit_mb=4096 -malloc_limit_mb=4096"

# Replays the input $2 alone in target $1, up to REPLAYS_MAX times: status 0 as soon as one
# run finishes within the timeout, 1 when each times out (a hang), 2 when it fails otherwise
# (a crash). The last replay's output is in $WORK/replay.log.
replay() {
    n=0
    while [ $n -lt $REPLAYS_MAX ]; do
        n=$((n + 1))
        began=$(date +%s)
        if "$1" $LIMITS "$2" >"$WORK/replay.log" 2>&1; then
            echo "fuzz: $(basename "$1"): replayed alone in $(($(date +%s) - began)) s (replay $n)"
            return 0
        fi
        grep -q 'libFuzzer: timeout' "$WORK/replay.log" || return 2
    done
    return 1
}

status=0
for target in $targets; do
    name=${target%%:*}
    runs=${target#*:}
    if [ $# -gt 0 ]; then
        case " $* " in
        *" $name "*) ;;
        *) continue ;;
        esac
        if [ ! -x "$BUILD/fuzz/${name}_fuzz" ]; then
            echo "fuzz: ${name}_fuzz is not built in $BUILD (a clang build: see fuzz/CMakeLists.txt)"
            exit 77
        fi
    fi
    bin="$BUILD/fuzz/${name}_fuzz"
    mkdir -p "$WORK/$name"
    run=1
    while :; do
        if "$bin" -seed=1 -runs="$runs" $LIMITS -artifact_prefix="$WORK/" "$WORK/$name" "$ROOT/fuzz/corpus/$name" \
            >"$WORK/$name.log" 2>&1; then
            echo "fuzz: ${name}_fuzz: $(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$WORK/$name.log" | sed 's/ second/ s/')"
            break
        fi
        if ! grep -q 'libFuzzer: timeout' "$WORK/$name.log"; then
            echo "fuzz: ${name}_fuzz FAILED:"
            grep -E 'ERROR|SUMMARY|#[0-9]+ .* in ' "$WORK/$name.log" | head -20
            status=1
            break
        fi
        input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$WORK/$name.log" | tail -1)
        if [ ! -f "$input" ]; then
            echo "fuzz: ${name}_fuzz FAILED: an input ran past the timeout (and was not kept to replay):"
            grep -E 'ERROR|SUMMARY|#[0-9]+ .* in ' "$WORK/$name.log" | head -20
            status=1
            break
        fi
        echo "fuzz: ${name}_fuzz: an input ran past the ${TIMEOUT_S} s timeout in run $run: replaying it alone"
        replay "$bin" "$input"
        result=$?
        if [ $result -eq 1 ]; then
            echo "fuzz: ${name}_fuzz FAILED: an input ran past the timeout, and alone too, in each of $REPLAYS_MAX replays:"
            grep -E 'ERROR|SUMMARY|#[0-9]+ .* in ' "$WORK/$name.log" | head -20
            status=1
            break
        elif [ $result -eq 2 ]; then
            echo "fuzz: ${name}_fuzz FAILED: an input that ran past the timeout fails alone:"
            grep -E 'ERROR|SUMMARY|#[0-9]+ .* in ' "$WORK/replay.log" | head -20
            status=1
            break
        fi
        if [ $run -ge $RUNS_MAX ]; then
            echo "fuzz: ${name}_fuzz FAILED: inputs ran past the timeout in each of $RUNS_MAX runs, and each replays" \
                "in time alone: the machine is too loaded for the runs to be made"
            status=1
            break
        fi
        run=$((run + 1))
    done
done
exit $status
