// platform_process_linux.cpp - platform_process.h on Linux: /proc/self/exe, the display, and
// children that end with the process.
#include "platform/platform_process.h"

#include <SDL.h>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <pthread.h>   // for pthread_atfork
#include <sys/prctl.h> // for PR_SET_PDEATHSIG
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

static pid_t forking_process;

static void end_with_parent()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended between the fork and the line above.
    if (getppid() != forking_process) {
        _exit(1);
    }
}

void platform_children_end_with_process()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    forking_process = getpid();
    pthread_atfork(nullptr, nullptr, end_with_parent);
}
