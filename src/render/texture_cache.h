// texture_cache.h - the render context's path-keyed texture cache: image files, render targets
// and pixel arrays by name, 256 buckets. Entries are never removed while the context lives;
// unloading destroys a texture and keeps its entry. An image file's entry is made under the
// file's key (game_file_key), so two spellings of one path draw one texture; a path with no
// file, or a file that can't be loaded, makes none: the memory (base/load_memory.h) keeps why.
//
// An entry's life is one state (TextureState). Images come through the image loader
// (image_loader.h): decoded on the render thread while the frame's in-line budget lasts, so
// ordinary sprites are drawn in the frame that first draws them; a larger one, or one past that
// budget, is decoded on the loading queue while the window goes on presenting, its sprites
// drawing nothing until it is taken in at the start of a later frame (render_take_loaded).
//
// Textures decoded from image files share a budget (TEXTURE_CACHE_BUDGET_BYTES), counted from
// when their decode is asked: loading one that would pass it first destroys the textures of
// files drawn least recently (one least-recently-used list, lru.h), never one drawn in the
// current frame (its draws may still wait in a batch) or the one before; they load again when
// next drawn. When the images drawn frame after frame take more than the budget, five
// sixteenths more are lent to them (logged once): room for one more image of the largest size
// beside smaller ones, so that they are kept rather than destroying and decoding one another
// every frame; past that, an image draws the placeholder. What is lent is given back once those
// images are no longer drawn (texture_cache_trim). Render targets and pixel arrays hold what
// only the game can draw again: they are not counted.
//
// Textures are made and destroyed on the render thread only. The render thread changes the
// texture table (new entries, states, texture pointers, sizes) while holding ctx->cache_lock and
// may read it without the lock, being its only writer; other threads read it only through
// texture_size_get, which takes the lock.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "base/lru.h"

struct RenderContext;
struct ImageJob;

enum TextureState : int32_t
{
    TEXTURE_EMPTY = 0, // nothing loaded: a new entry, an unloaded texture, one the budget freed
    TEXTURE_LOADED,    // texture holds the image decoded from the file: counted, on the budget's list
    TEXTURE_MADE,      // texture holds a render target or a pixel array: not counted
    TEXTURE_DECODING,  // a loading job reads the file (serial names it); its pixels' bytes counted
    TEXTURE_WAITING,   // neither the frame's budget nor the queue took it in frame `frame`: draws
                       // nothing, as while it decodes, and is asked again next frame
    TEXTURE_OVER,      // the textures' budget had no room for it in frame `frame`: the placeholder,
                       // asked again next frame
    TEXTURE_FAILED,    // the file can't be loaded (the memory keeps why): the placeholder, the memory
                       // asked again once a frame (`frame`: the last)
};

struct TextureCacheEntry
{
    char *name;           // image path (its key) or target name, exactly as given
    SDL_Texture *texture; // set while LOADED or MADE
    int32_t is_render_target;
    int32_t warned;        // the sprite boundary warning was logged for this texture
    int32_t width, height; // the texture's size, or the image's while it decodes; 0 otherwise
    TextureState state;
    uint32_t serial; // DECODING: the job's; changed when the entry gives a job up
    uint64_t frame;  // WAITING, OVER and FAILED: the frame it was last asked for in
    LruLink lru;     // LOADED: its place among the budget's textures, stamped with the frame it was drawn
    TextureCacheEntry *next;
};

// What a sprite draws: the placeholder stands in for what can't be drawn (entry NULL). A NULL
// texture with an entry means the image is still loading: it draws once it lands.
struct TextureRef
{
    int32_t is_render_target;
    SDL_Texture *texture;
    TextureCacheEntry *entry;
};

constexpr int TEXTURE_CACHE_BUCKETS = 256;
// 1 GB: four images of the largest size a texture may have (IMAGE_MAX_PIXELS), or sixty-four
// 4096 x 4096 sprite sheets.
constexpr int64_t TEXTURE_CACHE_BUDGET_BYTES = (int64_t)1024 * 1024 * 1024;

// The 8-bit path hash h = h * 33 ^ c from 5381: textures and fonts use it whole, cursors its
// low 4 bits.
uint8_t path_hash8(const char *key);

// Render thread. The entry for name, made empty on a miss; NULL for a NULL name or when
// memory runs out (nothing half-made is kept).
TextureCacheEntry *texture_cache_lookup(RenderContext *ctx, const char *name);
// Render thread, or any thread holding cache_lock. The entry or NULL; never creates one.
TextureCacheEntry *texture_cache_find(RenderContext *ctx, const char *name);

// Render thread. The texture to draw for an image path or a render target's name. A file that
// can't be loaded (missing, not a regular file, undecodable, too large, or beyond the budget
// with everything else drawn this frame) gives the placeholder, named once in the log; one beyond
// the budget is tried again next frame, one the memory refuses once its file changes. A NULL
// texture with the entry while the image is loading.
TextureRef texture_load(RenderContext *ctx, const char *path);

// Render thread: a loading job of a texture's image, taken in (render_take_loaded). Makes the
// texture of what was decoded, so its sprites draw from this frame on; a job its entry gave up
// is dropped. The caller frees the job.
void texture_cache_take_job(RenderContext *ctx, ImageJob *job);

// Render thread: a static, alpha-blended ABGR8888 texture of w x h made from pixels (bytes
// R, G, B, A, rows top to bottom, no padding); NULL with SDL_GetError() when it can't be made
// or filled.
SDL_Texture *texture_create_rgba(SDL_Renderer *renderer, const void *pixels, int w, int h);

// Render thread, once a frame: while image textures take more than the budget, destroys those
// drawn neither in this frame nor the one before, least recently drawn first.
void texture_cache_trim(RenderContext *ctx);

// Render thread: puts a render target's or a pixel array's texture (or NULL) into an entry,
// destroying the one it held and giving up a decode under way for it.
void texture_cache_set(RenderContext *ctx, TextureCacheEntry *entry, SDL_Texture *texture, int32_t is_render_target);

// Render thread: the unload command. The texture of name is destroyed (a decode under way given
// up) and what the memory holds of the file forgotten: its next sprite reads it again.
void texture_cache_unload(RenderContext *ctx, const char *name);

// Simulation thread (a header read in line spends the tick's budget). The pixel size of what
// texture_load would draw for path, without making a texture: a loaded texture's size, else the
// image file's size (remembered from its header), else the placeholder's. -1 for a NULL context
// or path.
int texture_size_get(RenderContext *ctx, const char *path, int *width, int *height);

// Destroys every entry's texture, frees names, entries and the table. NULL does nothing.
void texture_cache_free(TextureCacheEntry **table);
