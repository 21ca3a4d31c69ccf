// window_title.cpp - the pending-title slot between the simulation and render threads. A spin
// lock is enough: each side holds it only to swap one pointer.
#include "render/window_title.h"

#include <SDL.h>

static SDL_SpinLock title_lock;
static char *pending_title; // guarded by title_lock

static char *take_pending(char *replacement)
{
    SDL_AtomicLock(&title_lock);
    char *old = pending_title;
    pending_title = replacement;
    SDL_AtomicUnlock(&title_lock);
    return old;
}

void window_title_request(const char *title)
{
    char *copy = SDL_strdup(title ? title : "");
    if (!copy) {
        return;
    }
    SDL_free(take_pending(copy));
}

void window_title_apply(SDL_Window *window)
{
    char *title = take_pending(nullptr);
    if (title && window) {
        SDL_SetWindowTitle(window, title);
    }
    SDL_free(title);
}

void window_title_discard()
{
    SDL_free(take_pending(nullptr));
}
