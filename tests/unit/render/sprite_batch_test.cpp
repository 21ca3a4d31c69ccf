// Batched sprites against copied ones on a real GL renderer (SDL's offscreen video driver over
// the system's OpenGL): a frame of sprites in every combination that changes the corners,
// texture coordinates, colour or blend - turned, flipped, tiled, cut from a source rectangle,
// tinted, faded, in each blend mode, switching textures, between solids, into a render target
// - must give the very same pixels both ways. Skipped where no GL renderer can be made.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/cmdbuf.h"
#include "render/draw_stream.h"
#include "render/render_commands.h"
#include "render/render_context.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The GL driver keeps memory it never frees, some of it reachable only from its own leaked
// blocks, so the leak check is off while it is loaded: this test is about pixels. The
// context's own memory is checked by the tests on the software renderer.
static void leak_check(bool on)
{
    if (on) {
        __lsan_enable();
    } else {
        __lsan_disable();
    }
}
#else
static void leak_check(bool)
{
}
#endif

class SpriteBatchTest : public ::testing::Test
{
protected:
    SDL_Window *window = nullptr;
    RenderContext *ctx = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(cmdbuf_pool_init());
        leak_check(false);
        if (SDL_VideoInit("offscreen") < 0) {
            GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        window = SDL_CreateWindow("batch", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!renderer) {
            GTEST_SKIP() << "no GL renderer: " << SDL_GetError();
        }
        RenderSettings settings = {};
        ctx = render_context_create_offscreen(renderer, 1, &settings);
        ASSERT_NE(ctx, nullptr) << SDL_GetError();
        if (!ctx->batch_sprites) {
            GTEST_SKIP() << "the renderer made is a software one";
        }
    }

    void TearDown() override
    {
        render_context_destroy(ctx);
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_VideoQuit();
        leak_check(true);
        cmdbuf_pool_shutdown();
    }

    static void sprite(CommandBuffer *buf, const char *path, const DrawSpriteFields &f)
    {
        draw_write_sprite(buf, path, (uint32_t)strlen(path), &f);
    }

    // Two small textures with a different colour in every pixel, so a wrong texture
    // coordinate shows.
    static void textures(CommandBuffer *buf)
    {
        for (int t = 0; t < 2; t++) {
            const int n = t == 0 ? 16 : 7;
            std::vector<uint32_t> px((size_t)n * n);
            for (int i = 0; i < n * n; i++) {
                px[i] = 0xFF000000u | (uint32_t)(i * 37 % 256) | (uint32_t)(i * 91 % 256) << 8 |
                        (uint32_t)((t * 120 + i * 13) % 256) << 16;
            }
            px[3] &= 0x40FFFFFFu; // a translucent pixel
            draw_write_pixel_array(buf, t == 0 ? "a" : "b", 1, n, n, px.data());
        }
    }

    // Sprite n of the scene: every few sprites change texture, angle, flips, tile or source
    // rectangle, colour, alpha, anchor and blend mode.
    static DrawSpriteFields scene_sprite(int n)
    {
        DrawSpriteFields f = draw_sprite_defaults();
        f.x = (float)((n * 97) % 1200) + 0.37f * (float)(n % 3);
        f.y = (float)((n * 53) % 650) + 0.5f * (float)(n % 2);
        f.w = (float)(6 + (n * 7) % 60);
        f.h = (float)(6 + (n * 11) % 50);
        f.angle = n % 4 == 1 ? (float)((n * 29) % 360) + 0.25f : n % 13 == 0 ? 360.0f : 0.0f;
        f.flip_horizontally = n % 5 == 2;
        f.flip_vertically = n % 7 == 3;
        f.r = n % 2 ? 255 : (n * 41) % 256;
        f.g = n % 3 ? 255 : (n * 17) % 256;
        f.a = n % 3 == 1 ? 60 + (n * 23) % 190 : 255;
        if (n % 9 == 4) {
            f.tile_x = 2, f.tile_y = 3, f.tile_w = 9, f.tile_h = 6;
        }
        if (n % 11 == 6) {
            f.source_x = 1, f.source_y = 4, f.source_w = 10, f.source_h = 5;
        }
        if (n % 8 == 1) {
            f.angle_anchor_x = 0.2f, f.angle_anchor_y = 0.9f;
        }
        f.blend = n % 6 == 5 ? (n / 6) % 5 : 1;
        return f;
    }

    static CommandBuffer *frame()
    {
        CommandBuffer *buf = cmdbuf_acquire();
        draw_write_header(buf);
        textures(buf);
        draw_write_set_origin(buf, 0.0f, 720.0f, -1);
        draw_write_passes(buf, 2, 0);
        // A render target holding a few sprites, then the screen.
        draw_write_pass_header(buf, 0, 0, 0, 0, "rt", 2, 64, 64, 0, 1);
        for (int n = 0; n < 12; n++) {
            DrawSpriteFields f = scene_sprite(n);
            f.x = (float)(n * 5), f.y = (float)(n * 4), f.w = 20, f.h = 20;
            sprite(buf, n % 2 ? "a" : "b", f);
        }
        // Across the target's edges (it is 64 x 64) and wholly outside it. The batch cuts
        // unturned sprites at the edge: drawn at whole multiples of their texture's size, no
        // pixel centre is near a texel boundary, so no tie can go either way.
        for (int n = 0; n < 8; n++) {
            DrawSpriteFields f = scene_sprite(n * 3 + 2);
            f.angle = 0, f.flip_horizontally = f.flip_vertically = 0;
            f.tile_x = f.tile_y = 0, f.tile_w = f.tile_h = f.source_w = f.source_h = -1;
            f.x = n % 2 ? -9.0f + (float)n : 52.0f, f.y = n < 4 ? -6.0f : 55.0f;
            f.w = n % 3 ? 16.0f : 32.0f, f.h = n % 4 ? 16.0f : -32.0f;
            sprite(buf, "a", f);
        }
        for (float x : { -40.0f, 64.0f, 20.0f }) {
            DrawSpriteFields f = draw_sprite_defaults();
            f.x = x, f.y = x == 20.0f ? 70.0f : 10.0f, f.w = 30, f.h = 30;
            sprite(buf, "b", f);
        }
        draw_write_end_pass(buf);
        draw_write_pass_header(buf, 20, 30, 40, 255, nullptr, 0, 1280, 720, 0, 0);
        // Across each edge of the window and its corners, tinted each its own way, some
        // mirrored by a negative size, one turned (the driver clips that one), then some
        // wholly outside the window.
        const float edge_x[] = { -9.0f, 600.0f, 1266.0f, -3.0f, 1271.0f, -20.0f, 1275.0f, 640.0f, -10.0f };
        const float edge_y[] = { 300.0f, -11.0f, 200.0f, -4.0f, 712.0f, 708.0f, -2.0f, 713.0f, 500.0f };
        for (int n = 0; n < 9; n++) {
            DrawSpriteFields f = scene_sprite(n * 5 + 3);
            f.angle = n == 8 ? 30.0f : 0.0f, f.flip_horizontally = f.flip_vertically = 0;
            f.tile_x = f.tile_y = 0, f.tile_w = f.tile_h = f.source_w = f.source_h = -1;
            const float size = n % 3 ? 16.0f : 14.0f; // a is 16 x 16, b 7 x 7
            f.x = edge_x[n], f.y = edge_y[n], f.w = n == 5 ? -2 * size : size, f.h = n == 6 ? -size : size;
            sprite(buf, n % 3 ? "a" : "b", f);
        }
        for (float x : { -50.0f, 1280.0f, 300.0f, 1279.25f }) { // the last shows one column
            DrawSpriteFields f = draw_sprite_defaults();
            f.x = x, f.y = x == 300.0f ? 720.0f : 100.0f, f.w = 40, f.h = 40;
            sprite(buf, "a", f);
        }
        for (int n = 0; n < 600; n++) {
            sprite(buf, (n / 4) % 3 == 0 ? "b" : "a", scene_sprite(n));
            if (n % 50 == 25) {
                draw_write_rect(buf, DRAW_OP_SOLID, (float)(n % 1200), 100, 40, 40, 0, 200, 0, 128, 1);
            }
        }
        // More sprites than the batch sends before it flushes the driver, in one run of a
        // texture, so that the flush falls inside the run.
        for (int n = 0; n < SPRITE_BATCH_FLUSH_EVERY + 1000; n++) {
            DrawSpriteFields f = draw_sprite_defaults();
            f.x = (float)(n % 400) * 3, f.y = 400 + (float)(n / 400) * 2, f.w = f.h = 2;
            f.r = n % 256, f.g = (n / 256) % 256;
            sprite(buf, "a", f);
        }
        DrawSpriteFields big = draw_sprite_defaults();
        big.x = 500, big.y = 300, big.w = 128, big.h = 128, big.angle = 30;
        sprite(buf, "rt", big);
        draw_write_end_pass(buf);
        return buf;
    }

    std::vector<uint32_t> draw(bool batched)
    {
        ctx->batch_sprites = batched ? 1 : 0;
        CommandBuffer *buf = frame();
        render_run_commands(ctx, buf, 0, 0);
        cmdbuf_release(buf);
        SDL_SetRenderTarget(ctx->renderer, nullptr);
        std::vector<uint32_t> px((size_t)1280 * 720);
        EXPECT_EQ(SDL_RenderReadPixels(ctx->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), 1280 * 4), 0)
            << SDL_GetError();
        return px;
    }
};

TEST_F(SpriteBatchTest, BatchedSpritesDrawTheSamePixelsAsCopiedOnes)
{
    std::vector<uint32_t> copied = draw(false);
    std::vector<uint32_t> batched = draw(true);
    size_t differ = 0, drawn = 0;
    for (size_t i = 0; i < copied.size(); i++) {
        differ += copied[i] != batched[i];
        drawn += copied[i] != 0xFF281E14u; // not the clear colour (20, 30, 40)
    }
    EXPECT_GT(drawn, 50000u) << "the scene draws";
    EXPECT_EQ(differ, 0u) << "pixels that differ between copied and batched sprites";
}
