// FpsCounter: the rate over eight closed windows of at least 125 ms and the open one.
#include <gtest/gtest.h>

#include "base/fps_counter.h"

// Frame i arrives at i * step_ms, so the first frame comes at step_ms, not 0; the last rate is
// returned.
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
    // 1000 / 16 = 62.5 frames per second.
    EXPECT_EQ(run_steady(16, 600), 63u); // 62.5 rounds half up
}

TEST(FpsCounter, ZeroElapsedTimeReportsZero)
{
    FpsCounter c = {};
    // With no time elapsed, the rate is 0.
    EXPECT_EQ(fps_counter_update_at(&c, 0), 0u);
}

TEST(FpsCounter, LogDeadlineCatchesUpOnePeriodPerCallAndSurvivesTheClockWrapping)
{
    // 1000 before 3500 is due at 1000, 2000 and 3000, leaving 4000; 0xFFFFFF00 + 1000 wraps to
    // 0x000002E8, still past now 0x10, so one call.
    struct Case { const char *name; uint32_t deadline; uint32_t now; int due_calls; uint32_t next; } cases[] = {
        { "a first tick at 3500", 1000, 3500, 3, 4000 },
        { "not yet", 1000, 999, 0, 1000 },
        { "exactly on time", 1000, 1000, 1, 2000 },
        { "past the signed range", 0x7FFFFF00u, 0x80000010u, 1, 0x800002E8u },
        { "the clock wrapped", 0xFFFFFF00u, 0x00000010u, 1, 0x000002E8u },
    };
    for (const Case &c : cases) {
        uint32_t deadline = c.deadline;
        int due = 0;
        // The cap of 10 stops the loop if fps_log_due never stops reporting due.
        while (due < 10 && fps_log_due(&deadline, c.now, 1000)) {
            due++;
        }
        EXPECT_EQ(due, c.due_calls) << c.name;
        EXPECT_EQ(deadline, c.next) << c.name;
    }
}
