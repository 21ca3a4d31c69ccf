// symbol_bench - interning new Symbols: 100,000 distinct names through mrb_intern in a fresh
// interpreter per pass, the cost a save of 100,000 keys pays in deserialize_state. Interning
// must stay constant time on average: the figure per Symbol must not grow with the count
// (compare the 10,000 and 100,000 runs); 100,000 new Symbols take well under a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mruby.h>

static void intern_new_symbols(benchmark::State &state)
{
    const int count = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        mrb_state *mrb = mrb_open();
        state.ResumeTiming();
        char name[32];
        for (int i = 0; i < count; i++) {
            int len = snprintf(name, sizeof name, "key_%d", i);
            benchmark::DoNotOptimize(mrb_intern(mrb, name, (size_t)len));
        }
        state.PauseTiming();
        mrb_close(mrb);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(intern_new_symbols)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// Looking up Symbols that exist: what every String#to_sym of a known name costs.
static void intern_known_symbols(benchmark::State &state)
{
    const int count = (int)state.range(0);
    mrb_state *mrb = mrb_open();
    char name[32];
    for (int i = 0; i < count; i++) {
        mrb_intern(mrb, name, (size_t)snprintf(name, sizeof name, "key_%d", i));
    }
    int i = 0;
    for (auto _ : state) {
        int len = snprintf(name, sizeof name, "key_%d", i++ % count);
        benchmark::DoNotOptimize(mrb_intern(mrb, name, (size_t)len));
    }
    mrb_close(mrb);
}
BENCHMARK(intern_known_symbols)->Arg(100000);
