// The render context: scale and letterbox arithmetic, the first window size, the published size
// snapshot, and a real window on SDL's dummy video driver.
#include "base/cvar.h"
#include "base/log.h"
#include "base/metadata.h"
#include "render/render_commands.h"
#include "unit/render_fixture.h"

// Each row runs a 1280 x 720 canvas through render_compute_sizes. For example, "hd, 1.6 snaps to
// 1.5" gives 2048 / 1280 = 1.6, which becomes scale 1.5, so the game covers 1920 x 1080 and the
// letterbox is (2048 - 1920) / 2 = 64 by (1152 - 1080) / 2 = 36. With a cap of 200 on a 3840 x
// 2160 output, scale 2 leaves (3840 - 2560) / 2 = 640 by 360. A cap of 180 still yields scale 3.
TEST(RenderSizes, ScaleAndLetterboxFollowTheOutput)
{
    struct Case
    {
        const char *what;
        int32_t window_w, window_h, output_w, output_h;
        RenderSettings settings;
        float scale;
        int32_t percentage, letterbox_x, letterbox_y, output_w_out;
    } cases[] = {
        { "hd off: the renderer letterboxes", 1920, 1080, 1920, 1080, { 0, 0, 0, 0 }, 1.0f, 100, 0, 0, 1280 },
        { "hd, density 2", 1280, 720, 2560, 1440, { 1, 1, 0, 0 }, 2.0f, 200, 0, 0, 2560 },
        { "hd, wider output", 1400, 720, 1400, 720, { 1, 0, 0, 0 }, 1.0f, 100, 60, 0, 1400 },
        { "hd, allscreen capped at 200", 3840, 2160, 3840, 2160, { 1, 0, 1, 200 }, 2.0f, 200, 640, 360, 3840 },
        { "hd, allscreen cap not on the ladder", 3840, 2160, 3840, 2160, { 1, 0, 1, 180 }, 3.0f, 300, 0, 0, 3840 },
        { "hd, 1.6 snaps to 1.5", 2048, 1152, 2048, 1152, { 1, 0, 0, 0 }, 1.5f, 150, 64, 36, 2048 },
        { "hd, small window", 640, 360, 640, 360, { 1, 0, 0, 0 }, 0.5f, 100, 0, 0, 640 },
    };
    for (const Case &c : cases) {
        // The canvas is the same 1280 x 720 in every row, so every row expects that game size
        // whatever the window, output or settings.
        RenderSizeInput in = { 1280, 720, c.window_w, c.window_h, c.output_w, c.output_h, c.settings };
        RenderSizes out = {};
        render_compute_sizes(&in, &out);
        EXPECT_FLOAT_EQ(out.render_scale, c.scale) << c.what;
        EXPECT_EQ(out.scale_percentage, c.percentage) << c.what;
        EXPECT_EQ(out.letterbox_x, c.letterbox_x) << c.what;
        EXPECT_EQ(out.letterbox_y, c.letterbox_y) << c.what;
        EXPECT_EQ(out.output_width, c.output_w_out) << c.what;
        EXPECT_EQ(out.game_width, 1280) << c.what;
        EXPECT_EQ(out.game_height, 720) << c.what;
    }
}

// The first window size keeps the canvas aspect and shrinks to fit the display, and never grows
// past the canvas. A 1024 x 768 display gives 1024 x 720 * 1024 / 1280 = 576. A portrait 720 x
// 1280 canvas on a 1080-high display gives 720 * 1080 / 1280 = 607.5, expected as 607. A 0 x 0
// display falls back to the canvas size.
TEST(RenderSizes, FirstWindowKeepsTheCanvasAspectAndFitsTheDisplay)
{
    struct Case
    {
        int32_t lw, lh, dw, dh, w, h;
    } cases[] = {
        { 1280, 720, 1920, 1080, 1280, 720 }, { 1280, 720, 1280, 720, 1280, 720 },
        { 1280, 720, 1024, 768, 1024, 576 },  { 720, 1280, 1920, 1080, 607, 1080 },
        { 1280, 720, 0, 0, 1280, 720 },
    };
    for (const Case &c : cases) {
        int32_t w = 0, h = 0;
        render_initial_window_size(c.lw, c.lh, c.dw, c.dh, &w, &h);
        EXPECT_EQ(w, c.w) << c.dw << "x" << c.dh;
        EXPECT_EQ(h, c.h) << c.dw << "x" << c.dh;
    }
    // Quality levels 1 and 2 come back as their own digit, and anything out of range, above or
    // below, comes back as "0".
    EXPECT_STREQ(render_scale_quality_hint(1), "1");
    EXPECT_STREQ(render_scale_quality_hint(2), "2");
    EXPECT_STREQ(render_scale_quality_hint(5), "0");
    EXPECT_STREQ(render_scale_quality_hint(-1), "0");
}

using RenderContextTest = RenderTest;

// render_sizes_get returns true only when the published sizes have changed since the counter in
// seen, and it updates seen, so each change is reported to a caller exactly once.
TEST_F(RenderContextTest, SnapshotReportsEveryChangeOnce)
{
    RenderSizes sizes = {};
    uint32_t seen = 0;
    EXPECT_TRUE(render_sizes_get(ctx, &sizes, &seen)) << "creation published the sizes";
    EXPECT_EQ(sizes.origin_set, 0);
    // Nothing has changed since the previous call, so the same seen counter gets false.
    EXPECT_FALSE(render_sizes_get(ctx, &sizes, &seen));

    CommandBuffer *buf = stream();
    // Running a set-origin command republishes the sizes, which now carry origin_set and the
    // origin coordinates.
    draw_write_set_origin(buf, 640.0f, 360.0f, -1);
    run(buf);
    EXPECT_TRUE(render_sizes_get(ctx, &sizes, &seen));
    EXPECT_EQ(sizes.origin_set, 1);
    EXPECT_EQ(sizes.origin_x, 640);
    EXPECT_EQ(sizes.origin_y, 360);
    EXPECT_EQ(sizes.output_width, 1280);
    EXPECT_FLOAT_EQ(sizes.render_scale, 1.0f);
    EXPECT_EQ(render_scale_percentage_get(ctx), 100);
    EXPECT_FALSE(render_sizes_get(ctx, &sizes, &seen));
}

// make_context is called twice, and each call replaces ctx. The first builds a portrait canvas,
// and the second builds an hd context whose output is twice the 1280 x 720 canvas.
TEST_F(RenderContextTest, PortraitCanvasIsTallAndHdDrawsInOutputPixels)
{
    make_context(720, 1280, false, RenderSettings{});
    EXPECT_EQ(ctx->logical_width, 720);
    EXPECT_EQ(ctx->logical_height, 1280);
    EXPECT_EQ(ctx->landscape, 0);

    // hd at twice the canvas: a logical 10 x 10 solid covers 20 x 20 pixels.
    make_context(2560, 1440, true, RenderSettings{ 1, 0, 0, 0 });
    EXPECT_FLOAT_EQ(ctx->render_scale, 2.0f);
    EXPECT_EQ(ctx->scale_percentage, 200);
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 0);
    screen_pass(buf, rgba(0, 0, 0));
    solid(buf, 0, 0, 10, 10, rgba(255, 0, 0));
    draw_write_end_pass(buf);
    run(buf);
    std::vector<uint32_t> px = screen();
    // With the bottom-left origin at scale 2, the 10 x 10 logical solid covers columns 0..19 of
    // the last 20 rows, 1420..1439, which is 400 pixels.
    EXPECT_TRUE(rect_is(px, 0, 1420, 20, 1440, rgba(255, 0, 0)));
    EXPECT_EQ(count_of(px, rgba(255, 0, 0)), 400u);
}

// A real window and renderer on SDL's dummy video driver, with the cvars start-up registers.
class RenderWindowTest : public VfsTest
{
protected:
    // Setup order matters. The software render driver hint is set before video starts. The command
    // buffer pool, log and cvars are set up before any test creates a context that reads them.
    void SetUp() override
    {
        VfsTest::SetUp();
        // The render context needs a default font, as a game directory (or the executable) has.
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "font.ttf");
        // SDL reads this hint when a renderer is created, so it must be in place before
        // render_context_create.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(cmdbuf_pool_init());
        ASSERT_TRUE(log_init());
        ASSERT_TRUE(renderer_register_cvars());
        // This registration reports success as the int 1, unlike the bool-returning calls above.
        ASSERT_EQ(game_metadata_register_cvars(), 1);
    }

    // Teardown runs roughly in the reverse order of SetUp, and the video subsystem is quit before
    // the hints are reset.
    void TearDown() override
    {
        log_shutdown();
        cvar_shutdown();
        cmdbuf_pool_shutdown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Hints are process-wide: leave none behind for later tests.
        for (const char *hint : { SDL_HINT_RENDER_DRIVER, SDL_HINT_RENDER_SCALE_QUALITY, SDL_HINT_ORIENTATIONS,
                                  SDL_HINT_MOUSE_RELATIVE_MODE_WARP, SDL_HINT_RENDER_LINE_METHOD,
                                  SDL_HINT_RENDER_BATCHING }) {
            SDL_ResetHint(hint);
        }
        VfsTest::TearDown();
    }
};

// Each renderer cvar is checked by name for its type, its exact description and its default. Then
// one is changed by name to show that its getter follows the cvar.
TEST_F(RenderWindowTest, RendererCvarsAreRegisteredWithTheirDefaults)
{
    struct Case
    {
        const char *name;
        CvarType type;
        const char *description;
        uint32_t value;
    } cases[] = {
        { "renderer.fullscreen", CVAR_BOOL, "True if we should use the whole display", 0 },
        { "renderer.start_headless", CVAR_BOOL, "True if we shouldn't show a window at startup", 0 },
        { "renderer.vsync", CVAR_BOOL, "True if we should sync-to-vblank when presenting", 1 },
        { "renderer.background_sleep", CVAR_UINT,
          "Milliseconds to sleep per frame when in the background (zero to disable)", 50 },
    };
    for (const Case &c : cases) {
        CvarType type = (CvarType)0;
        const char *description = nullptr;
        // cvar_find returns the cvar's storage and fills in its type and description. It returns
        // null if the name isn't registered.
        void *storage = cvar_find(c.name, &type, &description);
        ASSERT_NE(storage, nullptr) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_STREQ(description, c.description);
        // Bool and uint cvars alike are read as a uint32_t here, so this assumes both are stored
        // in 32 bits.
        EXPECT_EQ(*(uint32_t *)storage, c.value) << c.name;
    }
    EXPECT_EQ(renderer_background_sleep_ms(), 50u);
    // cvar_set_by_name parses the text and reports 1 on success, and renderer_background_sleep_ms
    // reads the new value at once.
    EXPECT_EQ(cvar_set_by_name("renderer.background_sleep", "0"), 1);
    EXPECT_EQ(renderer_background_sleep_ms(), 0u);
}

// The metadata file decides the canvas orientation and the scale quality hint.
// "orientation=Portrait" with a capital letter is expected to leave the canvas landscape, so only
// the exact lowercase value turns it. A scale_quality of 5 is out of range and gives "0".
TEST_F(RenderWindowTest, OrientationAndScaleQualityComeFromTheMetadata)
{
    struct Case
    {
        const char *metadata;
        int32_t logical_w, logical_h;
        const char *quality_hint;
    } cases[] = {
        { "orientation=portrait\nscale_quality=2\n", 720, 1280, "2" },
        { "orientation=Portrait\nscale_quality=5\n", 1280, 720, "0" },
        { "scale_quality=1\n", 1280, 720, "1" },
    };
    for (const Case &c : cases) {
        // Each case rewrites the metadata file and reloads it before creating a new context, so no
        // setting carries over from the case before.
        put("metadata/game_metadata.txt", c.metadata);
        game_metadata_load("metadata/game_metadata.txt");
        RenderContext *ctx = render_context_create();
        ASSERT_NE(ctx, nullptr) << SDL_GetError();
        EXPECT_EQ(ctx->logical_width, c.logical_w) << c.metadata;
        EXPECT_EQ(ctx->logical_height, c.logical_h) << c.metadata;
        EXPECT_EQ(ctx->landscape, c.logical_w > c.logical_h ? 1 : 0);
        EXPECT_STREQ(SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY), c.quality_hint) << c.metadata;
        // The window fits the display with the canvas's aspect (the dummy display is 1024 x 768).
        int w = 0, h = 0;
        SDL_GetWindowSize(ctx->window, &w, &h);
        SDL_Rect display;
        ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
        int32_t ew = 0, eh = 0;
        // The expected window size is computed from the display's real bounds with the same
        // function the first test checks, not written in by hand.
        render_initial_window_size(c.logical_w, c.logical_h, display.w, display.h, &ew, &eh);
        EXPECT_EQ(w, ew) << c.metadata;
        EXPECT_EQ(h, eh) << c.metadata;
        EXPECT_EQ(ctx->window_id, SDL_GetWindowID(ctx->window));
        EXPECT_NE(ctx->placeholder, nullptr);
        EXPECT_GT(ctx->max_texture_size, 0);
        EXPECT_LE(ctx->max_texture_size, RENDER_MAX_TEXTURE_SIZE_CAP);
        // The context is destroyed in every case so the next one creates a fresh window under the
        // new metadata.
        render_context_destroy(ctx);
    }
}
