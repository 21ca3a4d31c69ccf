// The quit watchdog's grace, counted on the millisecond clock it is handed, and the reasons it
// logs.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "base/quit_watch.h"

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

TEST(QuitWatch, EachWayOfQuittingHasItsLine)
{
    EXPECT_EQ(std::string(quit_watch_reason(0)), "Quitting: the game's tick did not return within 5 seconds.");
    EXPECT_EQ(std::string(quit_watch_reason(SIGTERM)), "Quitting: a second SIGTERM arrived before the game's tick returned.");
    EXPECT_EQ(std::string(quit_watch_reason(SIGINT)), "Quitting: a second SIGINT arrived before the game's tick returned.");
}
