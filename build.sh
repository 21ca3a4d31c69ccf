#!/bin/sh
# build.sh - installs what is missing, builds mruby (once) and the engine alone (no tests, so
# GoogleTest and Google Benchmark are not needed), then runs the sample game. Extra arguments
# go to the engine: ./build.sh --fullscreen
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAROVEN_TESTS=OFF -DTESSAROVEN_BENCH=OFF >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)" --target tessaroven
exec "$ROOT/build/tessaroven" "$ROOT/mygame" "$@"
