// The console under real keys: an X server of its own (Xvfb) and xdotool typing into the
// window. Backtick opens it, a typed command and Enter put its answer in the log, Up recalls
// the command and Escape clears it; the game sees none of those keys. After an exception,
// what is typed replaces the reset the engine suggests. Skipped when Xvfb or xdotool is not
// installed.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "x_display.h"

class ConsoleKeysE2e : public XWindowTest
{
};

TEST_F(ConsoleKeysE2e, BacktickOpensEnterAnswersUpRecallsEscapeClears)
{
    E2eOptions o = window_game("console_keys");
    std::string driven, stage;
    o.while_running = [&](pid_t, const E2eRun &r) {
        std::string console = r.game_dir + "/console.txt";
        if (!focus_when_ready(r, "Console Keys Test", &driven)) {
            stage = "the game never got ready";
            return;
        }
        // Each key is held a while, as a person types.
        driven += x_display_xdotool(x.display, "keydown grave sleep 0.2 keyup grave");
        if (!e2e_wait_for(console, "visible=true", 10000)) {
            stage = "backtick did not open the console";
            return;
        }
        // Enter acts only once the panel has slid more than half way down.
        driven += x_display_xdotool(x.display, "sleep 1.2 type --delay 120 '1+1'");
        if (!e2e_wait_for(console, "PROMPT=1+1\n", 10000)) {
            stage = "the typed command did not reach the prompt";
            return;
        }
        driven += x_display_xdotool(x.display, "keydown Return sleep 0.2 keyup Return");
        if (!e2e_wait_for(console, "=> 2", 10000)) {
            stage = "Enter put no answer in the log";
            return;
        }
        driven += x_display_xdotool(x.display, "keydown Up sleep 0.2 keyup Up");
        if (!e2e_wait_for(console, "PROMPT=1+1\n", 10000)) {
            stage = "Up did not recall the command";
            return;
        }
        driven += x_display_xdotool(x.display, "keydown Escape sleep 0.2 keyup Escape");
        if (!e2e_wait_for(console, "PROMPT=\n", 10000)) {
            stage = "Escape did not clear the prompt";
            return;
        }
        stage = "done";
    };
    run = e2e_run(o);
    std::string console = e2e_read_file(run.game_dir + "/console.txt");
    EXPECT_EQ(stage, "done") << console << driven;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(console.find("-> 1+1"), std::string::npos) << console;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/keys.txt"), "") << "the game saw keys meant for the console";
}

// After an exception the console suggests a reset. What the author types replaces it: "1+2"
// and Enter answer 3 instead of running "$vyr.reset seed: N1+2", and the game is not reset.
TEST_F(ConsoleKeysE2e, TypingAfterAnExceptionReplacesTheSuggestedReset)
{
    E2eOptions o = window_game("console_suggested");
    std::string driven, stage;
    o.while_running = [&](pid_t, const E2eRun &r) {
        std::string puts = r.install_dir + "/logs/puts.txt";
        if (!focus_when_ready(r, "Console Suggested Test", &driven)) {
            stage = "the game never got ready";
            return;
        }
        if (!e2e_wait_for(r.install_dir + "/logs/consolesuggested.log", "raised on purpose", 10000)) {
            stage = "the exception was not reported";
            return;
        }
        // Enter acts only once the panel has slid more than half way down.
        driven += x_display_xdotool(x.display, "sleep 1.2 type --delay 120 '1+2'");
        driven += x_display_xdotool(x.display, "sleep 0.3 keydown Return sleep 0.2 keyup Return");
        if (!e2e_wait_for(puts, "=> 3", 10000)) {
            stage = "1+2 did not answer 3";
            return;
        }
        driven += x_display_xdotool(x.display, "sleep 0.3 type --delay 120 'quit'");
        driven += x_display_xdotool(x.display, "sleep 0.3 keydown Return sleep 0.2 keyup Return");
        stage = "done";
    };
    run = e2e_run(o);
    std::string puts = e2e_read_file(run.install_dir + "/logs/puts.txt");
    EXPECT_EQ(stage, "done") << puts << driven;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(puts.find("-> 1+2\n"), std::string::npos) << puts;
    EXPECT_FALSE(e2e_file_exists(run.game_dir + "/reset.txt")) << e2e_read_file(run.game_dir + "/reset.txt");
}

// Enter, Escape and Backspace as quick taps (xdotool's key: press and release inside one
// step), and arriving together with other keys: each acts, in the order typed.
TEST_F(ConsoleKeysE2e, QuickTapsAndKeysTogetherAllAct)
{
    E2eOptions o = window_game("console_taps");
    std::string driven, stage;
    o.while_running = [&](pid_t, const E2eRun &r) {
        std::string console = r.game_dir + "/console.txt";
        if (!focus_when_ready(r, "Console Taps Test", &driven)) {
            stage = "the game never got ready";
            return;
        }
        driven += x_display_xdotool(x.display, "key grave");
        if (!e2e_wait_for(console, "visible=true", 10000)) {
            stage = "a tap of backtick did not open the console";
            return;
        }
        // Enter acts only once the panel has slid more than half way down.
        driven += x_display_xdotool(x.display, "sleep 1.2 type --delay 120 '1+1'");
        driven += x_display_xdotool(x.display, "sleep 0.2 key Return");
        if (!e2e_wait_for(console, "=> 2", 10000)) {
            stage = "a tap of Enter did not run the command";
            return;
        }
        driven += x_display_xdotool(x.display, "type --delay 120 'abc'");
        driven += x_display_xdotool(x.display, "sleep 0.2 key BackSpace");
        if (!e2e_wait_for(console, "PROMPT=ab\n", 10000)) {
            stage = "a tap of Backspace did not delete";
            return;
        }
        driven += x_display_xdotool(x.display, "key Escape");
        if (!e2e_wait_for(console, "PROMPT=\n", 10000)) {
            stage = "a tap of Escape did not clear the prompt";
            return;
        }
        // Typed and tapped with no pause (type would take the rest as text): several keys
        // land in one step.
        driven += x_display_xdotool(x.display, "key --delay 0 3 plus 3 Left Return");
        if (!e2e_wait_for(console, "=> 6", 10000)) {
            stage = "3+3, Left and Enter typed together did not answer 6";
            return;
        }
        driven += x_display_xdotool(x.display,
                                    "key --delay 0 x y z BackSpace BackSpace Escape 4 plus 4 z BackSpace Return");
        if (!e2e_wait_for(console, "=> 8", 10000)) {
            stage = "Backspace, Escape and Enter typed together did not answer 8";
            return;
        }
        driven += x_display_xdotool(x.display, "key --delay 0 q u i t Return");
        stage = "done";
    };
    run = e2e_run(o);
    std::string console = e2e_read_file(run.game_dir + "/console.txt");
    EXPECT_EQ(stage, "done") << console << driven;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Each command ran once, in the order typed (log lines carry a colour mark).
    size_t at = 0;
    for (const char *line : {"-> 3+3\n", "=> 6\n", "-> 4+4\n", "=> 8\n"}) {
        at = console.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in order in\n" << console;
    }
}
