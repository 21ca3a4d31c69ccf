// sprites_bench - the simulation thread's cost of drawing many Hash sprites: the real start-up
// on the game in bench/sprites_game (headless), then simulation_tick in a loop, each tick a
// full step (the game moves every sprite and pushes them all into args.outputs.sprites, the
// engine walks and encodes them). Frames are handed to nobody: the render thread's cost is
// render_bench's. A second benchmark times the engine's walk and encoding alone.
// Run by hand: build/bench/sprites_bench (sets the dummy video and audio drivers itself).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <mruby.h>
#include <mruby/variable.h>

#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/engine.h"
#include "app/simulation.h"
#include "audio/audio.h"
#include "bench_engine.h"
#include "render/render_context.h"
#include "script/bridge_draw.h"
#include "script/bridge_output_walk.h"
#include "script/engine_context.h"

static void drop_frames()
{
    while (CommandBuffer *frame = cmdqueue_pop(engine_render_context->frames)) {
        cmdbuf_release(frame);
    }
}

// One engine tick that always runs a step (the runtime steps only once 15 ms have passed).
static void full_tick()
{
    mrb_iv_set(engine.mrb, engine.runtime, mrb_intern_lit(engine.mrb, "@last_sdl_tick"),
               mrb_int_value(engine.mrb, -100000));
    simulation_tick();
    drop_frames();
}

static mrb_value screen_outputs()
{
    return mrb_funcall(engine.mrb, mrb_funcall(engine.mrb, engine.runtime, "args", 0), "outputs", 0);
}

// Boots (loads app/main.rb) and lets the game build its sprites; false unless the last tick
// put all of them into the screen's sprites. scene: another scene than the Hash sprites, peer
// (the side-by-side scene) or draw_override (see app/main.rb).
static bool set_sprite_count(int64_t count, const char *scene = nullptr)
{
    bench_start_engine_once();
    mrb_gv_set(engine.mrb, mrb_intern_lit(engine.mrb, "$bench_sprites"), mrb_int_value(engine.mrb, count));
    mrb_gv_set(engine.mrb, mrb_intern_lit(engine.mrb, "$bench_scene"),
               scene ? mrb_symbol_value(mrb_intern_cstr(engine.mrb, scene)) : mrb_nil_value());
    for (int i = 0; i < 4; i++) {
        full_tick();
    }
    mrb_value sprites = mrb_funcall(engine.mrb, screen_outputs(), "sprites", 0);
    return mrb_integer(mrb_funcall(engine.mrb, sprites, "length", 0)) == count;
}

static void BM_SimulationTick(benchmark::State &state)
{
    if (!set_sprite_count(state.range(0))) {
        state.SkipWithError("the game did not draw its sprites (see logs/sprites.log)");
        return;
    }
    for (auto _ : state) {
        full_tick();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ticks_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulationTick)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Under callgrind only the measured steps are counted, so instruction counts compare levers
// repeatably on a loaded machine (one step is enough):
//   valgrind --tool=callgrind --collect-atstart=no build/bench/sprites_bench
//     --benchmark_filter=PeerScene/100000 --benchmark_min_time=0
static void counted_steps(benchmark::State &state)
{
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        full_tick();
        CALLGRIND_TOGGLE_COLLECT;
    }
}

// The side-by-side scene's step: float positions, 4x4 sprites, the Array concatenated into
// the outputs; at 100,000 sprites the step decides whether the game keeps 60 Hz.
static void BM_SimulationTickPeerScene(benchmark::State &state)
{
    if (!set_sprite_count(state.range(0), "peer")) {
        state.SkipWithError("the game did not draw its sprites (see logs/sprites.log)");
        return;
    }
    counted_steps(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ticks_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulationTickPeerScene)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Objects that draw themselves: the walk hands each to its draw_override, which draws through
// an FFI::Draw method, so every sprite takes the bindings' way to the frame's buffer.
static void BM_SimulationTickDrawOverride(benchmark::State &state)
{
    if (!set_sprite_count(state.range(0), "draw_override")) {
        state.SkipWithError("the game did not draw its sprites (see logs/sprites.log)");
        return;
    }
    counted_steps(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ticks_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulationTickDrawOverride)->Arg(30000)->Unit(benchmark::kMillisecond);

// The engine's part alone: walking the screen pass the last tick filled and encoding its
// sprites into a fresh stream.
static void BM_WalkAndEncode(benchmark::State &state)
{
    if (!set_sprite_count(state.range(0))) {
        state.SkipWithError("the game did not draw its sprites (see logs/sprites.log)");
        return;
    }
    mrb_value outputs = screen_outputs();
    for (auto _ : state) {
        CommandBuffer *buf = cmdbuf_acquire();
        engine_frame_draw_into(&engine, buf);
        output_walk_pass(&engine, buf, engine.frame.scale_percentage, outputs);
        engine_frame_draw_into(&engine, nullptr);
        benchmark::DoNotOptimize(buf->len);
        cmdbuf_release(buf);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkAndEncode)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
