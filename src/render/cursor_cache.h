// cursor_cache.h - the render context's cursors, made from image files or SDL's system
// cursors once each and kept by name (16 buckets of the 8-bit path hash). Render thread only.
#pragma once

#include <SDL.h>

struct RenderContext;

struct CursorCacheEntry
{
    char *name;
    SDL_Cursor *cursor;
    CursorCacheEntry *next;
};

constexpr int CURSOR_CACHE_BUCKETS = 16;

// Render thread. The cursor entry for name, made empty on a miss; NULL as texture_cache_lookup.
CursorCacheEntry *cursor_cache_lookup(RenderContext *ctx, const char *name);
// Render thread. Cursors made from an image file or a system cursor id; never NULL (SDL's
// default cursor stands in for what can't be made). A failed image is tried again next time.
SDL_Cursor *cursor_from_image(RenderContext *ctx, const char *path, int hot_x, int hot_y);
SDL_Cursor *cursor_system_get(RenderContext *ctx, int id);
// Frees every cursor, name and entry, then the table. NULL does nothing.
void cursor_cache_free(CursorCacheEntry **table);
