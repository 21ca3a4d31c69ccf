// cursor_cache.h - the render context's cursors, made from image files or SDL's system
// cursors once each and kept by name (16 buckets of the 8-bit path hash). Render thread only.
//
// An image cursor comes through the image loader (image_loader.h) like any image: what the
// memory holds first (a file that failed is not read again until it changes, and was named
// once), then its pixels, in line while the frame's budget lasts, else on the loading queue;
// they are shrunk to what window systems take (CURSOR_MAX_SIDE each way, the hot spot with them)
// before the cursor is made. Until then the cursor shown stays; the one asked for last is set
// once it is made.
#pragma once

#include <SDL.h>

#include <cstdint>

struct RenderContext;
struct ImageJob;

enum CursorState : int32_t
{
    CURSOR_EMPTY = 0, // nothing made yet, or to be asked again
    CURSOR_DECODING,  // a loading job reads the image (serial names it)
    CURSOR_MADE,      // cursor holds it
    CURSOR_FAILED,    // the image can't be loaded (the memory keeps why, and forgets it when the
                      // file changes): the default cursor stands for it
    CURSOR_REFUSED,   // the window system made no cursor of it: the default cursor, for good
};

struct CursorCacheEntry
{
    char *name;
    SDL_Cursor *cursor;
    CursorState state;
    uint32_t serial;      // CURSOR_DECODING: the job's
    int32_t hot_x, hot_y; // the hot spot asked for, in the image's pixels
    CursorCacheEntry *next;
};

constexpr int CURSOR_CACHE_BUCKETS = 16;
// X servers take cursors of a few hundred pixels; a larger one is refused or, shown, fills the
// screen.
constexpr int CURSOR_MAX_SIDE = 256;

// Render thread. The cursor entry for name, made empty on a miss; NULL as texture_cache_lookup.
CursorCacheEntry *cursor_cache_lookup(RenderContext *ctx, const char *name);
// Render thread. The cursor to show for an image file and its hot spot; never NULL where the
// window system has cursors. SDL's default cursor stands in for an image that can't be loaded;
// the cursor shown now stays while the image loads, and the new one is set once made.
SDL_Cursor *cursor_from_image(RenderContext *ctx, const char *path, int hot_x, int hot_y);
// Render thread: a system cursor by id (SDL_SystemCursor), or the default one.
SDL_Cursor *cursor_system_get(RenderContext *ctx, int id);
// Render thread: a cursor's loading job, taken in (render_take_loaded); sets the cursor when it
// is still the one asked for last. The caller frees the job.
void cursor_cache_take_job(RenderContext *ctx, ImageJob *job);
// Render thread, at the start of a frame: asks again for the cursor asked for last when neither
// the budget nor the queue took it then.
void cursor_cache_frame_begin(RenderContext *ctx);
// Frees every cursor, name and entry, then the table. NULL does nothing.
void cursor_cache_free(CursorCacheEntry **table);
