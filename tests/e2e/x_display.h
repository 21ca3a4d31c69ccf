// x_display.h - a private X server (Xvfb) for end-to-end tests that drive real window input
// with xdotool. Tests skip themselves when either program is not installed.
#pragma once

#include <sys/types.h>

#include <string>

bool x_display_installed(const char *program);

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
