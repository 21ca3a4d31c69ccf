// render_fixture.h - a render context over SDL's software renderer drawing into a surface (no
// window), a PhysicsFS temp dir for image files, and helpers to build streams and read pixels;
// and the same with frames queued for the render loop.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/cmdbuf.h"
#include "render/draw_stream.h"
#include "render/render_commands.h"
#include "render/render_context.h"
#include "unit/vfs_fixture.h"

// A pixel as 0xAABBGGRR: the 32-bit value of bytes R, G, B, A.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

class RenderTest : public VfsTest
{
protected:
    SDL_Surface *surface = nullptr;
    RenderContext *ctx = nullptr;
    std::vector<CommandBuffer *> buffers;

    // The memory's clock (base/load_memory.h), in milliseconds: it stands still unless a test
    // moves it, so what the memory looks at again once a second is looked at when a test says.
    static uint64_t &memory_now()
    {
        static uint64_t now;
        return now;
    }
    static void memory_clock_advance(uint64_t ms) { memory_now() += ms; }

    void SetUp() override
    {
        VfsTest::SetUp();
        memory_now() = 1000000;
        load_memory_set_clock([] { return memory_now(); });
        ASSERT_TRUE(cmdbuf_pool_init());
        make_context(1280, 720, true, RenderSettings{});
    }

    void TearDown() override
    {
        for (CommandBuffer *b : buffers) {
            cmdbuf_release(b);
        }
        render_context_destroy(ctx);
        load_memory_set_capacity(0);
        load_memory_set_clock(nullptr);
        SDL_FreeSurface(surface);
        render_set_screenshot_dir(nullptr);
        cmdbuf_pool_shutdown();
        VfsTest::TearDown();
    }

    // Replaces the context with one drawing into a w x h surface.
    void make_context(int w, int h, bool landscape, RenderSettings settings)
    {
        render_context_destroy(ctx);
        SDL_FreeSurface(surface);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0"); // nearest pixels, so colours compare exactly
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_Renderer *renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ctx = render_context_create_offscreen(renderer, landscape ? 1 : 0, &settings);
        ASSERT_NE(ctx, nullptr) << SDL_GetError();
    }

    // A new stream holding the header; released at the end of the test.
    CommandBuffer *stream()
    {
        CommandBuffer *buf = cmdbuf_acquire();
        EXPECT_NE(buf, nullptr);
        draw_write_header(buf);
        buffers.push_back(buf);
        return buf;
    }

    // The bottom-left origin the grid sets at start-up.
    static void origin_bottom_left(CommandBuffer *buf) { draw_write_set_origin(buf, 0.0f, 720.0f, -1); }

    static void screen_pass(CommandBuffer *buf, uint32_t clear)
    {
        draw_write_pass_header(buf, clear & 255, (clear >> 8) & 255, (clear >> 16) & 255, clear >> 24, nullptr, 0,
                               1280, 720, 0, 0);
    }

    static void target_pass(CommandBuffer *buf, const char *name, int w, int h, uint32_t clear, int transient = 0,
                            int clear_flag = 1)
    {
        draw_write_pass_header(buf, clear & 255, (clear >> 8) & 255, (clear >> 16) & 255, clear >> 24, name,
                               (uint32_t)strlen(name), w, h, transient, clear_flag);
    }

    static void solid(CommandBuffer *buf, float x, float y, float w, float h, uint32_t c, int blend = 1)
    {
        draw_write_rect(buf, DRAW_OP_SOLID, x, y, w, h, c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24, blend);
    }

    static void sprite(CommandBuffer *buf, const char *path, DrawSpriteFields f)
    {
        draw_write_sprite(buf, path, path ? (uint32_t)strlen(path) : 0, &f);
    }

    static DrawSpriteFields at(float x, float y, float w, float h)
    {
        DrawSpriteFields f = draw_sprite_defaults();
        f.x = x;
        f.y = y;
        f.w = w;
        f.h = h;
        return f;
    }

    void run(CommandBuffer *buf, int skip = 0, int suppress = 0)
    {
        buf->pos = 0;
        buf->failed = 0;
        render_run_commands(ctx, buf, skip, suppress);
    }

    // The whole screen, row by row, as 0xAABBGGRR values.
    std::vector<uint32_t> screen()
    {
        SDL_SetRenderTarget(ctx->renderer, nullptr);
        std::vector<uint32_t> px((size_t)surface->w * surface->h);
        EXPECT_EQ(SDL_RenderReadPixels(ctx->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), surface->w * 4),
                  0)
            << SDL_GetError();
        return px;
    }

    uint32_t at_px(const std::vector<uint32_t> &px, int x, int y) const { return px[(size_t)y * surface->w + x]; }

    // True when every pixel of [x0, x1) x [y0, y1) has colour c; reports the first that hasn't.
    bool rect_is(const std::vector<uint32_t> &px, int x0, int y0, int x1, int y1, uint32_t c) const
    {
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                if (at_px(px, x, y) != c) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << at_px(px, x, y)
                                  << ", expected " << c;
                    return false;
                }
            }
        }
        return true;
    }

    size_t count_of(const std::vector<uint32_t> &px, uint32_t c) const
    {
        size_t n = 0;
        for (uint32_t p : px) {
            n += p == c;
        }
        return n;
    }

    // Writes a PNG of w x h pixels (0xAABBGGRR values) into the mounted directory.
    void put_png(const std::string &name, unsigned w, unsigned h, const std::vector<uint32_t> &pixels)
    {
        unsigned char *png = nullptr;
        size_t size = 0;
        ASSERT_EQ(lodepng_encode32(&png, &size, (const unsigned char *)pixels.data(), w, h), 0u);
        put(name, std::string((const char *)png, size));
        free(png);
    }
};

// Frames queued for the render loop (render_frame.h) as the simulation thread queues them, with
// SDL's event queue that each frame's event batch is taken from; what the loop hands back is
// freed at the end.
class RenderQueueTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void TearDown() override
    {
        while (CommandBuffer *b = cmdqueue_pop(ctx->events)) {
            cmdbuf_release(b);
        }
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        RenderTest::TearDown();
    }

    // Queues a frame for the render loop; the queue owns it from then on.
    void queue(CommandBuffer *buf)
    {
        buffers.erase(std::find(buffers.begin(), buffers.end(), buf));
        cmdqueue_push(ctx->frames, buf);
    }
};
