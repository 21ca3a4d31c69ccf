// The quit watchdog's grace, counted on the millisecond clock it is handed, which thread it
// finds holding a quit, and the reasons it logs.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "base/quit_watch.h"

// A request is overdue once 5000 ms or more have passed; in the wrap cases 0xFFFFF000 + 5000
// overflows to 0x388, yet the unsigned difference is still 5000, so the 32-bit wrap must not hide
// the grace running out.
TEST(QuitWatch, AQuitIsOverdueFiveSecondsAfterItWasAskedForAcrossTheClocksWrap)
{
    struct Case { uint32_t requested_ms, now_ms; bool overdue; } cases[] = {
        { 0, 100000, false },                 // none asked for
        { 1000, 1000, false },
        { 1000, 5999, false },
        { 1000, 6000, true },
        { 0xFFFFF000u, 0xFFFFF000u + 4999, false },
        { 0xFFFFF000u, 0xFFFFF000u + 5000, true }, // past the 32-bit clock's wrap
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quit_watch_overdue(c.requested_ms, c.now_ms), c.overdue) << c.requested_ms << " " << c.now_ms;
    }
}

// The tick holds the quit if it began at or before the request, if no quit is noted yet (requested
// 0), or if it has run long, 1100 ms in the 4900 to 6000 case; a tick_began_ms of 0 means no tick
// is running, and a 10 ms tick after the request names the render thread, also across the wrap.
TEST(QuitWatch, ATickThatBeganBeforeTheQuitOrRanOverASecondHoldsItElseTheRenderThreadDoes)
{
    const QuitHolder TICK = QUIT_HELD_BY_TICK, RENDER = QUIT_HELD_BY_RENDER;
    struct Case { const char *name; uint32_t tick_began_ms, requested_ms, now_ms; QuitHolder holder; } cases[] = {
        { "stuck since before the quit", 900, 1000, 6000, TICK },
        { "began as the quit came", 1000, 1000, 6000, TICK },
        { "second signal 300 ms into a stuck tick", 700, 900, 1000, TICK },
        { "no tick in progress: the simulation waits or is done", 0, 1000, 6000, RENDER },
        { "a short tick after the quit: ticks go on", 5990, 1000, 6000, RENDER },
        { "began after the quit and stuck for a second", 4900, 1000, 6000, TICK },
        { "quit not noted yet, tick already running", 500, 0, 600, TICK },
        { "began before the quit across the clock's wrap", 0xFFFFFF00u, 0x100u, 0x100u + 5000, TICK },
        { "short tick after the quit across the wrap", 0x100u + 4990, 0xFFFFFF00u, 0x100u + 5000, RENDER },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quit_watch_holder(c.tick_began_ms, c.requested_ms, c.now_ms), c.holder) << c.name;
    }
}

TEST(QuitWatch, EachWayOfQuittingNamesTheThreadThatHeldIt)
{
    // Signal number 0 stands for the 5-second grace running out rather than a second signal; the
    // holder chooses which thread's phrase ends the line.
    struct Case { int signal_number; QuitHolder holder; const char *line; } cases[] = {
        { 0, QUIT_HELD_BY_TICK, "Quitting: the game's tick did not return within 5 seconds." },
        { SIGTERM, QUIT_HELD_BY_TICK, "Quitting: a second SIGTERM arrived before the game's tick returned." },
        { SIGINT, QUIT_HELD_BY_TICK, "Quitting: a second SIGINT arrived before the game's tick returned." },
        { 0, QUIT_HELD_BY_RENDER, "Quitting: the render thread did not end its loop within 5 seconds." },
        { SIGTERM, QUIT_HELD_BY_RENDER, "Quitting: a second SIGTERM arrived before the render thread ended its loop." },
        { SIGINT, QUIT_HELD_BY_RENDER, "Quitting: a second SIGINT arrived before the render thread ended its loop." },
    };
    for (const Case &c : cases) {
        // The returned C string is wrapped in std::string so its text, not its pointer, is
        // compared.
        EXPECT_EQ(std::string(quit_watch_reason(c.signal_number, c.holder)), c.line);
    }
}
