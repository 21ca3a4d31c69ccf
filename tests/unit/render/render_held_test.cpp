// Render-target passes that meet an image still decoding off the frame: held from that sprite on
// and drawn on, in order, once the image lands; never held or drawn twice, whichever way the
// render loop runs the frames (older frames, the kept frame drawn again).
#include <vector>

#include "render/render_frame.h"
#include "render/render_held.h"
#include "unit/log_capture.h"
#include "unit/render_fixture.h"

static const uint32_t RED = rgba(255, 0, 0), GREEN = rgba(0, 255, 0), BLACK = rgba(0, 0, 0),
                      HALF_BLUE = rgba(0, 0, 255, 128), HALF_RED = rgba(255, 0, 0, 128),
                      CLEAR = rgba(0, 0, 0, 0);

class RenderHeldTest : public RenderQueueTest
{
protected:
    void SetUp() override
    {
        RenderQueueTest::SetUp();
        // Green, and past any frame's in-line decoding budget (9 million pixels, 36 MB): the frame
        // that first draws it hands it to the decoder thread, and it stays loading to that
        // frame's end.
        put_png("costly.png", 3000, 3000, std::vector<uint32_t>((size_t)3000 * 3000, GREEN));
    }

    // A frame that opens its passes: the origin, then DRAW_OP_PASSES of count.
    CommandBuffer *frame(int passes)
    {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        draw_write_passes(buf, passes, 0);
        return buf;
    }

    // The screen pass that shows target at (0, 0), 100 x 100, over black.
    static void show(CommandBuffer *buf, const char *target)
    {
        screen_pass(buf, BLACK);
        sprite(buf, target, at(0, 0, 100, 100));
        draw_write_end_pass(buf);
    }

    // Queues a frame that shows target, then renders frames (the kept frame drawn again) until
    // nothing is held: a guard, not a measure.
    bool settle_showing(const char *target)
    {
        CommandBuffer *next = frame(1);
        show(next, target);
        queue(next);
        for (int i = 0; i < 60000 && ctx->held.head; i++) {
            render_frame(ctx);
            SDL_Delay(1);
        }
        render_frame(ctx);
        return !ctx->held.head;
    }

    // The shown target's left and right halves, on the screen's bottom-left 100 x 100.
    uint32_t left() { return at_px(screen(), 25, 670); }
    uint32_t right() { return at_px(screen(), 75, 670); }
};

// Half blue over green, as alpha blending makes it once; twice would be (0, 63, 191).
static bool blue_once_over_green(uint32_t c)
{
    int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
    return r == 0 && std::abs(g - 127) <= 2 && std::abs(b - 128) <= 2;
}

TEST_F(RenderHeldTest, APassHeldAtAnImageStillLoadingIsDrawnOnFromThereOnceItLands)
{
    // The pass stops at the costly sprite: the red before it shows at once, the blue after it
    // waits, and once the image lands the rest is drawn over what was there, once. Before, the
    // pass drew nothing for the image and was never drawn again: the target kept the hole.
    CommandBuffer *buf = frame(2);
    target_pass(buf, "t", 100, 100, CLEAR);
    solid(buf, 0, 0, 50, 100, RED);
    sprite(buf, "costly.png", at(0, 0, 100, 100));
    solid(buf, 50, 0, 50, 100, HALF_BLUE);
    draw_write_end_pass(buf);
    show(buf, "t");
    queue(buf);
    render_frame(ctx);
    EXPECT_EQ(ctx->held.count, 1);
    EXPECT_EQ(left(), RED) << "drawn up to the sprite that waits";
    EXPECT_EQ(right(), BLACK) << "nothing after it yet";

    ASSERT_TRUE(settle_showing("t")) << "the image never landed";
    EXPECT_EQ(left(), GREEN) << "the image, over the red before it";
    EXPECT_TRUE(blue_once_over_green(right())) << std::hex << right();
}

TEST_F(RenderHeldTest, APassDrawingOverATargetWaitsBehindThePassesHeldForIt)
{
    // Two frames arrive together (the first runs as an older frame): the second draws half blue
    // over the target without clearing it. It goes after the held image, so the blue lies over
    // the green once, rather than under it.
    CommandBuffer *first = frame(2);
    target_pass(first, "t", 100, 100, CLEAR);
    sprite(first, "costly.png", at(0, 0, 100, 100));
    draw_write_end_pass(first);
    show(first, "t");
    CommandBuffer *second = frame(2);
    target_pass(second, "t", 100, 100, CLEAR, 0, 0);
    solid(second, 0, 0, 100, 100, HALF_BLUE);
    draw_write_end_pass(second);
    show(second, "t");
    queue(first);
    queue(second);
    render_frame(ctx);
    EXPECT_EQ(ctx->held.count, 2);
    EXPECT_EQ(left(), BLACK) << "the blue waits behind the image";

    ASSERT_TRUE(settle_showing("t")) << "the image never landed";
    EXPECT_TRUE(blue_once_over_green(left())) << std::hex << left();
}

TEST_F(RenderHeldTest, ATargetDrawingATargetWithHeldPassesWaitsForThem)
{
    // "outer" draws "inner", drawn once and held for its image: outer waits too, and shows the
    // image once it lands. Before, outer kept the empty inner it was drawn with.
    CommandBuffer *buf = frame(3);
    target_pass(buf, "inner", 100, 100, CLEAR);
    sprite(buf, "costly.png", at(0, 0, 100, 100));
    draw_write_end_pass(buf);
    target_pass(buf, "outer", 100, 100, CLEAR);
    sprite(buf, "inner", at(0, 0, 100, 100));
    draw_write_end_pass(buf);
    show(buf, "outer");
    queue(buf);
    render_frame(ctx);
    EXPECT_EQ(ctx->held.count, 2);

    ASSERT_TRUE(settle_showing("outer")) << "the image never landed";
    EXPECT_EQ(left(), GREEN);
}

TEST_F(RenderHeldTest, TheKeptFrameDrawnAgainNeitherHoldsNorDrawsOverTwice)
{
    // With no new frame the last one is drawn again: a pass held in it is held once (the next
    // drawings leave it to what is held), and a pass that draws over its target without clearing
    // it is drawn over once. Before, each drawing piled the half blue on again.
    CommandBuffer *held = frame(2);
    target_pass(held, "t", 100, 100, CLEAR);
    sprite(held, "costly.png", at(0, 0, 100, 100));
    draw_write_end_pass(held);
    show(held, "t");
    queue(held);
    for (int i = 0; i < 5; i++) {
        render_frame(ctx);
        EXPECT_LE(ctx->held.count, 1) << "drawing " << i;
    }

    CommandBuffer *red = frame(2);
    target_pass(red, "u", 100, 100, CLEAR);
    solid(red, 0, 0, 100, 100, HALF_RED);
    draw_write_end_pass(red);
    show(red, "u");
    CommandBuffer *over = frame(2);
    target_pass(over, "u", 100, 100, CLEAR, 0, 0);
    solid(over, 0, 0, 100, 100, HALF_BLUE);
    draw_write_end_pass(over);
    show(over, "u");
    queue(red);
    render_frame(ctx);
    queue(over);
    for (int i = 0; i < 4; i++) {
        render_frame(ctx);
    }
    // Half red over transparent, then half blue once, over black: (48, 0, 96); blue piled on
    // four times comes to about (7, 0, 232).
    uint32_t c = left();
    int r = c & 255, b = (c >> 16) & 255;
    EXPECT_NEAR(r, 48, 3) << std::hex << c;
    EXPECT_NEAR(b, 96, 3) << std::hex << c;
}

TEST_F(RenderHeldTest, UnloadingATargetDropsItsHeldPasses)
{
    CommandBuffer *buf = frame(1);
    target_pass(buf, "t", 100, 100, CLEAR);
    sprite(buf, "costly.png", at(0, 0, 100, 100));
    draw_write_end_pass(buf);
    queue(buf);
    render_frame(ctx);
    ASSERT_EQ(ctx->held.count, 1);

    CommandBuffer *unload = stream();
    draw_write_text_command(unload, DRAW_OP_UNLOAD_TEXTURE, "t", 1);
    queue(unload);
    render_frame(ctx);
    EXPECT_EQ(ctx->held.count, 0) << "nothing would show what it draws";
}

TEST_F(RenderHeldTest, PastTheLimitHeldPassesAreDrawnAsTheyAre)
{
    // More render targets wait in one frame than may be held: those held are drawn as they are
    // (the image left out), said once, and holding goes on from there.
    ASSERT_TRUE(log_init());
    log_drain();
    const int targets = RENDER_HELD_MAX_PASSES + 10;
    CommandBuffer *buf = frame(targets);
    for (int i = 0; i < targets; i++) {
        std::string name = "t" + std::to_string(i);
        target_pass(buf, name.c_str(), 4, 4, CLEAR);
        sprite(buf, "costly.png", at(0, 0, 4, 4));
        draw_write_end_pass(buf);
    }
    queue(buf);
    render_frame(ctx);
    EXPECT_GT(ctx->held.count, 0);
    EXPECT_LE(ctx->held.count, RENDER_HELD_MAX_PASSES);
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string &w) { return w.find("drawn as they are") != std::string::npos; }),
              1)
        << ::testing::PrintToString(warnings);
    log_shutdown();
}
