// Real input into the real executable: an X server of its own (Xvfb), a window on it, and
// xdotool moving the mouse and typing keys; the game writes what args.inputs saw.
// Skipped when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "x_display.h"

class InputE2e : public XWindowTest
{
};

TEST_F(InputE2e, TheGameSeesAKeyTypedAndTheMouseMovedInItsWindow)
{
    E2eOptions o = window_game("input");
    std::string driven;
    o.while_running = [&](pid_t, const E2eRun &r) {
        if (!focus_when_ready(r, "Input Test", &driven)) {
            driven = "the game never got ready";
            return;
        }
        // The 1280x720 window sits in the middle of the 1920x1080 screen; no window manager
        // moves it, so window coordinates are canvas coordinates.
        driven += x_display_xdotool(x.display, "mousemove --sync --window " + window + " 300 200");
        // Held for a while, so the press and the release fall into different ticks.
        driven += x_display_xdotool(x.display, "keydown a sleep 0.3 keyup a");
        e2e_wait_for(r.game_dir + "/seen.txt", "released=a", 10000);
    };
    run = e2e_run(o);
    std::string seen = e2e_read_file(run.game_dir + "/seen.txt");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(seen.find("mouse=300.0,520.0\n"), std::string::npos)
        << "window (300, 200) is canvas (300, 200), grid (0.0 + 300, 720 - 200.0)\n" << seen << driven;
    EXPECT_NE(seen.find("key=a\nchar=a\n"), std::string::npos) << seen << driven;
    EXPECT_NE(seen.find("released=a\n"), std::string::npos) << seen << driven;
    EXPECT_NE(seen.find("text=a\n"), std::string::npos) << seen << driven;
}

// A modifier pressed between a key's press and its release changes the key's names ("1"
// becomes "!"): the release still clears the names the press set.
TEST_F(InputE2e, AKeyReleasedUnderAnotherModifierIsNoLongerHeld)
{
    E2eOptions o = window_game("input_modifiers");
    std::string driven;
    o.while_running = [&](pid_t, const E2eRun &r) {
        if (!focus_when_ready(r, "Input Modifiers Test", &driven)) {
            driven = "the game never got ready";
            return;
        }
        driven += x_display_xdotool(x.display,
                                    "keydown 1 sleep 0.2 keydown Shift_L sleep 0.2 keyup 1 sleep 0.2 keyup Shift_L");
        e2e_wait_for(r.game_dir + "/seen.txt", "held=", 10000);
    };
    run = e2e_run(o);
    std::string seen = e2e_read_file(run.game_dir + "/seen.txt");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(seen, "one_down=true\nheld=\n") << driven;
}
