// window_title.h - the window title a script asked for, handed to the render thread, which
// owns the window: the simulation thread only fills a locked slot.
#pragma once

struct SDL_Window;

// Keeps a copy of the title for the next frame; a newer title replaces one not yet shown.
// Any thread; a failed copy is dropped.
void window_title_request(const char *title);
// Sets the pending title on the window, if any. Render (main) thread only.
void window_title_apply(SDL_Window *window);
// Frees a title that was never shown. Main thread, at shutdown.
void window_title_discard();
