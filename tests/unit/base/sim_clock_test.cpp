// The simulation loop's deadline grid and its wait, against a fake clock.
#include <gtest/gtest.h>

#include "base/sim_clock.h"

struct FakeClock
{
    int64_t now = 0;
    int sleeps = 0;
};

static int64_t fake_now(void *user)
{
    FakeClock *c = (FakeClock *)user;
    return c->now++; // every read moves time on, as a spin would
}

static void fake_sleep(void *user, uint32_t ms)
{
    FakeClock *c = (FakeClock *)user;
    c->sleeps++;
    c->now += (int64_t)ms * 1000;
}

TEST(SimClock, KeepsTheGridAndCatchesUpAfterAShortStall)
{
    SimClock clock;
    sim_clock_init(&clock, 60000, 0); // 1000 units a tick, 60 a millisecond
    EXPECT_EQ(clock.tick_period, 1000);
    EXPECT_EQ(clock.one_ms, 60);
    // A 100 ms stall (6000 units): the next deadlines lie in the past until the grid is reached.
    int64_t now = 6000;
    int late = 0;
    for (int i = 0; i < 10; i++) {
        sim_clock_advance(&clock, now, false);
        if (clock.deadline <= now) {
            late++;
        }
    }
    EXPECT_EQ(clock.deadline, 10000) << "deadlines stay on the grid";
    EXPECT_EQ(late, 6) << "about five quick ticks (plus the one due now)";
}

TEST(SimClock, RestartsTheGridWhenMoreThanASecondBehindOrAfterBackground)
{
    SimClock clock;
    sim_clock_init(&clock, 60000, 0);
    sim_clock_advance(&clock, 200000, false); // over three seconds behind
    EXPECT_EQ(clock.deadline, 200000);
    sim_clock_advance(&clock, 200000, false);
    EXPECT_EQ(clock.deadline, 201000);
    sim_clock_advance(&clock, 300000, true);
    EXPECT_EQ(clock.deadline, 300000 - 60) << "after the background: 1 ms in the past";
}

TEST(SimClock, WaitSleepsWhileTwoMillisecondsRemainThenSpins)
{
    SimClock clock = { 16666, 1000, 1000000, 5500 };
    FakeClock fake;
    SimClockSource source = { fake_now, fake_sleep, &fake };
    sim_clock_wait(&clock, &source);
    EXPECT_GE(fake.now, 5500);
    EXPECT_EQ(fake.sleeps, 4) << "sleeps at 0, 1001, 2002, 3003; 4004 is under 2 ms away";
    FakeClock past;
    past.now = 9000;
    SimClockSource late = { fake_now, fake_sleep, &past };
    sim_clock_wait(&clock, &late);
    EXPECT_EQ(past.sleeps, 0) << "a deadline in the past means no wait";
}
