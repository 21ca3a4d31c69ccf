// The native loops and args.fn as a game sees them after the real start-up bound them.
#include <gtest/gtest.h>

#include "harness.h"

TEST(FnTest, AGameUsesTheNativeLoopsAndArgsFn)
{
    E2eOptions o;
    o.fixture = "fn_helpers";
    o.args = { "{game}" };
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/fn.txt"),
              "[2, 4, 6]\n[2, 3, 4]\na0,b1\n6\ntrue\n\"\\n[1\\n {:a 2}]\"");
    if (!::testing::Test::HasFailure()) {
        e2e_cleanup(run);
    }
}
