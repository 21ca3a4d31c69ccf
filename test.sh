#!/bin/sh
# test.sh - installs what is missing, builds everything (the engine, the unit tests and the
# script runner, plain and under ASan/UBSan, and the end-to-end tests) and runs every test
# under CTest. The last line is the summary.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)"
LOG="$ROOT/build/ctest.log"
status=0
(cd "$ROOT/build" && ctest -j"$(nproc)" --output-on-failure) >"$LOG" 2>&1 || status=$?
# Everything but the passing tests' lines, then the summary as the last line.
grep -v -e '^ *[0-9]*/[0-9]* Test *#[0-9]*: .* Passed ' -e '^ *Start *[0-9]*:' -e '^[0-9]*% tests passed' "$LOG" || true
summary=$(grep -E '^[0-9]+% tests passed' "$LOG" || echo "tests: ctest did not finish (status $status)")
echo "$summary"
exit $status
