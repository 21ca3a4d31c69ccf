// A start-up failure with a display: its message box is modal and may have no one to close
// it (a script, a CI job under a virtual X server), so SIGTERM and SIGINT must still end the
// process, with status 1 and the reason already on stderr. Skipped when Xvfb or xdotool is
// not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "x_display.h"

class StartupFailureBoxE2e : public XWindowTest
{
protected:
    // Whether a failure box is still on the display once the process has ended (the media
    // layer shows it from a child process), waiting a while for it to go.
    bool box_stays()
    {
        for (int i = 0; i < 100; i++) {
            if (x_display_xdotool(x.display, "search --onlyvisible --name '^Startup failure!$'").empty()) {
                return false;
            }
            usleep(100 * 1000);
        }
        return true;
    }
};

TEST_F(StartupFailureBoxE2e, ASignalEndsTheProcessWhileTheFailureBoxShows)
{
    // A failure before the window system is started (a fatal option) and one after it (no
    // game to run), each ended by one of the two signals.
    struct Case { const char *what; std::vector<std::string> args; int sig; std::string reason; } cases[] = {
        { "fatal option, SIGTERM", { "--eval", "x.rb" }, SIGTERM,
          "The game directory must be provided as the first argument to ./tessaroven if you want to use --eval." },
        { "no game, SIGTERM", {}, SIGTERM, "No game to run: '" },
        { "no game, SIGINT", {}, SIGINT, "No game to run: '" },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.args = c.args;
        o.env = x_display_env(x);
        o.timeout_s = 60; // a hang guard: the box never closes by itself
        bool box_seen = false;
        o.while_running = [&](pid_t pid, const E2eRun &) {
            box_seen = !x_display_find_window(x.display, "Startup failure!").empty();
            kill(pid, c.sig);
        };
        run = e2e_run(o);
        EXPECT_TRUE(box_seen) << c.what;
        EXPECT_FALSE(run.timed_out) << c.what;
        EXPECT_EQ(run.signal, 0) << c.what;
        EXPECT_EQ(run.exit_code, 1) << c.what;
        EXPECT_NE(run.err.find("\n\nStartup failure!:\n" + c.reason), std::string::npos) << c.what << run.err;
        EXPECT_FALSE(box_stays()) << c.what;
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}
