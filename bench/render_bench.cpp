// render_bench - the executor's cost per command on SDL's software renderer: a frame of 1,000
// small sprites of eight cached textures, a quarter of them turned (the texture look-up and
// draw-state path), and a frame of 1,000 solids. Small 4 x 4 destinations keep the
// rasteriser's share low.
#include <benchmark/benchmark.h>

#include <physfs.h>

#include <cstdio>
#include <string>

#include "render/draw_stream.h"
#include "render/render_commands.h"
#include "render/render_context.h"

// Holds the surface the software renderer draws into and the context over it; bench_context_free
// releases both in reverse order of creation.
struct BenchContext
{
    SDL_Surface *surface;
    RenderContext *ctx;
};

static BenchContext bench_context()
{
    // The buffer pool must exist before cmdbuf_acquire below and is shut down last in
    // bench_context_free.
    cmdbuf_pool_init();
    PHYSFS_init(nullptr);
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ABGR8888);
    RenderSettings settings = {};
    // The software renderer draws into the 1280 x 720 surface, so no window is needed.
    RenderContext *ctx = render_context_create_offscreen(SDL_CreateSoftwareRenderer(surface), 1, &settings);
    // Eight 16 x 16 textures, uploaded as pixel arrays so no files are needed.
    CommandBuffer *setup = cmdbuf_acquire();
    draw_write_header(setup);
    uint32_t pixels[16 * 16];
    for (uint32_t &p : pixels) {
        // Every pixel gets the same colour because only the texture cache matters, not its
        // contents.
        p = 0xFF3366CCu;
    }
    for (int i = 0; i < 8; i++) {
        char path[32];
        snprintf(path, sizeof path, "sprites/s%d.png", i);
        draw_write_pixel_array(setup, path, (uint32_t)strlen(path), 16, 16, pixels);
    }
    // Running the setup once, before any timing, leaves the eight textures cached under the same
    // paths the frames name (i % 8).
    render_run_commands(ctx, setup, 0, 0);
    cmdbuf_release(setup);
    return BenchContext{ surface, ctx };
}

static void bench_context_free(BenchContext b)
{
    render_context_destroy(b.ctx);
    SDL_FreeSurface(b.surface);
    PHYSFS_deinit();
    cmdbuf_pool_shutdown();
}

static CommandBuffer *frame_of(bool sprites)
{
    CommandBuffer *buf = cmdbuf_acquire();
    draw_write_header(buf);
    draw_write_set_origin(buf, 0.0f, 720.0f, -1);
    draw_write_passes(buf, 1, 0);
    draw_write_pass_header(buf, 0, 0, 0, 255, nullptr, 0, 1280, 720, 0, 0);
    for (int i = 0; i < 1000; i++) {
        // Rows of 300 cells, 4 pixels apart: i = 301 gives x = 4, y = 4, so 1,000 commands fill
        // rows 0 to 3.
        float x = (float)(i % 300) * 4.0f, y = (float)(i / 300) * 4.0f;
        if (sprites) {
            char path[32];
            snprintf(path, sizeof path, "sprites/s%d.png", i % 8);
            DrawSpriteFields f = draw_sprite_defaults();
            f.x = x;
            f.y = y;
            f.w = f.h = 4.0f;
            // The angle cycles through 0, 90, 180 and 270 degrees with i.
            f.angle = (float)(i % 4) * 90.0f;
            draw_write_sprite(buf, path, (uint32_t)strlen(path), &f);
        } else {
            draw_write_rect(buf, DRAW_OP_SOLID, x, y, 4.0f, 4.0f, 255, 0, 0, 255, 1);
        }
    }
    draw_write_end_pass(buf);
    return buf;
}

static void run_frames(benchmark::State &state, bool sprites)
{
    BenchContext b = bench_context();
    CommandBuffer *buf = frame_of(sprites);
    for (auto _ : state) {
        // Rewinding the read position replays the one encoded frame, so each iteration times only
        // the executor and not the encoding.
        buf->pos = 0;
        render_run_commands(b.ctx, buf, 0, 0);
        // Flushing makes the renderer's batched drawing count inside the iteration.
        SDL_RenderFlush(b.ctx->renderer);
    }
    // Each frame holds 1,000 draw commands, so the items rate is per command.
    state.SetItemsProcessed(state.iterations() * 1000);
    cmdbuf_release(buf);
    bench_context_free(b);
}

static void BM_FrameOf1000Sprites(benchmark::State &state)
{
    run_frames(state, true);
}
BENCHMARK(BM_FrameOf1000Sprites)->Unit(benchmark::kMicrosecond);

static void BM_FrameOf1000Solids(benchmark::State &state)
{
    run_frames(state, false);
}
BENCHMARK(BM_FrameOf1000Solids)->Unit(benchmark::kMicrosecond);
