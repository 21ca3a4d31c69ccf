// guarded_alloc.h - while a GuardedLargeAllocations is in scope, SDL's allocator places every
// block of 64 KiB or more so that it ends where a large inaccessible region begins. Libraries
// built without the sanitizers (stb_truetype among them) then crash on the spot when they read
// past the end of a file's bytes, instead of reading whatever lies beyond unnoticed.
#pragma once

#include <SDL.h>
#include <malloc.h> // for malloc_usable_size
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>

class GuardedLargeAllocations
{
public:
    explicit GuardedLargeAllocations(size_t threshold = 64 * 1024) : threshold(threshold)
    {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        self() = this;
        SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free);
    }
    ~GuardedLargeAllocations()
    {
        SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
        self() = nullptr;
    }
    GuardedLargeAllocations(const GuardedLargeAllocations &) = delete;
    GuardedLargeAllocations &operator=(const GuardedLargeAllocations &) = delete;

private:
    static constexpr size_t GUARD = 1024 * 1024;

    struct Region
    {
        void *base;
        size_t mapped, size;
    };

    static GuardedLargeAllocations *&self()
    {
        static GuardedLargeAllocations *current = nullptr;
        return current;
    }

    static void *g_malloc(size_t size)
    {
        GuardedLargeAllocations *g = self();
        if (size < g->threshold) {
            return g->malloc_(size);
        }
        size_t page = (size_t)sysconf(_SC_PAGESIZE);
        size_t usable = (size + page - 1) / page * page;
        void *base = mmap(nullptr, usable + GUARD, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            return nullptr;
        }
        mprotect(base, usable, PROT_READ | PROT_WRITE);
        char *block = (char *)base + ((usable - size) & ~(size_t)15);
        g->regions[block] = Region { base, usable + GUARD, size };
        return block;
    }

    static void *g_calloc(size_t n, size_t size)
    {
        if (size && n > SIZE_MAX / size) {
            return nullptr;
        }
        if (n * size < self()->threshold) {
            return self()->calloc_(n, size);
        }
        return g_malloc(n * size); // fresh mappings are zero-filled
    }

    static void *g_realloc(void *p, size_t size)
    {
        GuardedLargeAllocations *g = self();
        auto it = g->regions.find(p);
        if (it == g->regions.end() && size < g->threshold) {
            return g->realloc_(p, size);
        }
        void *fresh = g_malloc(size);
        if (fresh && p) {
            size_t old = it != g->regions.end() ? it->second.size : malloc_usable_size(p);
            memcpy(fresh, p, old < size ? old : size);
            g_free(p);
        }
        return fresh;
    }

    static void g_free(void *p)
    {
        GuardedLargeAllocations *g = self();
        auto it = g->regions.find(p);
        if (it == g->regions.end()) {
            g->free_(p);
            return;
        }
        munmap(it->second.base, it->second.mapped);
        g->regions.erase(it);
    }

    size_t threshold;
    std::map<void *, Region> regions;
    SDL_malloc_func malloc_;
    SDL_calloc_func calloc_;
    SDL_realloc_func realloc_;
    SDL_free_func free_;
};
