// sim_clock.h - the simulation thread's 60 Hz deadline grid, in performance-counter units.
// Ticks start on a fixed grid; a late tick is followed at once by the next ones until the grid
// is reached again, except that a loop more than one second behind (a debugger, a suspended
// machine) restarts the grid instead of running hundreds of ticks back to back.
#pragma once

#include <cstdint>

struct SimClock
{
    int64_t tick_period; // frequency / 60
    int64_t one_ms;      // frequency / 1000
    int64_t one_second;  // frequency
    int64_t deadline;    // counter value at which the next tick may start
};

void sim_clock_init(SimClock *clock, uint64_t frequency, int64_t now);
// Moves the deadline after a tick: one period on, or to just before now after a return from
// the background (timing_reset) or when more than a second behind.
void sim_clock_advance(SimClock *clock, int64_t now, bool timing_reset);

// The time source the wait uses; tests pass a fake one.
struct SimClockSource
{
    int64_t (*now)(void *user);
    void (*sleep_ms)(void *user, uint32_t ms);
    void *user;
};
// Sleeps 1 ms at a time while at least 2 ms remain, then spins until the deadline.
void sim_clock_wait(const SimClock *clock, const SimClockSource *source);
