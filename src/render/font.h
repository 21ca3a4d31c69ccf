// font.h - TrueType and CFF fonts read through the gate for a game's files (font_file.h), and
// the registry that keeps one Font per file for the life of the render context: every spelling
// of a path ("fonts//a.ttf", "/fonts/a.ttf") finds the same one. Every caller gets a usable
// font: a path that cannot be loaded answers the default font, the game's font.ttf.
// What the fonts keep together is bounded (FONT_REGISTRY_BUDGET_BYTES), a font that fails is
// remembered by the memory of the game's files (load_memory.h) and named in the log once, and a
// font too costly to read in line is read on the loading queue (work_queue.h) while its labels
// draw in the default font.
// The registry and the fonts' glyph caches are shared by the simulation thread (measuring)
// and the render thread (drawing); one lock, passed in or made here, serialises them.
#pragma once

#include <SDL.h>
#include <cstdint>

#include <stb/stb_truetype.h>

#include "base/game_file.h"
#include "base/inline_budget.h"
#include "base/work_queue.h"
#include "render/font_check.h"
#include "render/glyph_budget.h"

struct GlyphCache;

constexpr const char *FONT_DEFAULT_PATH = "font.ttf";
constexpr int FONT_REGISTRY_BUCKETS = 256;
// Largest pixel size a glyph is made at. Glyphs that outgrow an atlas page draw nothing
// anyway; the bound keeps a script's size from asking for gigabytes of coverage.
constexpr int32_t FONT_MAX_PIXEL_SIZE = 2048;
// What the fonts of a registry keep together (the tables read, the records and glyph caches,
// not their atlas pages, which the glyph budget bounds): four fonts at the 128 MB a font file
// may be, or dozens of the largest real ones (a font of every CJK character takes 15 to 30 MB).
// A font that would pass it is not loaded, named once, and its labels draw in the default font.
constexpr int64_t FONT_REGISTRY_BUDGET_BYTES = (int64_t)512 << 20;
// Fonts being read on the loading queue at once; past it a font waits for a later call.
constexpr int FONT_REGISTRY_MAX_LOADING = 16;

struct Font
{
    stbtt_fontinfo info; // reads its tables in place from bytes
    uint8_t *bytes;      // the tables the engine reads (font_file.h), owned
    size_t size;         // of bytes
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
    char *key;  // the file's key (game_file_key), owned
    Font *font; // NULL while it is read on the loading queue
    FontRegistryEntry *next;
};

struct FontRegistry
{
    SDL_mutex *lock; // guards everything below, and every font's glyph cache
    bool owns_lock;
    SDL_Renderer *renderer;               // owner of the atlas page textures (render thread only)
    int32_t max_texture_w, max_texture_h; // read once from the renderer; 0 means no limit
    Font *default_font;
    FontRegistryEntry *buckets[FONT_REGISTRY_BUCKETS];
    GlyphBudget glyph_budget;    // every font's
    WorkInbox loads;             // fonts read on the loading queue come back here
    int64_t font_bytes;          // what every font keeps (font_kept_bytes), the default font's too
    int64_t loading_bytes;       // the file sizes of the fonts being read on the queue
    int64_t budget_bytes;        // 0: FONT_REGISTRY_BUDGET_BYTES
    InlineBudget *frame_budget;  // the render thread's in-line budget, or NULL: labels load fonts in line
    const uint64_t *frame_count; // its epoch
    bool bad_path_named;         // a font path the gate refuses was named (the memory can't hold one)
};

// Main thread, while no other thread uses the renderer. Loads the default font; NULL with
// the font's error (or out of memory) in SDL_GetError() when it cannot. `lock` is shared with
// other caches that both threads use (SDL mutexes are recursive); NULL makes one of its own.
FontRegistry *font_registry_create(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h,
                                   SDL_mutex *lock);
// Frees every font and their atlas textures; NULL does nothing. Once no other thread uses it.
void font_registry_destroy(FontRegistry *registry);

// Labels take the time to read a font out of budget, which the render thread counts per frame
// (epoch *frame_count): a font that doesn't fit what is left of it is read on the loading queue.
// Main thread, before the render thread draws.
void font_registry_set_frame_budget(FontRegistry *registry, InlineBudget *budget, const uint64_t *frame_count);

// The font for a path, loading it on first use, in line whatever it costs; NULL path, a failed
// load, a font past the registry's budget or out of memory answer the default font. Never NULL
// for a registry. A path that fails to load is named in the log, once. Any thread.
Font *font_get(FontRegistry *registry, const char *path);
// Render thread, for a label: as font_get, but a font whose reading would pass what is left of
// the frame's in-line budget is read on the loading queue, and the default font answers until a
// later call takes it in.
Font *font_get_for_frame(FontRegistry *registry, const char *path);

// Render thread, once a frame before anything is drawn: takes in the fonts read on the queue
// and begins the glyph budget's new frame (glyph_budget_frame_begin). NULL does nothing.
void font_registry_frame_begin(FontRegistry *registry);

// What a font keeps, as the registry's budget counts it.
int64_t font_kept_bytes(const Font *font);

// The 8-bit path hash of the path-keyed caches: the registry's bucket.
uint8_t font_registry_bucket(const char *path);

// A new font (its glyph cache empty), or NULL with "Couldn't load '%s': %s" or "Font '%s' is
// bogus or corrupt" in SDL_GetError(). Any thread: it touches no renderer state.
Font *font_load(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h, const char *path);
// The same, its read ending early once *stop is set (stop may be NULL), and what became of the
// file in *status (the gate's status: GAME_FILE_OK when it was read, the font refused or out
// of memory then) and *info (its key and version).
Font *font_load_file(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h, const char *path,
                     const SDL_atomic_t *stop, GameFileStatus *status, GameFileInfo *info);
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
// font at `font_path` (NULL or unloadable: the default font) at size_enum's pixel size. A font
// whose reading would pass what is left of the tick's in-line budget (inline_budget.h) is read
// on the loading queue, and the default font measures until it lands. 0, or -1 with both
// outputs 0 when there is no registry. Simulation thread.
int font_calc_string_box(FontRegistry *registry, const char *text, int64_t size_enum, const char *font_path,
                         float *width, float *height);
