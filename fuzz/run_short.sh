#!/bin/sh
# run_short.sh BUILD_DIR [NAME...] - runs every fuzz target (or the named ones: image, font...)
# for a fixed number of runs from its seed corpus (the corpus is copied: nothing is added to
# the repository's seeds) and prints the executions each made. Non-zero status when a target
# finds a crash, a leak or a hang, or one input runs past the 10 s timeout (work that no limit
# bounds is a finding: the image seeds hold files that once decoded for minutes); 77 (CTest's
# skip) when a named target was never built, as where clang is missing. The targets and their
# runs are fuzz/targets.txt's; CTest runs each target as the test fuzz.<name>.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$1
shift
WORK=$(mktemp -d /tmp/tessaroven-fuzz-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# Allocations a hostile header asks for beyond 1 GB fail as they would on a small machine,
# instead of counting as a crash of the target.
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024
targets=$(sed 's/#.*//' "$ROOT/fuzz/targets.txt" | awk 'NF { print $1 }')
[ -n "$targets" ] || { echo "fuzz: fuzz/targets.txt lists no target"; exit 1; }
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
    extra=""
    mkdir -p "$WORK/$name"
    if "$BUILD/fuzz/${name}_fuzz" -seed=1 -runs="$runs" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=4096 $extra \
        -artifact_prefix="$WORK/" "$WORK/$name" "$ROOT/fuzz/corpus/$name" >"$WORK/$name.log" 2>&1; then
        echo "fuzz: ${name}_fuzz: $(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$WORK/$name.log" | sed 's/ second/ s/')"
    else
        if grep -q 'libFuzzer: timeout' "$WORK/$name.log"; then
            echo "fuzz: ${name}_fuzz FAILED: an input ran past the timeout:"
        else
            echo "fuzz: ${name}_fuzz FAILED:"
        fi
        grep -E 'ERROR|SUMMARY|#[0-9]+ .* in ' "$WORK/$name.log" | head -20
        status=1
    fi
done
exit $status
