// font_bench.cpp - cost per label of 20 characters: measuring (what calcstringbox does on the
// simulation thread) and drawing (the render thread's label command, software renderer onto
// a 1280 x 720 surface), with 1,000 different labels per frame and the glyph atlas warm; the
// registry's look-up of a label's font by path (a font it holds, a file the memory holds as
// missing); loading a font (read and checked, the time per unit of load_cost_font); and the
// cost of making one glyph whose outline is as costly as the rasteriser's bound of work allows
// (the time per unit of that bound).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/load_cost.h"
#include "render/font_draw.h"
#include "render/glyph.h"
#include "unit/font_forge.h"

constexpr int LABELS = 1000;

static std::vector<std::string> make_labels()
{
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:";
    std::vector<std::string> labels;
    uint32_t seed = 12345;
    for (int i = 0; i < LABELS; i++) {
        std::string s;
        for (int c = 0; c < 20; c++) {
            seed = seed * 1103515245 + 12345;
            s.push_back(alphabet[(seed >> 16) % 66]);
        }
        labels.push_back(s);
    }
    return labels;
}

struct BenchFonts
{
    SDL_Surface *surface = nullptr;
    SDL_Renderer *renderer = nullptr;
    FontRegistry *registry = nullptr;
    std::string game_dir;

    BenchFonts()
    {
        // DejaVu Sans stands in for the game's font.ttf, in a temporary game directory.
        char dir[] = "/tmp/tessaroven-bench-XXXXXX";
        std::error_code err;
        if (!mkdtemp(dir)) {
            return;
        }
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::string(dir) + "/font.ttf",
                                   err);
        PHYSFS_init(nullptr);
        PHYSFS_mount(dir, nullptr, 1);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        registry = font_registry_create(renderer, 0, 0, nullptr);
        game_dir = dir;
    }
    ~BenchFonts()
    {
        font_registry_destroy(registry);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        PHYSFS_deinit();
        std::error_code err;
        std::filesystem::remove_all(game_dir, err);
    }
};

static BenchFonts &fonts()
{
    static BenchFonts f;
    return f;
}

static void BM_MeasureLabel(benchmark::State &state)
{
    BenchFonts &f = fonts();
    if (!f.registry) {
        state.SkipWithError("no font");
        return;
    }
    std::vector<std::string> labels = make_labels();
    size_t i = 0;
    for (auto _ : state) {
        float w, h;
        font_calc_string_box(f.registry, labels[i].c_str(), 0, nullptr, &w, &h);
        benchmark::DoNotOptimize(w);
        i = (i + 1) % LABELS;
    }
    state.SetLabel("ns per label of 20 characters");
}
BENCHMARK(BM_MeasureLabel);

static void BM_DrawLabel(benchmark::State &state)
{
    BenchFonts &f = fonts();
    if (!f.registry) {
        state.SkipWithError("no font");
        return;
    }
    std::vector<std::string> labels = make_labels();
    FontLabel label{};
    label.size_enum = 0;
    label.alignment = (int32_t)state.range(0);
    label.vertical_alignment = 2;
    label.r = label.g = label.b = label.a = 255;
    label.blend = SDL_BLENDMODE_BLEND;
    for (const std::string &s : labels) { // warm the atlas
        label.text = s.c_str();
        font_draw_label(f.registry, f.renderer, &label, 1.0f, 1280, 720);
    }
    size_t i = 0;
    for (auto _ : state) {
        label.text = labels[i].c_str();
        label.x = (float)(i % 40) * 30;
        label.y = (float)(i % 30) * 24;
        font_draw_label(f.registry, f.renderer, &label, 1.0f, 1280, 720);
        if (++i == LABELS) {
            i = 0;
            SDL_RenderFlush(f.renderer); // one frame's labels drawn
        }
    }
    SDL_RenderFlush(f.renderer);
    state.SetLabel(state.range(0) ? "ns per label, centred (measures too)" : "ns per label, left-aligned");
}
BENCHMARK(BM_DrawLabel)->Arg(0)->Arg(1);

// Every label names its font: the path's key, the bucket, and for a file that failed, the memory.
static void BM_FontGetByPath(benchmark::State &state)
{
    BenchFonts &f = fonts();
    if (!f.registry) {
        state.SkipWithError("no font");
        return;
    }
    const char *path = state.range(0) ? "fonts//missing.ttf" : "//font.ttf";
    font_get(f.registry, path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(font_get(f.registry, path));
    }
    state.SetLabel(state.range(0) ? "ns per look-up of a missing font" : "ns per look-up of a loaded font");
}
BENCHMARK(BM_FontGetByPath)->Arg(0)->Arg(1);

// What the in-line budget counts a font as (load_cost_font of its file) against the time it takes.
static void BM_LoadFont(benchmark::State &state)
{
    BenchFonts &f = fonts();
    int64_t units = load_cost_font((int64_t)std::filesystem::file_size(f.game_dir + "/font.ttf"));
    for (auto _ : state) {
        Font *font = font_load(nullptr, 0, 0, "font.ttf");
        benchmark::DoNotOptimize(font);
        font_free(font);
    }
    state.counters["ns_per_unit"] = benchmark::Counter((double)units * (double)state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("DejaVu Sans read and checked");
}
BENCHMARK(BM_LoadFont)->Unit(benchmark::kMillisecond);

struct CostlyGlyph
{
    const char *what;
    std::string (*font)();
    uint32_t pixel_size;
};

// Just inside FONT_MAX_RASTER_WORK: the counted units are in the label.
static const CostlyGlyph COSTLY_GLYPHS[] = {
    { "comb of 499 teeth at 1000 px (999,998 units, rows)", [] { return make_comb_font(499, 1000, 'A', 'A'); }, 1000 },
    { "1157 points of far curves at 22 px (1,048,495, whole rows)", [] { return make_huge_curves_font(1157); }, 22 },
    { "9 points of far curves at 1000 px (1,021,123, whole rows)", [] { return make_huge_curves_font(9); }, 1000 },
    { "DejaVu Sans '@' at 1000 px (9,741, an ordinary glyph)", nullptr, 1000 },
};

static void BM_RasteriseCostlyGlyph(benchmark::State &state)
{
    BenchFonts &f = fonts();
    const CostlyGlyph &c = COSTLY_GLYPHS[state.range(0)];
    const char *path = c.font ? "costly.ttf" : "font.ttf";
    if (c.font) {
        std::ofstream(f.game_dir + "/" + path, std::ios::binary) << c.font();
    }
    uint32_t cp = c.font ? 'A' : '@';
    for (auto _ : state) {
        state.PauseTiming();
        Font *font = font_load(nullptr, 0, 0, path); // alone: no budget of work
        state.ResumeTiming();
        glyph_rasterize(font, c.pixel_size, &cp, 1);
        state.PauseTiming();
        benchmark::DoNotOptimize(glyph_cache_find_locked(font->cache, cp, c.pixel_size));
        font_free(font);
        state.ResumeTiming();
    }
    state.SetLabel(c.what);
}
BENCHMARK(BM_RasteriseCostlyGlyph)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
