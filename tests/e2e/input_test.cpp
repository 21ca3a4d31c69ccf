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

// Quick taps as xdotool's key makes them (press and release a few milliseconds apart, most
// inside one step): every tap is seen in key_down, then in key_up. (A late frame can still
// run a step between a press and its release, so a tap may be held for a step.)
TEST_F(InputE2e, EveryQuickTapIsSeenPressedAndReleased)
{
    E2eOptions o = window_game("input_taps");
    std::string driven;
    o.while_running = [&](pid_t, const E2eRun &r) {
        if (!focus_when_ready(r, "Input Taps Test", &driven)) {
            driven = "the game never got ready";
            return;
        }
        // Each tap once the game has seen the last one go up, so no two taps share a step
        // (two taps in one step are one press) however late a frame runs.
        // Half as xdotool's key makes them, half with no hold at all: keydown and keyup sent back
        // to back with no delay.
        for (int i = 1; i <= 30; i++) {
            driven += x_display_xdotool(x.display, i % 2 ? "key r" : "keydown --delay 0 r keyup --delay 0 r");
            if (!e2e_wait_for(r.game_dir + "/seen.txt", "ups=" + std::to_string(i) + "\n", 10000)) {
                driven += "tap " + std::to_string(i) + " never went up\n";
                return;
            }
        }
    };
    run = e2e_run(o);
    std::string seen = e2e_read_file(run.game_dir + "/seen.txt");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(seen, "downs=30\nups=30\n") << driven;
}

// Two keys pressed and released together, the four events back to back with no delay so they
// share one step: neither press is lost, each is seen going up, and neither stays held.
TEST_F(InputE2e, TwoKeysTappedTogetherAreBothSeenAndNeitherStaysHeld)
{
    E2eOptions o = window_game("input_taps");
    std::string driven;
    o.while_running = [&](pid_t, const E2eRun &r) {
        if (!focus_when_ready(r, "Input Taps Test", &driven)) {
            driven = "the game never got ready";
            return;
        }
        for (int i = 1; i <= 10; i++) {
            driven += x_display_xdotool(x.display, "keydown --delay 0 a b keyup --delay 0 a b");
            std::string ups = "a_ups=" + std::to_string(i) + "\nb_ups=" + std::to_string(i) + "\n";
            if (!e2e_wait_for(r.game_dir + "/pairs.txt", ups, 10000)) {
                driven += "pair " + std::to_string(i) + " never went up\n";
                return;
            }
        }
    };
    run = e2e_run(o);
    std::string pairs = e2e_read_file(run.game_dir + "/pairs.txt");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(pairs.find("a_downs=10\nb_downs=10\na_ups=10\nb_ups=10\n"), std::string::npos) << pairs << driven;
    EXPECT_NE(pairs.find("held=none\n"), std::string::npos) << pairs;
    EXPECT_EQ(pairs.find("together=0\n"), std::string::npos) << "no pair shared a step: " << pairs;
}

// Keys held past the autorepeat delay, with Shift pressed during the hold: the repeats of 1
// then say "!" and shift. Whatever the order, once every key is up nothing is held; and
// while one of two keys is still down, only it is held.
TEST_F(InputE2e, KeysHeldPastTheRepeatDelayUnderShiftLeaveNothingHeld)
{
    struct Case
    {
        const char *name, *keys, *seen_on_the_way;
    } cases[] = {
        {"Shift during the hold of 1, 1 let go first",
         "keydown 1 sleep 1 keydown Shift_L sleep 0.5 keyup 1 sleep 0.2 keyup Shift_L", "held=exclamation_point,one,"},
        {"Shift during the hold of 1, Shift let go first",
         "keydown 1 sleep 1 keydown Shift_L sleep 0.5 keyup Shift_L sleep 0.5 keyup 1", "held=exclamation_point,one\n"},
        {"Shift before 1", "keydown Shift_L sleep 0.2 keydown 1 sleep 1 keyup 1 sleep 0.3 keyup Shift_L",
         "held=shift,shift_left\n"},
        {"Shift after 1 is let go", "keydown 1 sleep 1 keyup 1 keydown Shift_L sleep 0.5 keyup Shift_L",
         "held=shift,shift_left\n"},
        {"two keys held, the first let go first", "keydown a sleep 0.3 keydown b sleep 1 keyup a sleep 0.5 keyup b",
         "held=b\n"},
        {"two keys held, the second let go first", "keydown a sleep 0.3 keydown b sleep 1 keyup b sleep 0.5 keyup a",
         "held=a\n"},
    };
    E2eOptions o = window_game("input_holds");
    std::string driven, failures;
    o.while_running = [&](pid_t, const E2eRun &r) {
        std::string path = r.game_dir + "/held.txt";
        if (!focus_when_ready(r, "Input Holds Test", &driven)) {
            failures = "the game never got ready";
            return;
        }
        for (const Case &c : cases) {
            size_t before = e2e_read_file(path).size();
            driven += x_display_xdotool(x.display, std::string(c.keys) + " sleep 0.5");
            std::string lines = e2e_read_file(path).substr(before);
            if (lines.find(c.seen_on_the_way) == std::string::npos ||
                lines.size() < 6 || lines.compare(lines.size() - 6, 6, "held=\n") != 0) {
                failures += std::string(c.name) + ":\n" + lines + "\n";
            }
        }
        driven += x_display_xdotool(x.display, "key q");
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(failures, "") << driven;
}

// Num Lock and Caps Lock on, as many desktops start: Shift+1 and Shift+/ still give "!" and "?"
// (SDL reports the lock states in the modifier mask beside Shift), and a alone stays a.
TEST_F(InputE2e, LockKeysDoNotChangeWhatShiftGives)
{
    E2eOptions o = window_game("input_locks");
    std::string driven;
    o.while_running = [&](pid_t, const E2eRun &r) {
        if (!focus_when_ready(r, "Input Locks Test", &driven)) {
            driven = "the game never got ready";
            return;
        }
        driven += x_display_xdotool(x.display, "key Num_Lock sleep 0.2 key shift+1 sleep 0.2 key shift+slash sleep 0.2 "
                                               "key Caps_Lock sleep 0.2 key a sleep 0.2 key shift+1 sleep 0.2 "
                                               "key Caps_Lock sleep 0.2 key Num_Lock sleep 0.2 key shift+1 sleep 0.2");
        driven += x_display_xdotool(x.display, "key q");
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/down.txt"),
              "exclamation_point char=!\n"
              "question_mark char=?\n"
              "a char=a\n"
              "exclamation_point char=!\n"
              "exclamation_point char=!\n"
              "q char=q\n")
        << driven;
}
