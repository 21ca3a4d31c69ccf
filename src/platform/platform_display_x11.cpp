// platform_display_x11.cpp - platform_display_on_lost for X11. Xlib's way out of a broken
// connection, and of a request on a window that no longer exists, is exit(), which runs the
// libraries' exit handlers while the engine's threads still draw and play sound (OpenAL asserts
// on a device left open). Xlib lets a program handle protocol errors itself, and from 1.7 on
// take the step that ends a broken connection: an IO error handler that returns, then an exit
// handler of its own, after which every call on the display fails quietly. The library is the
// one SDL loaded; an older one without the exit handler is left as it is.
#include "platform/platform_display.h"

#include <SDL.h>
#include <SDL_syswm.h> // for the X display and window, and Xlib's types

typedef XErrorHandler (*SetErrorHandler)(XErrorHandler);
typedef XIOErrorHandler (*SetIOErrorHandler)(XIOErrorHandler);
typedef void (*SetIOErrorExitHandler)(Display *, XIOErrorExitHandler, void *);

struct DisplayWatch
{
    void (*on_lost)(void);
    Window window;
    XErrorHandler earlier; // SDL's, which ends in Xlib's own: print the error and exit
    SDL_atomic_t lost;     // on_lost has been called
};

static DisplayWatch watch;

static void report_lost(void)
{
    if (SDL_AtomicCAS(&watch.lost, 0, 1)) {
        watch.on_lost();
    }
}

static int on_error(Display *display, XErrorEvent *error)
{
    bool window_gone =
        error->resourceid == watch.window && (error->error_code == BadWindow || error->error_code == BadDrawable);
    if (window_gone) {
        report_lost();
    }
    // Once the window is gone, what fails on it while the engine shuts down is expected.
    if (SDL_AtomicGet(&watch.lost)) {
        return 0;
    }
    return watch.earlier ? watch.earlier(display, error) : 0;
}

// Xlib's own would print its reason and end the process; the engine logs a line of its own.
static int on_io_error(Display *)
{
    return 0;
}

static void on_connection_lost(Display *, void *)
{
    report_lost();
}

void platform_display_on_lost(SDL_Window *window, void (*on_lost)(void))
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    void *xlib = SDL_LoadObject("libX11.so.6"); // loaded already: this takes another reference
    auto set_error_handler = xlib ? (SetErrorHandler)SDL_LoadFunction(xlib, "XSetErrorHandler") : nullptr;
    auto set_io_handler = xlib ? (SetIOErrorHandler)SDL_LoadFunction(xlib, "XSetIOErrorHandler") : nullptr;
    auto set_exit_handler = xlib ? (SetIOErrorExitHandler)SDL_LoadFunction(xlib, "XSetIOErrorExitHandler") : nullptr;
    if (!set_error_handler || !set_io_handler || !set_exit_handler) {
        return;
    }
    watch.on_lost = on_lost;
    watch.window = info.info.x11.window;
    watch.earlier = set_error_handler(on_error);
    set_exit_handler(info.info.x11.display, on_connection_lost, nullptr);
    set_io_handler(on_io_error);
}

bool platform_display_lost(void)
{
    return SDL_AtomicGet(&watch.lost) != 0;
}
