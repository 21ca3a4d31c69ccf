// sdl_alloc_fail.h - makes SDL's allocator fail while an SdlAllocFailure is in scope, for
// testing what the engine does when memory runs out. Allocations made before stay valid:
// the replacement functions forward to SDL's own ones.
#pragma once

#include <SDL.h>

class SdlAllocFailure
{
public:
    SdlAllocFailure()
    {
        // SDL allocates a thread's error slot on first use; make sure it exists before
        // allocations start failing, or reporting the failure would recurse.
        SDL_ClearError();
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        SDL_SetMemoryFunctions(fail_malloc, fail_calloc, fail_realloc, free_);
    }
    ~SdlAllocFailure() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    SdlAllocFailure(const SdlAllocFailure &) = delete;
    SdlAllocFailure &operator=(const SdlAllocFailure &) = delete;

private:
    static void *fail_malloc(size_t) { return nullptr; }
    static void *fail_calloc(size_t, size_t) { return nullptr; }
    static void *fail_realloc(void *, size_t) { return nullptr; }
    SDL_malloc_func malloc_;
    SDL_calloc_func calloc_;
    SDL_realloc_func realloc_;
    SDL_free_func free_;
};
