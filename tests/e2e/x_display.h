// x_display.h - a private X server (Xvfb) for end-to-end tests that drive real window input
// with xdotool. Tests skip themselves when either program is not installed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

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

// Runs xdotool with args on the display; answers its output without the last line feed.
std::string x_display_xdotool(int display, const std::string &args);
// The environment that puts a game's window on the display.
std::vector<std::string> x_display_env(const XDisplay &x);
// The id of the visible window titled exactly title, waiting for it to appear (a search can
// answer before the window is mapped, so it is tried a few times); empty when none came.
std::string x_display_find_window(int display, const std::string &title);
