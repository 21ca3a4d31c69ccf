// missing_paths.cpp - the bounded table of image paths without a file (see missing_paths.h):
// MISSING_PATHS_MAX slots filled in turn, chained in 256 buckets by the cache's path hash.
#include "render/missing_paths.h"

#include <SDL.h>

#include "render/texture_cache.h" // for path_hash8

// path_hash8's result is stored in a uint8_t below, so 256 buckets give every value it can take a
// head of its own.
constexpr int MISSING_PATHS_BUCKETS = 256;

struct MissingPaths
{
    MissingPath slots[MISSING_PATHS_MAX];
    int heads[MISSING_PATHS_BUCKETS]; // the first slot of each bucket, -1 when empty
    // Wraps modulo MISSING_PATHS_MAX: once every slot has been filled, the slot it points at holds
    // the path added longest ago, and that is the one the next add evicts.
    int cursor;                       // the slot the next path goes into
    int count;
};

MissingPaths *missing_paths_create()
{
    MissingPaths *paths = (MissingPaths *)SDL_calloc(1, sizeof *paths);
    if (!paths) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // calloc leaves every head at 0, which would name slot 0, so each head is set to -1 to mark
    // its bucket empty.
    for (int &head : paths->heads) {
        head = -1;
    }
    return paths;
}

void missing_paths_destroy(MissingPaths *paths)
{
    if (!paths) {
        return;
    }
    for (MissingPath &slot : paths->slots) {
        SDL_free(slot.name);
    }
    SDL_free(paths);
}

MissingPath *missing_paths_find(MissingPaths *paths, const char *path)
{
    if (!paths || !path) {
        return nullptr;
    }
    for (int i = paths->heads[path_hash8(path)]; i >= 0; i = paths->slots[i].next) {
        if (SDL_strcmp(paths->slots[i].name, path) == 0) {
            return &paths->slots[i];
        }
    }
    return nullptr;
}

void missing_paths_forget(MissingPaths *paths, MissingPath *entry)
{
    // The chain is walked through a pointer to each link, so a bucket head and a slot's next are
    // rewritten the same way. The entry must still be linked, since count drops whatever the walk
    // finds.
    int index = (int)(entry - paths->slots);
    for (int *link = &paths->heads[path_hash8(entry->name)]; *link >= 0; link = &paths->slots[*link].next) {
        if (*link == index) {
            *link = entry->next;
            break;
        }
    }
    SDL_free(entry->name);
    entry->name = nullptr;
    paths->count--;
}

MissingPath *missing_paths_add(MissingPaths *paths, const char *path)
{
    if (!paths || !path || SDL_strlen(path) > MISSING_PATH_MAX_BYTES) {
        return nullptr;
    }
    char *name = SDL_strdup(path);
    if (!name) {
        SDL_OutOfMemory();
        return nullptr;
    }
    MissingPath *slot = &paths->slots[paths->cursor];
    // After MISSING_PATHS_MAX adds the cursor is back at 0. Slot 0's old path is then unlinked
    // from its own bucket before the slot is reused.
    paths->cursor = (paths->cursor + 1) % MISSING_PATHS_MAX;
    if (slot->name) {
        missing_paths_forget(paths, slot);
    }
    uint8_t bucket = path_hash8(name);
    *slot = MissingPath{ name, FILE_KIND_MISSING, 0, paths->heads[bucket] };
    paths->heads[bucket] = (int)(slot - paths->slots);
    paths->count++;
    return slot;
}

int missing_paths_count(const MissingPaths *paths)
{
    return paths ? paths->count : 0;
}
