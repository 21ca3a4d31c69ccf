#!/bin/sh
# test.sh [--quick] - checks the rules that are cheap to check (mruby stays inside the script
# boundary, the binding files keep their one shape, changed C++ files follow .clang-format),
# then builds and runs the tests under CTest. The last line is the summary.
#   ./test.sh          everything, as CI runs it: installs what is missing (the test tools
#                      too), builds the engine, each layer's unit tests and the script runner,
#                      plain and under ASan/UBSan, the layer link checks, the end-to-end tests,
#                      the benchmarks and, with clang, the fuzz targets (build-fuzz), and runs
#                      every test.
#   ./test.sh --quick  the developer's loop: the plain unit tests, the runtime library's tests
#                      and the headless end-to-end tests (CTest labels unit, ruby and e2e), and
#                      the layer link checks; nothing built with sanitizers, no fuzz build, no
#                      X server, no benchmarks, and no package setup unless something is missing.
# Both use the same build directory, build/, so each rebuilds only what changed.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "usage: ./test.sh [--quick]" >&2
    exit 2
}
QUICK=""
[ $# -le 1 ] || usage
case "${1:-}" in
"") ;;
--quick) QUICK=1 ;;
*) usage ;;
esac
not_run() {
    echo "tests: not run"
    exit 1
}

# Only the script layer (src/script/) and bind_*/bridge_* files may include mruby.
outside=$(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]mruby' "$ROOT/src" |
    grep -vE "^$ROOT/src/script/|/(bind|bridge)_[^/]*$" || true)
if [ -n "$outside" ]; then
    echo "mruby is included outside the script boundary (src/script/, bind_*, bridge_*):"
    echo "$outside" | sed "s#^$ROOT/##"
    not_run
fi
# Each src/script/bind_*.cpp registers its methods in one shape; the script names a file that doesn't.
"$ROOT/tools/check_bindings.sh" || not_run

if [ -n "$QUICK" ]; then
    "$ROOT/tools/setup.sh" --tests --check || "$ROOT/tools/setup.sh" --tests
else
    "$ROOT/tools/setup.sh" --tests
fi
# Changed C++ files are as .clang-format has them (which files: tools/check_format.sh).
"$ROOT/tools/check_format.sh" || not_run

cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAROVEN_TESTS=ON -DTESSAROVEN_BENCH=ON >/dev/null
LOG="$ROOT/build/ctest.log"
status=0
# The tests bring their own displays (the X tests start Xvfb, the rest use SDL's dummy driver).
# A desktop session's display would let SDL open the session bus, whose allocations the
# sanitizer reports as leaks, so a run from a desktop terminal would fail where CI passes.
unset DISPLAY WAYLAND_DISPLAY
if [ -n "$QUICK" ]; then
    cmake --build "$ROOT/build" -j"$(nproc)" --target quick_tests
    (cd "$ROOT/build" && ctest -j"$(nproc)" -L '^(unit|ruby|e2e)$' --output-on-failure) >"$LOG" 2>&1 || status=$?
else
    cmake --build "$ROOT/build" -j"$(nproc)"
    # The fuzz targets, built with clang; CTest runs each briefly from its seeds (label fuzz)
    # and skips them where clang is missing.
    if command -v clang++-14 >/dev/null 2>&1; then
        CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTESSAROVEN_TESTS=OFF -DTESSAROVEN_BENCH=OFF \
            "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
        cmake --build "$ROOT/build-fuzz" -j"$(nproc)" --target fuzz_targets >/dev/null
    fi
    (cd "$ROOT/build" && ctest -j"$(nproc)" --output-on-failure) >"$LOG" 2>&1 || status=$?
fi
# Everything but the passing tests' lines, then the summary as the last line.
grep -v -e '^ *[0-9]*/[0-9]* Test *#[0-9]*: .* Passed ' -e '^ *Start *[0-9]*:' -e '^[0-9]*% tests passed' "$LOG" || true
summary=$(grep -E '^[0-9]+% tests passed' "$LOG" || echo "tests: ctest did not finish (status $status)")
echo "$summary"
exit $status
