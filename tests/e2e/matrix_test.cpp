// The matrix functions in the real executable: registered at start-up on MatrixFunctions and
// Matrix, with the Vec2 .. Mat4 classes cached, so a game's tick can rotate a vector.
#include <gtest/gtest.h>

#include "harness.h"

TEST(Matrix, AGameRotatesAVectorInItsTick)
{
    E2eOptions o;
    o.fixture = "matrix";
    o.args = { "{game}" };
    o.timeout_s = 30;
    E2eRun run = e2e_run(o);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/matrix.txt"),
              "Vec2 -2.0 1.0\n"
              "Vec2 Float true true\n"
              "Vec2 1.0")
        << run.err;
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}
