// FpsCounter: the rate over eight closed windows of at least 125 ms and the open one.
#include <gtest/gtest.h>

#include "core/fps_counter.h"

static unsigned run_steady(uint32_t step_ms, int frames)
{
    FpsCounter c = {};
    unsigned rate = 0;
    for (int i = 1; i <= frames; i++) {
        rate = fps_counter_update_at(&c, (uint32_t)i * step_ms);
    }
    return rate;
}

TEST(FpsCounter, ReportsTheSteadyRateOnceTheRingIsFull)
{
    EXPECT_EQ(run_steady(20, 200), 50u);
    EXPECT_EQ(run_steady(1000, 20), 1u);
    EXPECT_EQ(run_steady(16, 600), 63u); // 62.5 rounds half up
}

TEST(FpsCounter, ZeroElapsedTimeReportsZero)
{
    FpsCounter c = {};
    EXPECT_EQ(fps_counter_update_at(&c, 0), 0u);
}
