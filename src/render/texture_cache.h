// texture_cache.h - the render context's path-keyed texture cache: image files, render targets
// and pixel arrays by name, 256 buckets. Entries are never removed while the context lives;
// unloading destroys a texture and keeps its entry.
//
// Textures decoded from image files share a budget (TEXTURE_CACHE_BUDGET_BYTES): loading one
// that would pass it first destroys the textures of files drawn least recently, never one drawn
// in the current frame (its draws may still wait in a batch) or the one before; they load again
// when next drawn. When the images drawn frame after frame take more than the budget, five
// sixteenths more are lent to them (logged once): room for one more image of the largest size
// beside smaller ones, so that they are kept rather than destroying and decoding one another
// every frame; past that, an image draws the placeholder. What is lent is given back once those
// images are no longer drawn (texture_cache_trim).
// Render targets and pixel arrays hold what only the game can draw again: they are not counted.
//
// An image is decoded on the render thread while the frame's decoding budget lasts
// (TEXTURE_DECODE_FRAME_BUDGET), so ordinary sprites are drawn in the frame that first draws
// them; a larger one, or one past that budget, is decoded on the image loader's thread while the
// window goes on presenting, its sprites drawing nothing until it is taken in at the start of a
// later frame (texture_cache_take_decoded). Its bytes count in the budget from when it is asked.
// A path with no regular file makes no entry: it is remembered apart (missing_paths.h).
//
// Textures are made and destroyed on the render thread only. The render thread changes the
// texture table (new entries, texture pointers, sizes) while holding ctx->cache_lock and may
// read it without the lock, being its only writer; other threads read it only through
// texture_size_get, which takes the lock.
#pragma once

#include <SDL.h>

#include <cstdint>

struct RenderContext;

struct TextureCacheEntry
{
    char *name;           // image path or target name, exactly as given
    SDL_Texture *texture; // NULL when nothing is loaded
    int32_t is_render_target;
    int32_t warned;         // the sprite boundary warning was logged for this texture
    int32_t width, height;  // the texture's size in pixels; 0 without a texture
    int32_t size_refused;   // the file was refused for its size, and that was logged
    int32_t load_warned;    // the file's absence, a failed decode or the budget's refusal was logged
    int32_t from_file;      // the texture was decoded from the image file: counted in the budget
    uint64_t drawn_frame;   // the render context's frame_count when texture_load last gave it out
    uint64_t refused_frame; // 1 + the frame in which the file was last refused (budget, or failed decode); 0: never
    int32_t decode_failed;  // the file was refused (header, size or decode) as it was then (size and time below)
    int64_t failed_size, failed_mtime;
    int32_t decoding;     // the image loader is decoding the file for this entry
    uint32_t load_serial; // names that decode; changed when the entry gives it up
    TextureCacheEntry *next;
};

// What a sprite draws: the placeholder stands in for what can't be drawn (entry NULL); a NULL
// texture, drawing nothing, while the image is being decoded.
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
// What a frame decodes on the render thread, in pixels and file bytes together: a 2048 x 2048
// image, or many smaller ones. Each decoder's work is bounded by the pixels it makes, so that
// holds the frame at most about as long as an ordinary image of that size takes.
constexpr int64_t TEXTURE_DECODE_FRAME_BUDGET = (int64_t)4 * 1024 * 1024;
// A path without a regular file is looked for again once in this many frames (a second at the
// display's usual rate): a file put there later is drawn from then on.
constexpr uint64_t TEXTURE_MISSING_RECHECK_FRAMES = 60;

// The 8-bit path hash h = h * 33 ^ c from 5381: textures and fonts use it whole, cursors its
// low 4 bits.
uint8_t path_hash8(const char *key);

// Render thread. The entry for name, made empty on a miss; NULL for a NULL name or when
// memory runs out (nothing half-made is kept).
TextureCacheEntry *texture_cache_lookup(RenderContext *ctx, const char *name);
// Render thread, or any thread holding cache_lock. The entry or NULL; never creates one.
TextureCacheEntry *texture_cache_find(RenderContext *ctx, const char *name);

// Render thread. The texture to draw for an image path or a render target's name; a file
// that can't be loaded (missing, not a regular file, undecodable, too large, or beyond the
// budget with everything else drawn this frame) gives the placeholder, with one warning per
// path. One beyond the budget is tried again next frame; a missing one once in
// TEXTURE_MISSING_RECHECK_FRAMES frames; one refused for what it holds, only once its size or
// modification time changes (a decode can take a second before it fails). A NULL texture while
// the image loader decodes it.
TextureRef texture_load(RenderContext *ctx, const char *path);

// Render thread, at the start of each frame: makes the textures of the images the loader has
// decoded since (warning about those it refused), so their sprites draw from this frame on.
void texture_cache_take_decoded(RenderContext *ctx);

// Render thread: a static, alpha-blended ABGR8888 texture of w x h made from pixels (bytes
// R, G, B, A, rows top to bottom, no padding); NULL with SDL_GetError() when it can't be made
// or filled.
SDL_Texture *texture_create_rgba(SDL_Renderer *renderer, const void *pixels, int w, int h);

// Render thread, once a frame: while image textures take more than the budget, destroys those
// drawn neither in this frame nor the one before, least recently drawn first.
void texture_cache_trim(RenderContext *ctx);

// Render thread: puts a texture (or NULL) into an entry, destroying the one it held and giving
// up a decode under way for it.
void texture_cache_set(RenderContext *ctx, TextureCacheEntry *entry, SDL_Texture *texture, int32_t is_render_target);

// Any thread: the pixel size of what texture_load would draw for path, without making a
// texture: a loaded texture's size, else the image file's size, else the placeholder's.
// -1 for a NULL context or path.
int texture_size_get(RenderContext *ctx, const char *path, int *width, int *height);

// Destroys every entry's texture, frees names, entries and the table. NULL does nothing.
void texture_cache_free(TextureCacheEntry **table);
