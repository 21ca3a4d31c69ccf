#!/bin/sh
# test.sh - installs what is missing (the test tools too), checks that the interpreter's
# headers stay inside the script boundary, builds everything (the engine, each layer's unit
# tests and the script runner, plain and under ASan/UBSan, the layer link checks, the
# end-to-end tests and the benchmarks) and runs every test under CTest. The last line is the
# summary.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)

# Only the script layer (src/script/) and bind_*/bridge_* files may include mruby.
outside=$(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]mruby' "$ROOT/src" |
    grep -vE "^$ROOT/src/script/|/(bind|bridge)_[^/]*$" || true)
if [ -n "$outside" ]; then
    echo "mruby is included outside the script boundary (src/script/, bind_*, bridge_*):"
    echo "$outside" | sed "s#^$ROOT/##"
    echo "tests: not run"
    exit 1
fi
# Each src/script/bind_*.cpp registers its methods in one shape; the script names a file that doesn't.
if ! "$ROOT/tools/check_bindings.sh"; then
    echo "tests: not run"
    exit 1
fi

"$ROOT/tools/setup.sh" --tests
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAROVEN_TESTS=ON -DTESSAROVEN_BENCH=ON >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)"
# The fuzz targets, built with clang and run briefly from their seeds, when clang is there.
status=0
fuzz_summary=""
if command -v clang++-14 >/dev/null 2>&1; then
    CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTESSAROVEN_TESTS=OFF -DTESSAROVEN_BENCH=OFF \
        "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
    cmake --build "$ROOT/build-fuzz" -j"$(nproc)" --target image_fuzz font_fuzz cmdbuf_fuzz wav_fuzz ogg_fuzz \
        mp3_fuzz config_fuzz xml_fuzz >/dev/null
    "$ROOT/fuzz/run_short.sh" "$ROOT/build-fuzz" || { status=1; fuzz_summary="fuzz: a target failed (see above)"; }
fi
LOG="$ROOT/build/ctest.log"
(cd "$ROOT/build" && ctest -j"$(nproc)" --output-on-failure) >"$LOG" 2>&1 || status=$?
[ -n "$fuzz_summary" ] && echo "$fuzz_summary"
# Everything but the passing tests' lines, then the summary as the last line.
grep -v -e '^ *[0-9]*/[0-9]* Test *#[0-9]*: .* Passed ' -e '^ *Start *[0-9]*:' -e '^[0-9]*% tests passed' "$LOG" || true
summary=$(grep -E '^[0-9]+% tests passed' "$LOG" || echo "tests: ctest did not finish (status $status)")
echo "$summary"
exit $status
