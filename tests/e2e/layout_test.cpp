// The layout grid and easing from a real game: a portrait game's args.layout has the portrait
// grid over the 720x1280 canvas, and args.easing answers inside the tick.
#include <gtest/gtest.h>

#include "harness.h"

TEST(LayoutGame, PortraitGameGetsThePortraitGrid)
{
    E2eOptions o;
    o.fixture = "layout_portrait";
    o.args = { "{game}" };
    o.timeout_s = 60;
    E2eRun run = e2e_run(o);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/layout.txt"),
              "grid 24 12 portrait 720 1280\n"
              "first 52 1209 48 48\n"
              "last 624 13\n"
              "same true\n"
              "ease 0.5625 1.0\n")
        << run.err;
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}
