// font.h - TrueType and CFF fonts read through the virtual file system, and the registry that
// keeps one Font per path for the life of the render context. Every caller gets a usable font:
// a path that cannot be loaded answers the default font, the game's font.ttf.
// The registry and the fonts' glyph caches are shared by the simulation thread (measuring)
// and the render thread (drawing); one lock, passed in or made here, serialises them.
#pragma once

#include <SDL.h>
#include <cstdint>

#include <stb/stb_truetype.h>

#include "render/font_check.h"
#include "render/glyph_budget.h"

struct GlyphCache;

constexpr const char *FONT_DEFAULT_PATH = "font.ttf";
constexpr int FONT_REGISTRY_BUCKETS = 256;
// Largest pixel size a glyph is made at. Glyphs that outgrow an atlas page draw nothing
// anyway; the bound keeps a script's size from asking for gigabytes of coverage.
constexpr int32_t FONT_MAX_PIXEL_SIZE = 2048;

struct Font
{
    stbtt_fontinfo info; // reads its tables in place from bytes
    uint8_t *bytes;      // the whole file, owned
    FontTables tables;   // where the checked tables lie
    GlyphCache *cache;   // guarded by *lock
    float ascent;        // hhea ascender, font units
    float descent;       // hhea descender (negative in ordinary fonts)
    float line_gap;      // hhea line gap
    SDL_mutex *lock;     // the registry's lock; NULL for a font loaded on its own
    char *path;          // as loaded, for the log
    bool costly_warned;  // a glyph too costly to draw was logged; guarded by *lock
};

struct FontRegistryEntry
{
    char *path; // exactly as the caller gave it
    Font *font; // NULL when loading failed: the failure is remembered
    FontRegistryEntry *next;
};

struct FontRegistry
{
    SDL_mutex *lock; // guards buckets and every font's glyph cache
    bool owns_lock;
    SDL_Renderer *renderer;               // owner of the atlas page textures (render thread only)
    int32_t max_texture_w, max_texture_h; // read once from the renderer; 0 means no limit
    Font *default_font;
    FontRegistryEntry *buckets[FONT_REGISTRY_BUCKETS]; // guarded by lock
    GlyphBudget glyph_budget;                          // every font's; guarded by lock
};

// Main thread, while no other thread uses the renderer. Loads the default font; NULL with
// the font's error (or out of memory) in SDL_GetError() when it cannot. `lock` is shared with
// other caches that both threads use (SDL mutexes are recursive); NULL makes one of its own.
FontRegistry *font_registry_create(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h,
                                   SDL_mutex *lock);
// Frees every font and their atlas textures; NULL does nothing. Once no other thread uses it.
void font_registry_destroy(FontRegistry *registry);

// The font for a path, loading it on first use; NULL path, a failed load or out of memory
// answer the default font. Never NULL for a registry. A path that fails to load is named in
// the log, once. Any thread.
Font *font_get(FontRegistry *registry, const char *path);

// Render thread, once a frame before anything is drawn: the glyph budget's new frame
// (glyph_budget_frame_begin). NULL does nothing.
void font_registry_frame_begin(FontRegistry *registry);

// The 8-bit path hash of the path-keyed caches: the registry's bucket.
uint8_t font_registry_bucket(const char *path);

// A new font (its glyph cache empty), or NULL with "Couldn't load '%s': %s" or "Font '%s' is
// bogus or corrupt" in SDL_GetError(). Any thread: it touches no renderer state.
Font *font_load(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h, const char *path);
// Destroys the atlas textures (render or main thread) and frees everything; NULL does nothing.
void font_free(Font *font);

// Pixels per font unit at a pixel size (the height from descender to ascender).
float font_scale_for_pixel_size(const Font *font, float pixel_size);
// ascent * scale: from the top of a line to its baseline, in pixels.
float font_scale_by_ascent(const Font *font, float scale);

// The label size rule, 22 + trunc(2 * size_enum), bounded to 0..FONT_MAX_PIXEL_SIZE; 0 (from
// size_enum -11 or less, or NaN) means the text is neither drawn nor measured.
int32_t font_label_pixel_size(double size_enum);

// What FFI::Misc#calcstringbox answers: the text's width and line height in pixels with the
// font at `font_path` (NULL or unloadable: the default font) at size_enum's pixel size.
// 0, or -1 with both outputs 0 when there is no registry. Any thread.
int font_calc_string_box(FontRegistry *registry, const char *text, int64_t size_enum, const char *font_path,
                         float *width, float *height);
