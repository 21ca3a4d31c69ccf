// core_ext_bench - the runtime's index-loop Array#map and Array#reject against the
// interpreter's originals (__original_map__, __original_reject__) on the same 10,000
// Integers in the same process, with the runtime library loaded as the engine loads it.
// The index loops should take at most 0.75x the time of the originals. The blocks are cheap
// (an inlined + and >) so that the loops, not the blocks, are what is compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <mruby.h>
#include <mruby/compile.h>
#include <vector>

#include "script/bridge_tessar.h"

// The machine's noise only ever adds time: the fastest of the repetitions is the figure to
// compare.
static double fastest(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

static mrb_state *boot()
{
    static mrb_state *mrb = nullptr;
    if (!mrb) {
        mrb = mrb_open();
        tessar_load_library(mrb);
        mrb_load_string(mrb, "$bench_data = (0...10_000).to_a");
    }
    return mrb;
}

// One pass of the code per iteration; its result is garbage by the next pass.
static void run_code(benchmark::State &state, const char *code)
{
    mrb_state *mrb = boot();
    mrbc_context *cxt = mrbc_context_new(mrb);
    // Compiled once: the iterations measure the call, not the parser.
    char source[256];
    snprintf(source, sizeof source, "lambda { %s }", code);
    mrb_value proc = mrb_load_string_cxt(mrb, source, cxt);
    mrbc_context_free(mrb, cxt);
    mrb_gc_register(mrb, proc);
    for (auto _ : state) {
        // Every pass starts from a collected heap, so no pass pays for the garbage of the
        // one before it (or of the benchmark before it).
        state.PauseTiming();
        mrb_full_gc(mrb);
        state.ResumeTiming();
        int ai = mrb_gc_arena_save(mrb);
        mrb_funcall(mrb, proc, "call", 0);
        mrb_gc_arena_restore(mrb, ai);
    }
    if (mrb->exc) {
        state.SkipWithError("the benchmark's code raised");
        mrb->exc = nullptr;
    }
    mrb_gc_unregister(mrb, proc);
    state.SetItemsProcessed(state.iterations() * 10000);
}

static void BM_MapIndexLoop(benchmark::State &state)
{
    run_code(state, "$bench_data.map { |x| x + 1 }");
}
BENCHMARK(BM_MapIndexLoop)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

static void BM_MapOriginal(benchmark::State &state)
{
    run_code(state, "$bench_data.__original_map__ { |x| x + 1 }");
}
BENCHMARK(BM_MapOriginal)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

static void BM_RejectIndexLoop(benchmark::State &state)
{
    run_code(state, "$bench_data.reject { |x| x > 4999 }");
}
BENCHMARK(BM_RejectIndexLoop)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

static void BM_RejectOriginal(benchmark::State &state)
{
    run_code(state, "$bench_data.__original_reject__ { |x| x > 4999 }");
}
BENCHMARK(BM_RejectOriginal)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
