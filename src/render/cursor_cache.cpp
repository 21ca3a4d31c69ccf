// cursor_cache.cpp - mouse cursors made from image files or SDL's system cursors, each made
// once per context and kept by name. Render thread only.
#include "render/cursor_cache.h"

#include "render/image.h"
#include "render/render_context.h"
#include "render/texture_cache.h" // for path_hash8

CursorCacheEntry *cursor_cache_lookup(RenderContext *ctx, const char *name)
{
    if (!ctx || !name) {
        return nullptr;
    }
    if (!ctx->cursor_cache) {
        ctx->cursor_cache = (CursorCacheEntry **)SDL_calloc(CURSOR_CACHE_BUCKETS, sizeof(CursorCacheEntry *));
        if (!ctx->cursor_cache) {
            SDL_OutOfMemory();
            return nullptr;
        }
    }
    uint8_t bucket = path_hash8(name) & 15;
    for (CursorCacheEntry *e = ctx->cursor_cache[bucket]; e; e = e->next) {
        if (SDL_strcmp(e->name, name) == 0) {
            return e;
        }
    }
    CursorCacheEntry *entry = (CursorCacheEntry *)SDL_calloc(1, sizeof(CursorCacheEntry));
    char *copy = SDL_strdup(name);
    if (!entry || !copy) {
        SDL_free(entry);
        SDL_free(copy);
        SDL_OutOfMemory();
        return nullptr;
    }
    entry->name = copy;
    entry->next = ctx->cursor_cache[bucket];
    ctx->cursor_cache[bucket] = entry;
    return entry;
}

SDL_Cursor *cursor_from_image(RenderContext *ctx, const char *path, int hot_x, int hot_y)
{
    CursorCacheEntry *entry = cursor_cache_lookup(ctx, path);
    if (entry) {
        if (entry->cursor) {
            return entry->cursor;
        }
        int w = 0, h = 0;
        uint8_t *pixels = image_load_within(path, ctx->max_texture_size, &w, &h, nullptr);
        if (pixels) {
            SDL_Surface *surface =
                SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
            if (surface) {
                entry->cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
                SDL_FreeSurface(surface);
            }
            image_free(pixels);
            if (entry->cursor) {
                return entry->cursor;
            }
        }
    }
    return SDL_GetDefaultCursor();
}

SDL_Cursor *cursor_system_get(RenderContext *ctx, int id)
{
    char key[32];
    SDL_snprintf(key, sizeof key, "$TEVYR$%d", id);
    CursorCacheEntry *entry = cursor_cache_lookup(ctx, key);
    if (entry && id >= 0 && id < SDL_NUM_SYSTEM_CURSORS) {
        if (!entry->cursor) {
            entry->cursor = SDL_CreateSystemCursor((SDL_SystemCursor)id);
        }
        if (entry->cursor) {
            return entry->cursor;
        }
    }
    return SDL_GetDefaultCursor();
}

void cursor_cache_free(CursorCacheEntry **table)
{
    if (!table) {
        return;
    }
    for (int i = 0; i < CURSOR_CACHE_BUCKETS; i++) {
        CursorCacheEntry *e = table[i];
        while (e) {
            CursorCacheEntry *next = e->next;
            if (e->cursor) {
                SDL_FreeCursor(e->cursor);
            }
            SDL_free(e->name);
            SDL_free(e);
            e = next;
        }
    }
    SDL_free(table);
}
