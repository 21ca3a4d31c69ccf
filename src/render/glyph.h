// glyph.h - each font's glyph cache: glyph images rendered once per (code point, pixel size),
// packed with a skyline packer into atlas pages (textures of at most 1024 x 1024), kerning and
// text measuring. Functions that take a Font lock its lock (the registry's) themselves; the
// ones marked "_locked" expect the caller to hold it. A registry's fonts share a GlyphBudget
// (glyph_budget.h): the work a frame may spend making glyphs, and the memory of their pages.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "base/lru.h"
#include "render/font.h"

struct GlyphAtlasPage;
struct GlyphBudget;

constexpr int GLYPH_CACHE_BUCKETS = 32;
constexpr int GLYPH_KERN_SLOT_BITS = 14; // direct-mapped cache of pair kerning, in font units
constexpr int GLYPH_KERN_SLOTS = 1 << GLYPH_KERN_SLOT_BITS;
constexpr int32_t GLYPH_PAGE_MAX = 1024;

// A placed glyph; lengths in pixels at its key's pixel size.
struct Glyph
{
    SDL_Texture *texture; // the atlas page; NULL for a glyph too large for a page
    int32_t x, y;         // top-left of the image in the page (0, 0 without a page)
    int32_t w, h;         // image size
    float advance;        // hmtx advance width times the scale
    float left_bearing;   // hmtx left side bearing times the scale
    float x0, y0, x1, y1; // image box from the pen on the baseline, y down (whole pixels)
    uint32_t index;       // the font's glyph index, for kerning
    GlyphAtlasPage *page; // the page it is recorded on, and goes with; NULL for a stand-in
};

struct GlyphCacheEntry
{
    uint64_t key; // code point << 32 | pixel size
    GlyphCacheEntry *next;
    Glyph glyph;
};

// A rasterised glyph waiting for a place in the atlas.
struct GlyphBitmap
{
    int32_t w, h;
    uint64_t key;
    uint32_t *pixels; // w * h ARGB8888 values (white, coverage in alpha); NULL when empty or too large
    float advance, left_bearing;
    float x0, y0, x1, y1;
    uint32_t index;
};

// Skyline: over [x, x + width) rows 0 .. y - 1 of the page are taken.
struct AtlasSkylineSegment
{
    uint32_t x, y, width;
    AtlasSkylineSegment *next;
};

// A page holds the glyphs placed on it and those too large for any page recorded beside them;
// dropping it forgets them all.
struct GlyphAtlasPage
{
    SDL_Texture *texture;         // ARGB8888, static, alpha-blended; NULL when it could not be made
    AtlasSkylineSegment *skyline; // left to right
    GlyphAtlasPage *next;
    GlyphCache *cache; // its owner
    LruLink lru;       // on the budget's pages, stamped with the frame a glyph of it was last drawn or placed
    int64_t bytes;     // the texture and the glyphs' records
};

struct GlyphCache
{
    SDL_Renderer *renderer;
    GlyphBudget *budget; // shared with the registry's other fonts; NULL: no limit
    int32_t page_w, page_h;
    int32_t page_count;
    GlyphAtlasPage *pages; // newest first
    GlyphCacheEntry *buckets[GLYPH_CACHE_BUCKETS];
    uint32_t kern_pairs[GLYPH_KERN_SLOTS]; // glyph a << 16 | glyph b; 0 marks an empty slot
    int16_t kern_values[GLYPH_KERN_SLOTS];
};

// Any thread (creates no texture). NULL when out of memory.
GlyphCache *glyph_cache_create(SDL_Renderer *renderer, int32_t page_w, int32_t page_h);
// Destroys the page textures and frees everything; NULL does nothing.
void glyph_cache_destroy(GlyphCache *cache);

// Render thread only: renders every listed code point the cache lacks at the pixel size and
// places it in the atlas. Code points the font lacks are skipped (and tried again next time),
// and so are those the frame's work budget has no room for (made in a later frame).
void glyph_rasterize(Font *font, uint32_t pixel_size, const uint32_t *codepoints, int count);
void glyph_rasterize_locked(Font *font, uint32_t pixel_size, const uint32_t *codepoints, int count);

// Render thread only: the glyph, rasterised on a miss and its page marked as drawn in this
// frame; NULL for code point 0, one the font lacks, a size out of range, when the frame's work
// budget is spent or when placing failed.
const Glyph *glyph_cache_get(Font *font, uint32_t codepoint, uint32_t pixel_size);

// Look-up only, never rasterises. Caller holds the font's lock.
const Glyph *glyph_cache_find_locked(const GlyphCache *cache, uint32_t codepoint, uint32_t pixel_size);

// Render thread only, caller holds the font's lock: a glyph not made yet as it is measured, its
// advance and index from the font's metrics, without image or page. False (out untouched) when
// the font lacks the code point.
bool glyph_stand_in_locked(Font *font, uint32_t codepoint, uint32_t pixel_size, Glyph *out);

// Drops a page with every glyph recorded on it (they are made again when next drawn). Its
// texture is destroyed, or handed over in *keep when that is non-NULL and still empty.
// Render thread only; caller holds the font's lock.
void glyph_cache_drop_page(GlyphCache *cache, GlyphAtlasPage *page, SDL_Texture **keep);

// Render thread only: sets every pixel of a w x h texture to transparent black.
void glyph_page_clear(SDL_Texture *texture, int32_t w, int32_t h);

// Render thread only: makes the first atlas page now when the cache has none, so that the
// first text drawn does not pay for it. False when the page can't be made.
bool glyph_cache_reserve_page(GlyphCache *cache);

// Records the bitmap (copying its pixels into a page): 1, or 0 when out of memory.
// Render thread only; caller holds the font's lock.
int glyph_atlas_place(GlyphCache *cache, const GlyphBitmap *bitmap);

// qsort order of GlyphBitmaps: taller first, then wider first.
int glyph_rect_compare(const void *a, const void *b);

// Width (sum of advances plus pair kerning) and line height of UTF-8 text at a pixel size,
// both 0 for a size out of range; either output may be NULL. Never rasterises: any thread.
void font_measure_text(Font *font, const char *text, uint32_t pixel_size, float *width, float *height);
float font_measure_width_locked(Font *font, const char *text, uint32_t pixel_size);

// The pair kerning of two code points (kern or GPOS table) times scale; 0 without kerning data.
// Any thread. Searching the tables is slow, so pairs are remembered in the glyph cache.
float font_kerning(Font *font, uint32_t a, uint32_t b, float scale);
// The same for two glyph indices; caller holds the font's lock.
float font_kerning_glyphs_locked(Font *font, uint32_t glyph_a, uint32_t glyph_b, float scale);
