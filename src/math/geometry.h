// geometry.h - rectangle arithmetic of Vyr::Geometry on plain float rectangles: the overlap
// test with a tolerance, and the one-call quad tree that pairs every rectangle with the first
// other one it touches. No interpreter here: bind_geometry.cpp reads the script values.
#pragma once

#include <cstddef>
#include <cstdint>

struct GeometryRect
{
    float x, y, w, h; // one corner and the extent
};

// The overlap test of intersect_rect?: each rectangle shrunk by tolerance on every side, then
// a closed-interval test. False when any of the four "apart" tests holds; a test involving a
// NaN never holds. Any thread.
bool geometry_rects_intersect(const GeometryRect *a, const GeometryRect *b, float tolerance);

// Where find_collisions takes its working memory from: this layer links no SDL, so the caller
// hands it an allocator (the engine its usual one, SDL_realloc and SDL_free).
struct GeometryMemory
{
    void *(*resize)(void *block, size_t size); // a new block for NULL; NULL when it can't
    void (*release)(void *block);              // takes NULL
};

// For every rectangle i, found[i] = the index of the first other rectangle that overlaps it,
// edges and corners touching included, in the quad tree's search order (items at shallower
// nodes first, then children lower left, lower right, upper left, upper right); -1 when none.
// ids[i] is the identity of rectangle i's element: equal ids never pair, so an element listed
// twice does not collide with itself. Returns 0, or -1 when it ran out of memory (or was given
// more rectangles than an int32 counts, which no memory holds); the tree is freed either way.
// Any thread.
int geometry_find_collisions(const GeometryRect *rects, const uint64_t *ids, int64_t count, int64_t *found,
                             const GeometryMemory *memory);
