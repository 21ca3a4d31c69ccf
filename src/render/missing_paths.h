// missing_paths.h - the image paths the texture cache found no regular file at, remembered so
// that a sprite of such a path costs a look-up in memory instead of a search of the virtual file
// system: a level that names an image its folder lacks draws it thousands of times a frame. At
// most MISSING_PATHS_MAX paths are kept; past it the one remembered longest ago is forgotten,
// and looked for on disk again when next drawn. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/file.h"

struct MissingPaths;

struct MissingPath
{
    char *name;             // NULL while the slot is free
    FileKind kind;          // what the path named when it was last looked for: missing or other
    uint64_t checked_frame; // the frame it was last looked for in
    int next;               // the next slot of its bucket, -1 at the end
};

constexpr int MISSING_PATHS_MAX = 1024;
// A longer path names no file (the system refuses it), and is looked up each time, not kept.
constexpr size_t MISSING_PATH_MAX_BYTES = 4096;

// NULL with SDL_GetError() when memory runs out.
MissingPaths *missing_paths_create();
void missing_paths_destroy(MissingPaths *paths); // NULL does nothing

// The entry for path, or NULL.
MissingPath *missing_paths_find(MissingPaths *paths, const char *path);
// Remembers path, which has no entry yet: the new entry (kind and frame for the caller to set),
// or NULL when it is too long or memory runs out.
MissingPath *missing_paths_add(MissingPaths *paths, const char *path);
// Forgets an entry missing_paths_find or _add gave (the file has appeared).
void missing_paths_forget(MissingPaths *paths, MissingPath *entry);
// The number of paths remembered.
int missing_paths_count(const MissingPaths *paths);
