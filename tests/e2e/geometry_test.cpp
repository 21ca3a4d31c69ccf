// The geometry functions from a real game: the natives are bound at start-up, args.geometry,
// Hash rectangles and the mouse reach them.
#include <gtest/gtest.h>

#include "harness.h"

TEST(GeometryGame, CollisionFunctionsAnswerInsideTheTick)
{
    E2eOptions o;
    o.fixture = "geometry";
    o.args = { "{game}" };
    o.timeout_s = 60;
    E2eRun run = e2e_run(o);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/geometry.txt"),
              "intersect true false\n"
              "first 1\n"
              "tree 1\n"
              "collisions 1-p 2-p p-2\n" // the player finds wall 2, in a node searched before wall 1's
              "mouse true\n"
              "inside true\n"
              "error * ERROR: ~Geometry::intersect_rect~\n"
              "scale {:x=>84.0, :y=>84.0, :w=>64, :h=>64}\n"
              "centre {:x=>124.0, :y=>124.0, :w=>32, :h=>32}\n"
              "angle 45 28.284\n"
              "deprecated intersects_rect? (with an \"s\") has been deprecated.\n")
        << run.err;
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}
