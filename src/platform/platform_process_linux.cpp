// platform_process_linux.cpp - platform_process.h on Linux: /proc/self/exe and the display.
#include "platform/platform_process.h"

#include <SDL.h>
#include <climits>
#include <cstdlib>
#include <unistd.h>

char *platform_executable_path()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return nullptr;
    }
    buf[n] = '\0';
    return SDL_strdup(buf);
}

bool platform_can_show_message_box()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        driver = SDL_getenv("SDL_VIDEODRIVER");
    }
    if (driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0)) {
        return false;
    }
    const char *x11 = SDL_getenv("DISPLAY");
    const char *wayland = SDL_getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}
