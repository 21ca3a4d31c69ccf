// alloc_bench - how many heap allocations a frame costs once the game has settled: the real
// start-up on the game in bench/sprites_game (headless, software renderer), then frames of
// many moving Hash sprites. This binary replaces malloc, calloc and realloc with counting
// wrappers around the C library's own, per thread, and reports allocations per frame:
//   walk_allocs_per_frame    the engine's walk and encoding of the frame's sprites
//   tick_allocs_per_frame    the whole simulation step, the game's and the runtime library's
//                            own Ruby objects included
//   tick_script_allocs_per_frame  of those, the ones the interpreter made (Ruby objects and
//                            the interpreter's own tables); the rest are the engine's (the
//                            hot-reload file checks' PhysicsFS stat calls, about one a step)
//   render_allocs_per_frame  the render thread's frame (render_frame: events, executing the
//                            stream, present), SDL's and the driver's allocations included
// Run by hand: build/bench/alloc_bench (sets the dummy video and audio drivers itself); run
// it from build/bench, which holds the copy of the default font it needs.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <mruby.h>
#include <mruby/variable.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/engine.h"
#include "app/simulation.h"
#include "audio/audio.h"
#include "bench_engine.h"
#include "render/render_context.h"
#include "render/render_frame.h"
#include "script/bridge_draw.h"
#include "script/bridge_output_walk.h"
#include "script/engine_context.h"
#include "script/script.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t n, size_t size);
void *__libc_realloc(void *p, size_t size);
}

// Initial-exec TLS: reading it never allocates, so the wrappers can't recurse.
static __thread uint64_t thread_allocs __attribute__((tls_model("initial-exec")));

extern "C" void *malloc(size_t size)
{
    thread_allocs++;
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t n, size_t size)
{
    thread_allocs++;
    return __libc_calloc(n, size);
}

// The interpreter allocates through mrb_default_allocf, which mrb_realloc_simple calls and
// which hands on to realloc as a tail call: a realloc returning into mrb_realloc_simple is the
// script side's (Ruby objects and the interpreter's own tables), counted apart.
static __thread uint64_t thread_script_allocs __attribute__((tls_model("initial-exec")));
extern "C" void *mrb_realloc_simple(mrb_state *, void *, size_t);

extern "C" void *realloc(void *p, size_t size)
{
    thread_allocs++;
    const char *caller = (const char *)__builtin_return_address(0);
    const char *from = (const char *)(void *)&mrb_realloc_simple;
    if (caller > from && caller < from + 128) {
        thread_script_allocs++;
    }
    return __libc_realloc(p, size);
}

static uint64_t script_allocs_before;

// One simulation step that always steps (the runtime steps only once 15 ms have passed);
// answers the allocations it made.
static uint64_t step()
{
    mrb_iv_set(engine.mrb, engine.runtime, mrb_intern_lit(engine.mrb, "@last_sdl_tick"),
               mrb_int_value(engine.mrb, -100000));
    uint64_t before = thread_allocs;
    script_allocs_before = thread_script_allocs;
    simulation_tick();
    return thread_allocs - before;
}

// One render iteration (it executes the frame the step queued); answers its allocations.
static uint64_t render()
{
    uint64_t before = thread_allocs;
    render_frame(engine_render_context);
    return thread_allocs - before;
}

static void BM_AllocationsPerFrame(benchmark::State &state)
{
    bench_start_engine_once();
    mrb_gv_set(engine.mrb, mrb_intern_lit(engine.mrb, "$bench_sprites"), mrb_int_value(engine.mrb, state.range(0)));
    // Settling: the game builds its sprites, buffers and caches reach their size.
    for (int i = 0; i < 30; i++) {
        step();
        render();
    }
    mrb_value outputs = mrb_funcall(engine.mrb, mrb_funcall(engine.mrb, engine.runtime, "args", 0), "outputs", 0);
    uint64_t tick = 0, script = 0, walk = 0, drawn = 0, frames = 0;
    for (auto _ : state) {
        tick += step();
        script += thread_script_allocs - script_allocs_before;
        drawn += render();
        // The walk alone, over what the step just drew, into the pool's largest buffer (a frame's).
        CommandBuffer *buf = cmdbuf_acquire_fit(UINT64_MAX);
        engine_frame_draw_into(&engine, buf);
        int ai = mrb_gc_arena_save(engine.mrb);
        uint64_t before = thread_allocs;
        output_walk_pass(&engine, buf, engine.frame.scale_percentage, outputs);
        walk += thread_allocs - before;
        mrb_gc_arena_restore(engine.mrb, ai);
        engine_frame_draw_into(&engine, nullptr);
        cmdbuf_release(buf);
        frames++;
    }
    state.counters["tick_allocs_per_frame"] = (double)tick / (double)frames;
    state.counters["tick_script_allocs_per_frame"] = (double)script / (double)frames;
    state.counters["walk_allocs_per_frame"] = (double)walk / (double)frames;
    state.counters["render_allocs_per_frame"] = (double)drawn / (double)frames;
}
BENCHMARK(BM_AllocationsPerFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
