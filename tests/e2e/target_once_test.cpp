// Render targets drawn once while their images decode off the frame: each shows every image it
// names once they are decoded, and a target drawn over without clearing is drawn over once.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "target_once.h"

using TargetOnceTest = E2eTest;

TEST_F(TargetOnceTest, ATargetDrawnOnceShowsEveryImageItNamesOnceTheyAreDecoded)
{
    // Sixteen 512 x 512 tiles drawn into a target in the first tick only: the sixteenth passed
    // the frame's in-line decoding budget, went to the decoder thread, and the pass that named it
    // was never drawn again: the tile was missing for good (15 of 16 shown), and so were every
    // 1024 x 1024 tile past the budget and the 2048 x 2048 image. A pass drawn over its target
    // without clearing was drawn again each time the render loop showed its frame again (here
    // while the next tick spins): its translucent blue piled up over the red.
    using namespace target_once;
    E2eOptions o;
    Seen seen;
    std::string shot = run_until_drawn(&run, o, &seen);
    EXPECT_FALSE(run.timed_out);
    EXPECT_FALSE(shot.empty()) << "no screenshot showed every image: the last showed " << seen.small
                               << " of 16 small tiles, " << seen.large << " of 16 large, the 2048 x 2048 image "
                               << (seen.big ? "" : "not ") << "and the 4096 x 4096 one " << (seen.late ? "" : "not");
    EXPECT_NEAR(seen.over.r, OVER_ONCE.r, 6) << "the blue went over the red more than once: " << seen.over.r << ", "
                                             << seen.over.g << ", " << seen.over.b;
    EXPECT_NEAR(seen.over.g, OVER_ONCE.g, 6);
    EXPECT_NEAR(seen.over.b, OVER_ONCE.b, 6);
    std::string log = e2e_read_file(run.install_dir + "/logs/targetonce.log");
    EXPECT_EQ(log.find("* ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("EXCEPTION"), std::string::npos) << log;
}
