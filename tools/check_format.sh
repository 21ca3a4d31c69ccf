#!/bin/sh
# check_format.sh [BASE] - checks that the C++ files (.cpp, .h) that changed are as the
# repository's .clang-format has them (clang-format-14 --dry-run --Werror), and names each
# one that is not; exits 1 then. test.sh runs it before building.
# Which files changed, against the working tree (so uncommitted and new files count too):
#   - against BASE, a commit, when one is given;
#   - on a branch off main: since the branch left main (the merge base with main, or with
#     origin/main where there is no local main);
#   - on main itself, as in CI's fresh clone: the last commit's files (a merge brings in its
#     whole branch); with no commit before it, nothing.
# Only changed files are checked: the tree as a whole is not reformatted.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FORMAT=clang-format-14
cd "$ROOT"

if ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
    echo "format: not a git checkout with a commit; not checked"
    exit 0
fi
if ! command -v "$FORMAT" >/dev/null 2>&1; then
    echo "format: $FORMAT is missing (tools/setup.sh --tests installs it)"
    exit 1
fi

base=${1:-}
if [ -z "$base" ]; then
    head=$(git rev-parse HEAD)
    fork=""
    for ref in main origin/main; do
        if git rev-parse --verify -q "$ref^{commit}" >/dev/null; then
            fork=$(git merge-base HEAD "$ref" || true)
            break
        fi
    done
    if [ -n "$fork" ] && [ "$fork" != "$head" ]; then
        base=$fork
    elif git rev-parse --verify -q HEAD~1 >/dev/null; then
        base=HEAD~1
    else
        exit 0
    fi
fi

files=$({
    git diff --name-only --diff-filter=d "$base" --
    git ls-files --others --exclude-standard
} | grep -E '\.(cpp|h)$' | sort -u || true)
[ -n "$files" ] || exit 0
# One run over them all when they pass; else one per file to name them all (clang-format
# stops at the first file it faults).
"$FORMAT" --dry-run --Werror $files >/dev/null 2>&1 && exit 0
off=""
for f in $files; do
    "$FORMAT" --dry-run --Werror "$f" >/dev/null 2>&1 || off="$off $f"
done
if [ -n "$off" ]; then
    echo "format: these changed files are not as .clang-format has them ($FORMAT -i FILE sets them right):"
    for f in $off; do
        echo "    $f"
    done
    exit 1
fi
