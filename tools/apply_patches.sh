#!/bin/sh
# apply_patches.sh PATCH_DIR TREE - applies the patches of PATCH_DIR (tools/mruby-patches or
# tools/stb-patches) to the source tree TREE, in the order of the folder's series
# (cmake/PatchSeries.cmake reads it), each exactly where it says: with no fuzz, and a hunk
# that lands at an offset counts as a failure too. Each patch is made against the tree the
# ones above it leave, so a hunk that moves means the patch was made against another tree and
# its context may no longer be the code it edits. Stops at the first patch that doesn't apply
# so, naming it, with patch's own lines, status 1. tools/setup.sh runs it on a fresh copy of
# the pristine source: what it leaves behind after a failure is thrown away.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || {
    echo "usage: tools/apply_patches.sh PATCH_DIR TREE" >&2
    exit 2
}
DIR=$1
TREE=$2
say() { echo "setup: $*" >&2; }

names=$(cmake -DPATCH_DIR="$DIR" -P "$ROOT/cmake/PatchSeries.cmake" 2>&1) ||
    {
        echo "$names" >&2
        say "$DIR/series does not match the folder"
        exit 1
    }
shown=${DIR#"$ROOT"/}
for name in $names; do
    # patch's messages in English, so its offset lines are found whatever the locale.
    if ! out=$(LC_ALL=C patch -d "$TREE" -p1 --fuzz=0 <"$DIR/$name" 2>&1); then
        echo "$out" >&2
        say "patch $shown/$name failed: it doesn't apply, with no fuzz, to the tree the patches above it leave"
        exit 1
    fi
    # Without fuzz, a hunk that applies elsewhere than its line numbers is reported as
    # "Hunk #N succeeded at L (offset K lines)."; an exact one says nothing.
    if echo "$out" | grep -q '^Hunk #[0-9]* succeeded'; then
        echo "$out" >&2
        say "patch $shown/$name applies only at an offset: make it again against the tree the patches above it leave"
        exit 1
    fi
done
