// platform_library.h - loading native shared libraries (game extensions) by path.
#pragma once

// Opens the shared library at the native path, resolving every symbol now and keeping them
// local to it. NULL with the reason in SDL_GetError() when it can't be loaded. The library is
// never unloaded: methods it defines stay reachable for the life of the interpreter. Simulation
// thread.
void *platform_library_open(const char *path);
// The address of a symbol in an opened library, or NULL when it has none.
void *platform_library_symbol(void *library, const char *name);
