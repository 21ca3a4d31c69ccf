// sim_clock.cpp - deadline arithmetic and the wait of the simulation loop.
#include "base/sim_clock.h"

void sim_clock_init(SimClock *clock, uint64_t frequency, int64_t now)
{
    // Integer division truncates: a 10 MHz counter gives 166666 counts per tick, so 60 ticks come
    // 40 counts short of a second.
    clock->tick_period = (int64_t)(frequency / 60);
    clock->one_ms = (int64_t)(frequency / 1000);
    clock->one_second = (int64_t)frequency;
    clock->deadline = now;
}

void sim_clock_advance(SimClock *clock, int64_t now, bool timing_reset)
{
    if (timing_reset) {
        // One millisecond before now, so the next wait returns at once.
        clock->deadline = now - clock->one_ms;
        return;
    }
    clock->deadline += clock->tick_period;
    if (now - clock->deadline > clock->one_second) {
        clock->deadline = now;
    }
}

void sim_clock_wait(const SimClock *clock, const SimClockSource *source)
{
    int64_t now = source->now(source->user);
    // Sleeping only while 2 ms remain leaves a margin for a sleep that overshoots, and the spin
    // below ends exactly on the deadline.
    while (clock->deadline - now >= 2 * clock->one_ms) {
        source->sleep_ms(source->user, 1);
        now = source->now(source->user);
    }
    while (now < clock->deadline) {
        now = source->now(source->user);
    }
}
