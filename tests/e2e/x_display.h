// x_display.h - a private X server (Xvfb) for end-to-end tests that drive real window input
// with xdotool. Tests skip themselves when either program is not installed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness.h"

bool x_display_installed(const char *program);
// Both Xvfb and xdotool are installed.
bool x_display_tools_installed();

// An Xvfb on a display number it picks itself (-displayfd), killed when this goes away.
struct XDisplay
{
    pid_t pid = -1;
    int display = -1;
    bool start();
    ~XDisplay();
};

// Runs an X client's command line on the display (for 10 s at most); answers what it wrote to
// its output and error streams, without the last line feed.
std::string x_display_run(int display, const std::string &command);
// x_display_run of xdotool with args.
std::string x_display_xdotool(int display, const std::string &args);
// The environment that puts a game's window on the display.
std::vector<std::string> x_display_env(const XDisplay &x);
// The id of the visible window titled exactly title, waiting for it to appear (a search can
// answer before the window is mapped, so it is tried a few times); empty when none came.
std::string x_display_find_window(int display, const std::string &title);

// A test that drives a game's window on an X server of its own: skipped when Xvfb or xdotool
// is missing, the server started before the body runs, the run kept on failure (E2eTest).
class XWindowTest : public E2eTest
{
protected:
    XDisplay x;
    std::string window; // the game's window, once focus_when_ready found it
    void SetUp() override;
    // The options that run fixture's game with its window on this display.
    E2eOptions window_game(const char *fixture);
    // Waits for the game to write "yes" to ready.txt, then finds its window by title and
    // focuses it, adding xdotool's output to *driven; false when the game never got ready.
    bool focus_when_ready(const E2eRun &r, const std::string &title, std::string *driven);
};
