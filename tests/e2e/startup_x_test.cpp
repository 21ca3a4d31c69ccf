// Starting with a display. A start-up failure: its message box is modal and may have no one to
// close it (a script, a CI job under a virtual X server), so SIGTERM and SIGINT must still end
// the process, with status 1 and the reason already on stderr. The window's images: an icon or a
// cursor larger than the window system takes is shrunk before it is set. Skipped when Xvfb or
// xdotool is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "harness.h"
#include "unit/image_forge.h"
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

class WindowImagesE2e : public XWindowTest
{
protected:
    // The width and height the window's icon property gives ("256,256"), or what xprop said.
    std::string icon_size(const std::string &window)
    {
        std::string out = x_display_run(x.display, "xprop -id " + window + " -f _NET_WM_ICON 32c '=$0,$1' _NET_WM_ICON");
        size_t at = out.find('=');
        out = at == std::string::npos ? out : out.substr(at + 1);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
            out.pop_back();
        }
        return out;
    }
};

TEST_F(WindowImagesE2e, IconsAndCursorsLargerThanTheWindowSystemTakesAreShrunk)
{
    // A valid 2048 x 2048 PNG as the window icon ended the engine before its first tick: the X
    // server refused the icon's property for its length and Xlib ended the process (8192 x 8192
    // the same; 1024 x 1024 started), which the dummy video driver hid from every test. The icon
    // is shrunk to 256 x 256 before it is set, in line or once its decode lands. The largest
    // cursor a game may name, 8192 x 8192, set every tick, held the window for most of a minute
    // in one frame; it is decoded on the loading queue and shrunk the same way, and the window
    // goes on drawing.
    if (!x_display_installed("xprop")) {
        GTEST_SKIP() << "xprop is needed to read the window's icon";
    }
    const std::string metadata = e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) +
                                               "/window_images/metadata/game_metadata.txt");
    struct Case
    {
        const char *what;
        unsigned side;
        bool cursor;
    } cases[] = {
        { "a 2048 x 2048 icon", 2048, false },
        { "an 8192 x 8192 icon", 8192, false },
        { "an 8192 x 8192 cursor", 8192, true },
    };
    for (const Case &c : cases) {
        E2eOptions o = window_game("window_images");
        o.files = { { "sprites/big.png", forge::png_inflating(c.side, c.side, (uint64_t)c.side * (c.side * 4 + 1)) } };
        if (c.cursor) {
            o.files.push_back({ "cursor.txt", "sprites/big.png" });
        } else {
            o.files.push_back({ "metadata/game_metadata.txt", metadata + "icon = sprites/big.png\n" });
        }
        std::string icon;
        bool drawn = false;
        o.while_running = [&](pid_t, const E2eRun &r) {
            if (e2e_wait_for(r.game_dir + "/ready.txt", "yes", 60000)) {
                std::string window = x_display_find_window(x.display, "Window Images");
                // A hang guard: the icon is set once decoded.
                for (int i = 0; i < 600 && !window.empty() && !c.cursor && icon != "256,256"; i++) {
                    icon = icon_size(window);
                    usleep(100 * 1000);
                }
                // Three frames drawn one after another: the cursor held the window for a minute.
                drawn = e2e_wait_for(r.game_dir + "/shot3.png", "", 30000);
            }
            std::ofstream(r.game_dir + "/quit.txt") << "yes";
        };
        run = e2e_run(o);
        EXPECT_FALSE(run.timed_out) << c.what;
        EXPECT_EQ(run.signal, 0) << c.what;
        EXPECT_EQ(run.exit_code, 0) << c.what;
        if (!c.cursor) {
            EXPECT_EQ(icon, "256,256") << c.what;
        }
        EXPECT_TRUE(drawn) << c.what << ": three frames drawn one after another within 30 s";
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}
