// platform_library_posix.cpp - platform_library_* over dlopen.
#include "platform/platform_library.h"

#include <SDL.h>
#include <dlfcn.h>

void *platform_library_open(const char *path)
{
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror gives the text of the latest dlopen failure but may return NULL, so a fallback
        // keeps SDL_GetError from being empty.
        const char *reason = dlerror();
        SDL_SetError("%s", reason ? reason : "unknown reason");
    }
    return library;
}

void *platform_library_symbol(void *library, const char *name)
{
    // A NULL library gives NULL without calling dlsym.
    return library ? dlsym(library, name) : nullptr;
}
