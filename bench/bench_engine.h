// bench_engine.h - the real engine start-up for benchmarks that run whole steps: headless
// drivers, the default font beside the binary, and the game in bench/sprites_game.
#pragma once

// Starts the engine once per process on bench/sprites_game; later calls do nothing.
void bench_start_engine_once();
