#!/bin/sh
# build.sh - installs what is missing, builds mruby (once) and the engine alone (no tests, so
# GoogleTest and Google Benchmark are not needed), then runs the sample game. Extra arguments
# go to the engine: ./build.sh --fullscreen
# Each step says what it is doing; the mruby build, the longest, a line a minute.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/tools/setup.sh"
echo "build: configuring and building the engine in build/"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAROVEN_TESTS=OFF -DTESSAROVEN_BENCH=OFF >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)" --target tessaroven
echo "build: running the sample game (build/tessaroven mygame)"
exec "$ROOT/build/tessaroven" "$ROOT/mygame" "$@"
