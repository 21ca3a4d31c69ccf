// The render frame: which queued frames are drawn fully, partly or again, and the event batch.
#include <filesystem>

#include "base/frame_sync.h"
#include "render/render_frame.h"
#include "render/texture_cache.h"
#include "unit/render_fixture.h"

// Each test queues command buffers for the fixture's context, runs render_frame, then reads back
// the screen, the texture cache, the kept frame or the event queue.
class RenderFrameTest : public RenderQueueTest
{
protected:
    void SetUp() override
    {
        RenderQueueTest::SetUp();
        // Frames write their screenshots into the fixture's directory, where the kept-frame test
        // looks for and removes them.
        render_set_screenshot_dir(dir.c_str());
    }

    // A frame that fills render target `target` with `colour` (non-transient unless asked),
    // uploads the 1 x 1 pixel array `upload`, and clears the screen to `screen_colour`.
    CommandBuffer *frame(const char *target, uint32_t colour, const char *upload, uint32_t screen_colour,
                         int transient = 0)
    {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        // The upload is written before the passes, so the first test can check that it ran for
        // older frames as well as the newest.
        draw_write_pixel_array(buf, upload, (uint32_t)strlen(upload), 1, 1, &colour);
        draw_write_passes(buf, 2, 0);
        // The target pass fills a 10 x 10 render target with the same colour that was uploaded.
        target_pass(buf, target, 10, 10, colour, transient);
        draw_write_end_pass(buf);
        screen_pass(buf, screen_colour);
        draw_write_end_pass(buf);
        return buf;
    }

    bool has_texture(const char *name)
    {
        // A cache entry with no texture counts as absent, so an unloaded image reads false here.
        TextureCacheEntry *e = texture_cache_find(ctx, name);
        return e && e->texture;
    }
};

static const uint32_t WHITE = rgba(255, 255, 255), RED = rgba(255, 0, 0), GREEN = rgba(0, 255, 0),
                      BLUE = rgba(0, 0, 255), BLACK = rgba(0, 0, 0);

TEST_F(RenderFrameTest, OlderFramesFillTargetsAndApplyOneShotsButOnlyTheNewestReachesTheScreen)
{
    CommandBuffer *kept = frame("k", RED, "pk", WHITE);
    queue(kept);
    render_frame(ctx);
    // With the queue empty after one render, the frame just drawn stays as the kept frame.
    ASSERT_EQ(ctx->kept_frame, kept);

    // All three frames go in before one render_frame, so t1 and t2 run as older frames and only t3
    // counts as newest.
    queue(frame("t1", RED, "p1", RED));
    queue(frame("t2", GREEN, "p2", GREEN, 1)); // transient: only drawn when newest
    queue(frame("t3", BLUE, "p3", BLUE));
    render_frame(ctx);

    // 1280 x 720 is the whole screen, so every pixel must be the newest frame's blue.
    EXPECT_EQ(count_of(screen(), BLUE), 1280u * 720u) << "only the newest frame's screen pass shows";
    EXPECT_TRUE(has_texture("p1") && has_texture("p2") && has_texture("p3")) << "every upload ran";
    EXPECT_TRUE(has_texture("t1")) << "older frames still fill their render targets";
    EXPECT_FALSE(has_texture("t2")) << "a transient pass of an older frame is not drawn";
    EXPECT_TRUE(has_texture("t3"));
    EXPECT_EQ(cmdqueue_count(ctx->frames), 0);
    EXPECT_NE(ctx->kept_frame, nullptr);
    EXPECT_NE(ctx->kept_frame, kept) << "the earlier kept frame was released";
    // The kept frame is rewound to position 0 so it can be read from the start when drawn again.
    EXPECT_EQ(ctx->kept_frame->pos, 0u);
}

TEST_F(RenderFrameTest, KeptFrameIsDrawnAgainWithoutItsOneShots)
{
    put_png("img.png", 1, 1, { RED });
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    // The unload and the screenshot are one-shots; 7 and 8 are the lengths of their file names.
    draw_write_text_command(buf, DRAW_OP_UNLOAD_TEXTURE, "img.png", 7);
    draw_write_passes(buf, 1, 1);
    screen_pass(buf, GREEN);
    draw_write_end_pass(buf);
    draw_write_screenshot(buf, "shot.png", 8, 0, 0, 4, 4, 0, 0, 0, 0, 255);
    // The image is loaded first so the unload has a texture to remove.
    ASSERT_NE(texture_load(ctx, "img.png").entry, nullptr);
    queue(buf);
    render_frame(ctx);
    EXPECT_FALSE(has_texture("img.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));

    // The screenshot is removed, the image reloaded and the screen cleared to black, so a repeated
    // one-shot or a skipped redraw would show.
    std::filesystem::remove(dir / "shot.png");
    texture_load(ctx, "img.png");
    SDL_SetRenderDrawColor(ctx->renderer, 0, 0, 0, 255);
    SDL_RenderClear(ctx->renderer);
    // Two renders with no new frame both draw the kept frame again.
    render_frame(ctx);
    render_frame(ctx);
    EXPECT_TRUE(has_texture("img.png")) << "the unload ran once";
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png")) << "the screenshot was taken once";
    EXPECT_EQ(count_of(screen(), GREEN), 1280u * 720u) << "the screen pass is drawn again";
}

TEST_F(RenderFrameTest, ScreenWithoutAScreenPassKeepsTheLastClearColour)
{
    render_frame(ctx);
    EXPECT_EQ(count_of(screen(), BLACK), 1280u * 720u) << "before any frame";

    queue(frame("a", RED, "pa", BLUE));
    render_frame(ctx);
    CommandBuffer *no_screen = stream();
    // A single pass that only fills target "b", with no screen pass.
    draw_write_passes(no_screen, 1, 0);
    target_pass(no_screen, "b", 10, 10, RED);
    draw_write_end_pass(no_screen);
    queue(no_screen);
    SDL_SetRenderDrawColor(ctx->renderer, 0, 0, 0, 255);
    SDL_RenderClear(ctx->renderer);
    // The screen was just cleared to black, so the blue expected here has to come from the last
    // screen clear colour.
    render_frame(ctx);
    EXPECT_EQ(count_of(screen(), BLUE), 1280u * 720u);
}

TEST_F(RenderFrameTest, EventsGoOutInOneBatchAndResizesAreNoticed)
{
    render_frame(ctx);
    EXPECT_EQ(cmdqueue_count(ctx->events), 0) << "no event, no batch";

    SDL_Event user = {};
    user.type = SDL_USEREVENT;
    user.user.code = 42;
    SDL_Event other_window = {};
    other_window.type = SDL_WINDOWEVENT;
    // The window id plus 7 names another window, whose resize must not set window_resized.
    other_window.window.windowID = ctx->window_id + 7;
    other_window.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_Event background = {};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    ASSERT_EQ(SDL_PushEvent(&other_window), 1);
    ASSERT_EQ(SDL_PushEvent(&background), 1);
    // The shared flags are reset so their values after render_frame come only from this frame.
    SDL_AtomicSet(&frame_sync.window_resized, 0);
    SDL_AtomicSet(&frame_sync.background_paused, 0);
    SDL_AtomicSet(&frame_sync.frame_presented, 0);
    render_frame(ctx);

    ASSERT_EQ(cmdqueue_count(ctx->events), 1);
    CommandBuffer *batch = cmdqueue_pop(ctx->events);
    uint64_t n = 0;
    // A batch is an 8-byte event count followed by one fixed-size record per event: 8 + 3 records
    // here.
    memcpy(&n, batch->data, 8);
    EXPECT_EQ(n, 3u);
    ASSERT_EQ(batch->len, 8u + 3 * RENDER_EVENT_RECORD_SIZE);
    SDL_Event first;
    // Records keep push order, so the first one is the user event with code 42.
    memcpy(&first, batch->data + 8, sizeof first);
    EXPECT_EQ(first.type, (uint32_t)SDL_USEREVENT);
    EXPECT_EQ(first.user.code, 42);
    cmdbuf_release(batch);
    EXPECT_EQ(SDL_AtomicGet(&frame_sync.window_resized), 0) << "another window's resize";
    EXPECT_EQ(SDL_AtomicGet(&frame_sync.background_paused), 1);
    EXPECT_EQ(SDL_AtomicGet(&frame_sync.frame_presented), 1);

    RenderSizes sizes;
    uint32_t seen = 0;
    // This call takes the current sizes and updates seen, so the next call reports only a later
    // change.
    render_sizes_get(ctx, &sizes, &seen);
    SDL_Event resize = other_window;
    resize.window.windowID = ctx->window_id;
    ASSERT_EQ(SDL_PushEvent(&resize), 1);
    render_frame(ctx);
    EXPECT_EQ(SDL_AtomicGet(&frame_sync.window_resized), 1);
    EXPECT_TRUE(render_sizes_get(ctx, &sizes, &seen)) << "the sizes were computed again";
    // frame_sync is shared state, so its flags are cleared for the tests that follow.
    SDL_AtomicSet(&frame_sync.background_paused, 0);
    SDL_AtomicSet(&frame_sync.window_resized, 0);
}
