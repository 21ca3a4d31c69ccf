// platform_display.h - the window system, where losing the window must not end the process
// inside the window system's library: another program can destroy the window or cut this
// client off the display (xkill), and the engine then shuts down as it does when its window is
// closed.
#pragma once

struct SDL_Window;

// When window is on an X display: from now on the loss of the window (another program destroyed
// it) or of the connection to the display (another program killed this client) calls on_lost
// once, on the thread that met it and inside the window system's library (so it may only post an
// event), where the library would end the process; the library's later failures on that display
// are ignored. Nothing on other window systems, or where the library can't be told. Main thread.
void platform_display_on_lost(SDL_Window *window, void (*on_lost)(void));
// True once on_lost was called: the window is gone, and SDL's teardown of it would meet errors
// that end the process (SDL puts Xlib's own error handler back as it quits). Any thread.
bool platform_display_lost(void);
