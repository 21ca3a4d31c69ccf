// tick_gc_bench - the cost of the runtime's step, which starts every engine tick with a full
// garbage collection: an empty game, and a game holding 100,000 objects in args.state.
// Drives Vyr::Runtime#__sdl_tick__ directly (16 ms apart, so every call is a step). Also the
// cost of the developer console drawn over the game, with 1,000 lines in its log, against the
// same game with the console closed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <physfs.h>

#include "base/log.h"
#include "script/bind_draw.h"
#include "script/bind_ffi.h"
#include "script/bridge.h"
#include "script/bridge_runtime.h"
#include "script/bridge_tessar.h"
#include "script/draw_symbols.h"
#include "script/engine_context.h"

static void start_runtime(const char *game)
{
    static bool ready = log_init() && PHYSFS_init(nullptr);
    (void)ready;
    engine = EngineContext{};
    engine_context_attach(&engine, mrb_open());
    tessar_load_library(engine.mrb);
    char exe[] = "tessaroven";
    char *argv[] = { exe };
    engine_set_args(&engine, 1, argv);
    draw_intern_symbols(&engine);
    bind_ffi(&engine);
    bind_draw(&engine);
    runtime_create(&engine, 1, argv, 1280, 720, true);
    mrb_load_string(engine.mrb, game);
    bridge_check_exception(engine.mrb);
}

static void run_steps(benchmark::State &state, const char *game)
{
    start_runtime(game);
    mrb_state *mrb = engine.mrb;
    mrb_int ms = 1000;
    mrb_sym tick = mrb_intern_lit(mrb, "__sdl_tick__");
    for (auto _ : state) {
        int ai = mrb_gc_arena_save(mrb);
        mrb_value t = mrb_int_value(mrb, ms += 16);
        bridge_call(mrb, engine.runtime, tick, 1, &t);
        mrb_gc_arena_restore(mrb, ai);
    }
    state.counters["ticks_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    mrb_close(mrb);
}

static void BM_StepEmptyGame(benchmark::State &state)
{
    run_steps(state, "$vyr.instance_variable_set(:@load_status, :ready); def tick(args); end");
}
BENCHMARK(BM_StepEmptyGame)->Unit(benchmark::kMicrosecond);

static void BM_StepWith100kObjectsInState(benchmark::State &state)
{
    run_steps(state, "$vyr.instance_variable_set(:@load_status, :ready);"
                     "$args.state.items = Array.new(100_000) { |i| { x: i, y: i } };"
                     "def tick(args); args.state.items.size; end");
}
BENCHMARK(BM_StepWith100kObjectsInState)->Unit(benchmark::kMicrosecond);

// 1,000 log lines of the kinds the console colours differently.
#define CONSOLE_GAME                                                                                                   \
    "$vyr.instance_variable_set(:@load_status, :ready);"                                                               \
    "1000.times { |i| $vyr.console.add_text(['* INFO: line #{i} reloaded', '** part #{i}', "                           \
    "'plain text number #{i} with a few words', 'x = #{i} failed'][i % 4], i % 3) };"                                  \
    "def tick(args); end;"

static void BM_StepConsoleClosedOver1000Lines(benchmark::State &state)
{
    run_steps(state, CONSOLE_GAME);
}
BENCHMARK(BM_StepConsoleClosedOver1000Lines)->Unit(benchmark::kMicrosecond);

// Opened long ago, so every measured step draws the panel fully slid down.
static void BM_StepConsoleOpenOver1000Lines(benchmark::State &state)
{
    run_steps(state, CONSOLE_GAME "$vyr.console.show; $vyr.console.instance_variable_set(:@toggled_at, -1000);");
}
BENCHMARK(BM_StepConsoleOpenOver1000Lines)->Unit(benchmark::kMicrosecond);
