// geometry_bench - collision search over 10,000 Hash rectangles (2 to 10 units, on a 1280x720
// canvas, fixed seed): find_collisions against an all-pairs first-collision loop over the
// same floats in C++, quad_tree_create, and 1,000 find_intersect_rect_quad_tree queries
// against 1,000 find_intersect_rect searches over the Array.
#include <benchmark/benchmark.h>

#include <mruby.h>
#include <mruby/array.h>
#include <mruby/hash.h>

#include <SDL.h> // for SDL_realloc, SDL_free

#include <random>
#include <vector>

#include "math/geometry.h"
#include "script/bind_geometry.h"
#include "script/bridge_tessar.h"
#include "script/engine_context.h"

// Each benchmark searches 10,000 rectangles, and the query benchmarks run 1,000 searches per
// iteration against them.
constexpr int BENCH_RECTS = 10000;
constexpr int BENCH_QUERIES = 1000;

// One interpreter shared by every benchmark in the process. rects and queries are Arrays of Hashes
// keyed :x, :y, :w, :h with Float values. floats holds the same rectangles as rects, in the same
// order, so the C++ baselines see the same data. tree is quad_tree_create's result over rects.
struct GeometryBench
{
    mrb_state *mrb;
    mrb_value geometry, rects, queries, tree;
    std::vector<GeometryRect> floats;
};

static std::vector<GeometryRect> random_rects(std::mt19937 &rng, int n)
{
    // x below 1270 and y below 710, plus a size below 10, keep every rectangle inside the 1280x720
    // canvas.
    std::uniform_real_distribution<float> x(0, 1270), y(0, 710), size(2, 10);
    std::vector<GeometryRect> out;
    for (int i = 0; i < n; i++) {
        // A braced initializer evaluates left to right, so a given seed always yields the same x,
        // y, w, h sequence.
        out.push_back({ x(rng), y(rng), size(rng), size(rng) });
    }
    return out;
}

static mrb_value to_hashes(mrb_state *mrb, const std::vector<GeometryRect> &rs)
{
    mrb_value list = mrb_ary_new(mrb);
    // The arena is reset after each push, so 10,000 Hashes don't fill it. Each Hash stays
    // reachable through list, which was made before the save.
    int ai = mrb_gc_arena_save(mrb);
    const char *keys[4] = { "x", "y", "w", "h" };
    for (const GeometryRect &r : rs) {
        float v[4] = { r.x, r.y, r.w, r.h };
        mrb_value h = mrb_hash_new(mrb);
        for (int k = 0; k < 4; k++) {
            mrb_hash_set(mrb, h, mrb_symbol_value(mrb_intern_cstr(mrb, keys[k])), mrb_float_value(mrb, v[k]));
        }
        mrb_ary_push(mrb, list, h);
        mrb_gc_arena_restore(mrb, ai);
    }
    return list;
}

// Any exception is printed and the process aborts, so no benchmark goes on timing a call that
// raised.
static mrb_value call(GeometryBench *b, const char *name, mrb_int argc, const mrb_value *argv)
{
    mrb_value v = mrb_funcall_argv(b->mrb, b->geometry, mrb_intern_cstr(b->mrb, name), argc, argv);
    if (b->mrb->exc) {
        mrb_print_error(b->mrb);
        abort();
    }
    return v;
}

// Built lazily on first use and never freed; every later call returns the same instance.
static GeometryBench *bench()
{
    static GeometryBench *b = nullptr;
    if (b) {
        return b;
    }
    b = new GeometryBench();
    b->mrb = mrb_open();
    tessar_load_library(b->mrb);
    // Static so the context attached to the interpreter lives as long as the process.
    static EngineContext ctx;
    engine_context_attach(&ctx, b->mrb);
    bind_geometry(&ctx);
    b->geometry = mrb_obj_value(engine_classes<GeometryClasses>(&ctx)->geometry);
    // Rectangles are drawn from the generator first and queries after, so both sets depend on this
    // order as well as on seed 1234.
    std::mt19937 rng(1234);
    b->floats = random_rects(rng, BENCH_RECTS);
    b->rects = to_hashes(b->mrb, b->floats);
    b->queries = to_hashes(b->mrb, random_rects(rng, BENCH_QUERIES));
    b->tree = call(b, "quad_tree_create", 1, &b->rects);
    mrb_gc_register(b->mrb, b->rects);
    mrb_gc_register(b->mrb, b->queries);
    mrb_gc_register(b->mrb, b->tree);
    return b;
}

static void BM_FindCollisions(benchmark::State &state)
{
    GeometryBench *b = bench();
    mrb_int pairs = 0;
    for (auto _ : state) {
        int ai = mrb_gc_arena_save(b->mrb);
        // pairs keeps only the last iteration's result: the number of entries in the Hash
        // find_collisions returns.
        pairs = mrb_hash_size(b->mrb, call(b, "find_collisions", 1, &b->rects));
        mrb_gc_arena_restore(b->mrb, ai);
    }
    state.counters["pairs"] = (double)pairs;
}
BENCHMARK(BM_FindCollisions)->Unit(benchmark::kMillisecond);

// The baseline: for every rectangle the first other one in input order that touches it.
static void BM_AllPairsFirstCollision(benchmark::State &state)
{
    const std::vector<GeometryRect> &rs = bench()->floats;
    for (auto _ : state) {
        int pairs = 0;
        for (size_t i = 0; i < rs.size(); i++) {
            const GeometryRect &a = rs[i];
            for (size_t j = 0; j < rs.size(); j++) {
                const GeometryRect &c = rs[j];
                // The comparisons are strict, so rectangles whose edges only meet count as
                // touching.
                if (j != i && !(c.x > a.x + a.w || a.x > c.x + c.w || c.y > a.y + a.h || a.y > c.y + c.h)) {
                    pairs++;
                    // Stopping at the first hit makes pairs the number of rectangles that touch
                    // any other, not the number of pairs.
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(pairs);
        state.counters["pairs"] = pairs;
    }
}
BENCHMARK(BM_AllPairsFirstCollision)->Unit(benchmark::kMillisecond);

static void BM_QuadTreeCreate(benchmark::State &state)
{
    GeometryBench *b = bench();
    for (auto _ : state) {
        int ai = mrb_gc_arena_save(b->mrb);
        benchmark::DoNotOptimize(call(b, "quad_tree_create", 1, &b->rects));
        mrb_gc_arena_restore(b->mrb, ai);
    }
}
BENCHMARK(BM_QuadTreeCreate)->Unit(benchmark::kMillisecond);

static void run_queries(benchmark::State &state, const char *name, mrb_value haystack)
{
    GeometryBench *b = bench();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        int ai = mrb_gc_arena_save(b->mrb);
        for (mrb_int i = 0; i < BENCH_QUERIES; i++) {
            // Each call gets one query Hash and the haystack: the tree for the quad-tree search,
            // the Array for the linear one.
            mrb_value args[2] = { RARRAY_PTR(b->queries)[i], haystack };
            // A hit is any non-nil result. The arena is reset after every call, so the 1,000
            // results don't pile up.
            hits += !mrb_nil_p(call(b, name, 2, args));
            mrb_gc_arena_restore(b->mrb, ai);
        }
    }
    state.counters["hits"] = hits;
    // kIsRate divides the count by elapsed time, and kInvert flips it into time per query. For
    // example, 1,000 queries in 2 ms report 2 microseconds.
    state.counters["ns_per_query"] = benchmark::Counter((double)state.iterations() * BENCH_QUERIES,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void BM_1000QuadTreeQueries(benchmark::State &state)
{
    run_queries(state, "find_intersect_rect_quad_tree", bench()->tree);
}
BENCHMARK(BM_1000QuadTreeQueries)->Unit(benchmark::kMillisecond);

static void BM_1000LinearQueries(benchmark::State &state)
{
    run_queries(state, "find_intersect_rect", bench()->rects);
}
BENCHMARK(BM_1000LinearQueries)->Unit(benchmark::kMillisecond);

// The native search alone, on floats already read: what find_collisions costs beyond reading.
static void BM_FindCollisionsNativeOnly(benchmark::State &state)
{
    const std::vector<GeometryRect> &rs = bench()->floats;
    // ids number the rectangles 0 to n-1. found gets one slot per rectangle. Both are allocated
    // outside the timed loop.
    std::vector<uint64_t> ids(rs.size());
    std::vector<int64_t> found(rs.size());
    for (size_t i = 0; i < ids.size(); i++) {
        ids[i] = i;
    }
    // The search gets its scratch memory through SDL's allocator, passed in as a realloc/free
    // pair.
    const GeometryMemory sdl_memory = { SDL_realloc, SDL_free };
    for (auto _ : state) {
        geometry_find_collisions(rs.data(), ids.data(), (int64_t)rs.size(), found.data(), &sdl_memory);
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_FindCollisionsNativeOnly)->Unit(benchmark::kMillisecond);
