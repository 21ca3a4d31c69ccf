// A game written with TICK: its canvas pixel lands eight times larger on screen, and bg!
// changes the background.
#include <gtest/gtest.h>

#include "harness.h"

TEST(TickShorthands, CanvasPixelIsScaledUpAndBgSetsTheBackground)
{
    E2eOptions o;
    o.fixture = "tick_shorthands";
    o.args = { "{game}" };
    o.timeout_s = 60;
    E2eRun run = e2e_run(o);
    ASSERT_FALSE(run.timed_out);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    E2ePng before = e2e_load_png(run.game_dir + "/shot10.png");
    E2ePng after = e2e_load_png(run.game_dir + "/shot30.png");
    ASSERT_EQ(before.width, 1280u);
    ASSERT_EQ(after.height, 720u);
    // The white block is the canvas pixel at 8 x 8: (80, 632) and (87, 639) are its opposite
    // corners and (83, 635) its middle, and it stays white before and after bg! changes the
    // background.
    struct Case { unsigned x, y; } white[] = { { 80, 632 }, { 87, 639 }, { 83, 635 } };
    for (const Case &c : white) {
        EXPECT_EQ(e2e_pixel(before, c.x, c.y), 0xFFFFFFFFu) << c.x << "," << c.y;
        EXPECT_EQ(e2e_pixel(after, c.x, c.y), 0xFFFFFFFFu) << c.x << "," << c.y;
    }
    // Each point lies one pixel past an edge of the block (x 79 and 88, y 631 and 640), plus one
    // farther off, so the block is no larger than 8 x 8; they show the first background before and
    // the second after.
    struct Case outside[] = { { 79, 635 }, { 88, 635 }, { 83, 631 }, { 83, 640 }, { 100, 635 } };
    for (const Case &c : outside) {
        EXPECT_EQ(e2e_pixel(before, c.x, c.y), 0xE6E6E6FFu) << c.x << "," << c.y;
        EXPECT_EQ(e2e_pixel(after, c.x, c.y), 0x282828FFu) << c.x << "," << c.y;
    }
    // The run's files are cleaned up only when every check passed.
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}
