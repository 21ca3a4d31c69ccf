// glyph.cpp - glyph rasterising with stb_truetype, the skyline packer that places glyph
// images on atlas pages, the glyph look-up, kerning and text measuring. Glyphs live on their
// page: a font's pages live until the font is freed or its registry's budget drops them
// (glyph_budget.cpp), and the glyphs are made again when next drawn.
#include "render/glyph.h"

#include <cmath>
#include <cstdlib> // for qsort

#include "base/log.h"
#include "base/text.h"
#include "render/glyph_budget.h"

static void lock(const Font *font)
{
    if (font->lock) {
        SDL_LockMutex(font->lock);
    }
}

static void unlock(const Font *font)
{
    if (font->lock) {
        SDL_UnlockMutex(font->lock);
    }
}

static uint64_t glyph_key(uint32_t codepoint, uint32_t pixel_size)
{
    return (uint64_t)codepoint << 32 | pixel_size;
}

// Thomas Wang's 32-bit integer hash of (code point << 16 | size), in 32 buckets.
static uint32_t glyph_bucket(uint32_t codepoint, uint32_t pixel_size)
{
    uint32_t k = codepoint << 16 | (pixel_size & 0xFFFF);
    k = (k ^ 61) ^ (k >> 16);
    k = k * 9;
    k = k ^ (k >> 4);
    k = k * 0x27D4EB2Du;
    k = k ^ (k >> 15);
    return k & (GLYPH_CACHE_BUCKETS - 1);
}

static bool size_in_range(uint32_t pixel_size)
{
    return pixel_size > 0 && pixel_size <= (uint32_t)FONT_MAX_PIXEL_SIZE;
}

GlyphCache *glyph_cache_create(SDL_Renderer *renderer, int32_t page_w, int32_t page_h)
{
    GlyphCache *cache = (GlyphCache *)SDL_calloc(1, sizeof(GlyphCache));
    if (!cache) {
        SDL_OutOfMemory();
        return nullptr;
    }
    cache->renderer = renderer;
    cache->page_w = page_w;
    cache->page_h = page_h;
    return cache;
}

static void free_page(GlyphCache *cache, GlyphAtlasPage *page, SDL_Texture **keep)
{
    glyph_budget_remove_page(cache->budget, page);
    if (keep && !*keep) {
        *keep = page->texture;
    } else if (page->texture) {
        SDL_DestroyTexture(page->texture);
    }
    while (AtlasSkylineSegment *s = page->skyline) {
        page->skyline = s->next;
        SDL_free(s);
    }
    SDL_free(page);
}

void glyph_cache_destroy(GlyphCache *cache)
{
    if (!cache) {
        return;
    }
    while (GlyphAtlasPage *page = cache->pages) {
        cache->pages = page->next;
        free_page(cache, page, nullptr);
    }
    for (GlyphCacheEntry *&head : cache->buckets) {
        while (GlyphCacheEntry *e = head) {
            head = e->next;
            SDL_free(e);
        }
    }
    SDL_free(cache);
}

void glyph_cache_drop_page(GlyphCache *cache, GlyphAtlasPage *page, SDL_Texture **keep)
{
    for (GlyphAtlasPage **p = &cache->pages; *p; p = &(*p)->next) {
        if (*p == page) {
            *p = page->next;
            break;
        }
    }
    for (GlyphCacheEntry *&head : cache->buckets) {
        for (GlyphCacheEntry **e = &head; *e;) {
            if ((*e)->glyph.page == page) {
                GlyphCacheEntry *gone = *e;
                *e = gone->next;
                SDL_free(gone);
            } else {
                e = &(*e)->next;
            }
        }
    }
    cache->page_count--;
    free_page(cache, page, keep);
}

const Glyph *glyph_cache_find_locked(const GlyphCache *cache, uint32_t codepoint, uint32_t pixel_size)
{
    uint64_t key = glyph_key(codepoint, pixel_size);
    for (GlyphCacheEntry *e = cache->buckets[glyph_bucket(codepoint, pixel_size)]; e; e = e->next) {
        if (e->key == key) {
            return &e->glyph;
        }
    }
    return nullptr;
}

// --- atlas ---------------------------------------------------------------------------------

// Records the glyph on the page, at (x, y) of its texture or, with texture NULL, without image.
static int record_glyph(GlyphCache *cache, const GlyphBitmap *bm, GlyphAtlasPage *page, SDL_Texture *texture, int32_t x,
                        int32_t y)
{
    if (!glyph_budget_make_room(cache->budget, (int64_t)sizeof(GlyphCacheEntry), nullptr)) {
        return 0;
    }
    GlyphCacheEntry *entry = (GlyphCacheEntry *)SDL_malloc(sizeof(GlyphCacheEntry));
    if (!entry) {
        return 0;
    }
    glyph_budget_grow_page(cache->budget, page, (int64_t)sizeof(GlyphCacheEntry));
    entry->key = bm->key;
    entry->glyph = Glyph{ texture, x,      y,      bm->w,  bm->h,     bm->advance, bm->left_bearing,
                          bm->x0,  bm->y0, bm->x1, bm->y1, bm->index, page };
    uint32_t bucket = glyph_bucket((uint32_t)(bm->key >> 32), (uint32_t)bm->key);
    entry->next = cache->buckets[bucket];
    cache->buckets[bucket] = entry;
    return 1;
}

struct AtlasSpot
{
    AtlasSkylineSegment *segment, *before; // where the cell starts, and the segment ahead of it
    uint32_t x, y;
};

// The best position for a cw x ch cell on the page: lowest bottom edge, then the narrowest
// starting segment, then the leftmost.
static bool find_spot(const GlyphCache *cache, GlyphAtlasPage *page, uint32_t cw, uint32_t ch, AtlasSpot *spot)
{
    uint32_t page_w = (uint32_t)cache->page_w, page_h = (uint32_t)cache->page_h;
    uint32_t best_end = UINT32_MAX, best_width = UINT32_MAX;
    bool found = false;
    AtlasSkylineSegment *before = nullptr;
    for (AtlasSkylineSegment *s = page->skyline; s; before = s, s = s->next) {
        if (s->x + cw > page_w) {
            continue;
        }
        uint32_t top = 0, walked = 0;
        bool fits = false;
        for (AtlasSkylineSegment *t = s; t; t = t->next) {
            if (t->y > top) {
                top = t->y;
            }
            if (top + ch > page_h) {
                break;
            }
            walked += t->width;
            if (walked >= cw) {
                fits = true;
                break;
            }
        }
        if (!fits) {
            continue;
        }
        if (top + ch < best_end || (top + ch == best_end && s->width < best_width)) {
            best_end = top + ch;
            best_width = s->width;
            *spot = AtlasSpot{ s, before, s->x, top };
            found = true;
        }
    }
    return found;
}

// Takes the cell's columns out of the skyline; false when out of memory (nothing changed).
static bool take_spot(GlyphAtlasPage *page, const AtlasSpot *spot, uint32_t cw, uint32_t ch)
{
    AtlasSkylineSegment *cell = (AtlasSkylineSegment *)SDL_malloc(sizeof(AtlasSkylineSegment));
    if (!cell) {
        return false;
    }
    *cell = AtlasSkylineSegment{ spot->x, spot->y + ch, cw, spot->segment };
    if (spot->before) {
        spot->before->next = cell;
    } else {
        page->skyline = cell;
    }
    uint32_t end = spot->x + cw;
    while (AtlasSkylineSegment *n = cell->next) {
        if (n->x >= end) {
            break;
        }
        if (n->x + n->width > end) {
            n->width -= end - n->x;
            n->x = end;
            break;
        }
        cell->next = n->next;
        SDL_free(n);
    }
    for (AtlasSkylineSegment *s = page->skyline; s && s->next;) {
        if (s->y == s->next->y) {
            AtlasSkylineSegment *n = s->next;
            s->width += n->width;
            s->next = n->next;
            SDL_free(n);
        } else {
            s = s->next;
        }
    }
    return true;
}

// In strips from one block of zeros that is only ever read: no page-sized buffer is made and
// written first (megabytes of fresh memory per page).
void glyph_page_clear(SDL_Texture *texture, int32_t w, int32_t h)
{
    static uint32_t zeros[GLYPH_PAGE_MAX * 16]; // never written
    int32_t rows = w > 0 && w <= GLYPH_PAGE_MAX ? (int32_t)(SDL_arraysize(zeros) / (size_t)w) : 0;
    if (rows == 0) {
        void *clear = SDL_calloc((size_t)w * (size_t)h, 4);
        if (clear) {
            SDL_UpdateTexture(texture, nullptr, clear, w * 4);
            SDL_free(clear);
        }
        return;
    }
    for (int32_t y = 0; y < h; y += rows) {
        SDL_Rect strip = { 0, y, w, SDL_min(rows, h - y) };
        SDL_UpdateTexture(texture, &strip, zeros, w * 4);
    }
}

// A dropped page's texture for a new page of w x h, or NULL (destroyed when of another size).
static SDL_Texture *reusable(SDL_Texture *texture, int32_t w, int32_t h)
{
    int tw = 0, th = 0;
    if (texture && (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) < 0 || tw != w || th != h)) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

static int64_t page_bytes(const GlyphCache *cache)
{
    return (int64_t)cache->page_w * cache->page_h * 4 + (int64_t)sizeof(GlyphAtlasPage);
}

// NULL when out of memory, or when the budget has no room for another page.
static GlyphAtlasPage *new_page(GlyphCache *cache)
{
    int64_t bytes = page_bytes(cache);
    SDL_Texture *reused = nullptr;
    bool room = glyph_budget_make_room(cache->budget, bytes, &reused);
    reused = reusable(reused, cache->page_w, cache->page_h);
    GlyphAtlasPage *page = room ? (GlyphAtlasPage *)SDL_calloc(1, sizeof(GlyphAtlasPage)) : nullptr;
    AtlasSkylineSegment *first = page ? (AtlasSkylineSegment *)SDL_malloc(sizeof(AtlasSkylineSegment)) : nullptr;
    if (!page || !first) {
        SDL_free(page);
        if (reused) {
            SDL_DestroyTexture(reused);
        }
        return nullptr;
    }
    *first = AtlasSkylineSegment{ 0, 0, (uint32_t)cache->page_w, nullptr };
    page->skyline = first;
    page->texture = reused;
    if (cache->renderer && !page->texture) {
        page->texture = SDL_CreateTexture(cache->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                          cache->page_w, cache->page_h);
    }
    if (page->texture) {
        SDL_SetTextureBlendMode(page->texture, SDL_BLENDMODE_BLEND);
        // A new texture's contents are undefined on some back ends, and a reused one holds its
        // old glyphs; the empty borders around each glyph must be transparent for filtered scaling.
        glyph_page_clear(page->texture, cache->page_w, cache->page_h);
    }
    page->next = cache->pages;
    page->cache = cache;
    page->bytes = bytes;
    cache->pages = page;
    cache->page_count++;
    glyph_budget_add_page(cache->budget, page);
    glyph_page_mark_drawn(page);
    return page;
}

// Whether a cw x ch cell could be placed now: a page has room for it, or one can be made.
static bool atlas_has_room(GlyphCache *cache, uint32_t cw, uint32_t ch)
{
    if (glyph_budget_has_room(cache->budget, page_bytes(cache))) {
        return true;
    }
    AtlasSpot spot;
    for (GlyphAtlasPage *page = cache->pages; page; page = page->next) {
        if (find_spot(cache, page, cw, ch, &spot)) {
            return true;
        }
    }
    return false;
}

bool glyph_cache_reserve_page(GlyphCache *cache)
{
    return cache->pages || new_page(cache);
}

int glyph_atlas_place(GlyphCache *cache, const GlyphBitmap *bm)
{
    // Every glyph keeps a 1-pixel empty border so that filtering never picks up a neighbour.
    uint64_t cw = (uint64_t)bm->w + 2, ch = (uint64_t)bm->h + 2;
    if (cw > (uint64_t)cache->page_w || ch > (uint64_t)cache->page_h) {
        // Kept on the newest page, without image, so that it goes when that page goes.
        GlyphAtlasPage *page = cache->pages ? cache->pages : new_page(cache);
        if (!page) {
            return 0;
        }
        glyph_page_mark_drawn(page);
        return record_glyph(cache, bm, page, nullptr, 0, 0);
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        for (GlyphAtlasPage *page = cache->pages; page; page = page->next) {
            AtlasSpot spot;
            if (!find_spot(cache, page, (uint32_t)cw, (uint32_t)ch, &spot)) {
                continue;
            }
            if (!take_spot(page, &spot, (uint32_t)cw, (uint32_t)ch)) {
                return 0;
            }
            glyph_page_mark_drawn(page); // the room for its record is not to be made by dropping it
            int32_t x = (int32_t)spot.x + 1, y = (int32_t)spot.y + 1;
            if (!record_glyph(cache, bm, page, page->texture, x, y)) {
                return 0;
            }
            if (page->texture && bm->pixels && bm->w > 0 && bm->h > 0) {
                SDL_Rect area{ x, y, bm->w, bm->h };
                SDL_UpdateTexture(page->texture, &area, bm->pixels, bm->w * 4);
            }
            return 1;
        }
        if (attempt == 0 && !new_page(cache)) {
            return 0;
        }
    }
    return 0;
}

int glyph_rect_compare(const void *a, const void *b)
{
    const GlyphBitmap *x = (const GlyphBitmap *)a, *y = (const GlyphBitmap *)b;
    if (x->h != y->h) {
        return x->h > y->h ? -1 : 1;
    }
    if (x->w != y->w) {
        return x->w > y->w ? -1 : 1;
    }
    return 0;
}

// --- rasterising ---------------------------------------------------------------------------

// Once per font: a glyph that would take too long to draw draws nothing.
static void warn_too_costly(Font *font, uint32_t codepoint, uint32_t pixel_size)
{
    if (font->costly_warned) {
        return;
    }
    font->costly_warned = true;
    log_warn("Render",
             "Font '%s': the glyph of U+%04X at %u pixels takes too much work to draw, so it draws nothing (other "
             "such glyphs of this font are not logged)",
             font->path, codepoint, pixel_size);
}

enum GlyphCoverage
{
    COVERAGE_DRAWN,
    COVERAGE_EMPTY, // refused: drawing it is unsafe or too costly
    COVERAGE_WAITS, // the frame's budget of work has no room for it
    COVERAGE_FAILED // out of memory
};

// The library's glyph bitmap renderer (stbtt_MakeGlyphBitmap), checked first: the outline is
// gathered once, and rasterised into *coverage (w * h bytes, the caller frees it) only when that
// is safe, stays within the bound of work and the frame's budget has room. The work done is
// counted in the budget.
static GlyphCoverage render_coverage(Font *font, uint32_t codepoint, uint32_t pixel_size, uint32_t index, float scale,
                                     int ix0, int iy0, int w, int h, uint8_t **coverage)
{
    stbtt_vertex *vertices = nullptr;
    int count = stbtt_GetGlyphShape(&font->info, (int)index, &vertices);
    int64_t work = 0;
    FontRasterCheck check = font_check_raster(vertices, count, scale, ix0, iy0, w, h, &work);
    GlyphCoverage result = COVERAGE_EMPTY;
    if (check == FONT_RASTER_OK) {
        work += (int64_t)w * h / 4; // the pixels summed, converted and uploaded
        if (!glyph_budget_allows(font->cache->budget, work)) {
            result = COVERAGE_WAITS;
        } else if (!(*coverage = (uint8_t *)SDL_malloc((size_t)w * (size_t)h))) {
            result = COVERAGE_FAILED;
        } else {
            stbtt__bitmap bitmap{ w, h, w, *coverage };
            stbtt_Rasterize(&bitmap, 0.35f, vertices, count, scale, scale, 0.0f, 0.0f, ix0, iy0, 1,
                            font->info.userdata);
            result = COVERAGE_DRAWN;
        }
    } else if (check == FONT_RASTER_TOO_COSTLY) {
        warn_too_costly(font, codepoint, pixel_size);
    }
    if (result != COVERAGE_WAITS) {
        glyph_budget_spend(font->cache->budget, work, result == COVERAGE_DRAWN);
    }
    stbtt_FreeShape(&font->info, vertices);
    return result;
}

// Renders one glyph into bm; false when it must be skipped (missing from the font, out of
// memory, or waiting for a frame whose budget of work has room). A glyph whose outline fails its
// check, or would take too much work to draw, keeps its advance and draws nothing.
static bool rasterize_one(Font *font, uint32_t codepoint, uint32_t pixel_size, float scale, GlyphBitmap *bm)
{
    uint32_t index = font_check_glyph_index(&font->tables, codepoint);
    if (index == 0) {
        return false;
    }
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font->info, (int)index, &advance, &bearing);
    *bm = GlyphBitmap{};
    bm->key = glyph_key(codepoint, pixel_size);
    bm->index = index;
    bm->advance = (float)advance * scale;
    bm->left_bearing = (float)bearing * scale;
    bool too_costly = false;
    int64_t outline_work = 0;
    bool outline_ok = font_check_outline(&font->tables, index, &too_costly, &outline_work);
    glyph_budget_spend(font->cache->budget, GLYPH_WORK_EACH + outline_work, false);
    if (!outline_ok) {
        if (too_costly) {
            warn_too_costly(font, codepoint, pixel_size);
        }
        return true;
    }
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBox(&font->info, (int)index, scale, scale, &ix0, &iy0, &ix1, &iy1);
    bm->x0 = (float)ix0;
    bm->y0 = (float)iy0;
    bm->x1 = (float)ix1;
    bm->y1 = (float)iy1;
    int64_t w = (int64_t)ix1 - ix0, h = (int64_t)iy1 - iy0;
    if (w <= 0 || h <= 0) {
        return true;
    }
    bm->w = (int32_t)SDL_min(w, (int64_t)INT32_MAX - 2);
    bm->h = (int32_t)SDL_min(h, (int64_t)INT32_MAX - 2);
    if (w + 2 > font->cache->page_w || h + 2 > font->cache->page_h) {
        return true; // recorded without image: no use rendering what no page can hold
    }
    if (!atlas_has_room(font->cache, (uint32_t)w + 2, (uint32_t)h + 2)) {
        // The pages drawn lately fill the budget's limit: made once one of them can go.
        glyph_budget_stop(font->cache->budget);
        return false;
    }
    uint8_t *coverage = nullptr;
    switch (render_coverage(font, codepoint, pixel_size, index, scale, ix0, iy0, (int)w, (int)h, &coverage)) {
    case COVERAGE_WAITS:
    case COVERAGE_FAILED:
        return false;
    case COVERAGE_EMPTY:
        bm->w = bm->h = 0;
        return true;
    case COVERAGE_DRAWN:
        break;
    }
    size_t area = (size_t)w * (size_t)h;
    bm->pixels = (uint32_t *)SDL_malloc(area * 4);
    if (bm->pixels) {
        for (size_t i = 0; i < area; i++) {
            bm->pixels[i] = (uint32_t)coverage[i] << 24 | 0xFFFFFFu;
        }
    }
    SDL_free(coverage);
    return bm->pixels != nullptr;
}

void glyph_rasterize_locked(Font *font, uint32_t pixel_size, const uint32_t *codepoints, int count)
{
    if (count <= 0 || !size_in_range(pixel_size)) {
        return;
    }
    GlyphBitmap *bitmaps = (GlyphBitmap *)SDL_calloc((size_t)count, sizeof(GlyphBitmap));
    if (!bitmaps) {
        return;
    }
    float scale = font_scale_for_pixel_size(font, (float)pixel_size);
    int n = 0;
    for (int i = 0; i < count && glyph_budget_has_work(font->cache->budget); i++) {
        uint32_t cp = codepoints[i];
        if (cp == 0 || glyph_cache_find_locked(font->cache, cp, pixel_size)) {
            continue;
        }
        bool listed = false;
        for (int j = 0; j < n && !listed; j++) {
            listed = bitmaps[j].key == glyph_key(cp, pixel_size);
        }
        if (!listed && rasterize_one(font, cp, pixel_size, scale, &bitmaps[n])) {
            n++;
        }
    }
    if (n > 1) {
        qsort(bitmaps, (size_t)n, sizeof(GlyphBitmap), glyph_rect_compare);
    }
    for (int i = 0; i < n; i++) {
        if (!glyph_atlas_place(font->cache, &bitmaps[i])) {
            break; // out of memory: the rest stay uncached and are tried again later
        }
    }
    for (int i = 0; i < n; i++) {
        SDL_free(bitmaps[i].pixels);
    }
    SDL_free(bitmaps);
}

void glyph_rasterize(Font *font, uint32_t pixel_size, const uint32_t *codepoints, int count)
{
    lock(font);
    glyph_rasterize_locked(font, pixel_size, codepoints, count);
    unlock(font);
}

const Glyph *glyph_cache_get(Font *font, uint32_t codepoint, uint32_t pixel_size)
{
    if (codepoint == 0 || !size_in_range(pixel_size)) {
        return nullptr;
    }
    lock(font);
    const Glyph *glyph = glyph_cache_find_locked(font->cache, codepoint, pixel_size);
    if (!glyph) {
        glyph_rasterize_locked(font, pixel_size, &codepoint, 1);
        glyph = glyph_cache_find_locked(font->cache, codepoint, pixel_size);
    }
    if (glyph) {
        glyph_page_mark_drawn(glyph->page);
    }
    unlock(font);
    return glyph;
}

bool glyph_stand_in_locked(Font *font, uint32_t codepoint, uint32_t pixel_size, Glyph *out)
{
    uint32_t index = codepoint ? font_check_glyph_index(&font->tables, codepoint) : 0;
    if (index == 0 || !size_in_range(pixel_size)) {
        return false;
    }
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font->info, (int)index, &advance, &bearing);
    float scale = font_scale_for_pixel_size(font, (float)pixel_size);
    *out = Glyph{};
    out->advance = (float)advance * scale;
    out->left_bearing = (float)bearing * scale;
    out->index = index;
    return true;
}

// --- kerning and measuring -----------------------------------------------------------------

float font_kerning_glyphs_locked(Font *font, uint32_t glyph_a, uint32_t glyph_b, float scale)
{
    if (glyph_a == 0 || glyph_b == 0 || (!font->info.kern && !font->info.gpos)) {
        return 0.0f;
    }
    uint32_t pair = glyph_a << 16 | (glyph_b & 0xFFFF);
    uint32_t slot = (pair * 0x9E3779B1u) >> (32 - GLYPH_KERN_SLOT_BITS); // Fibonacci hashing
    GlyphCache *cache = font->cache;
    if (cache->kern_pairs[slot] != pair) {
        cache->kern_pairs[slot] = pair;
        cache->kern_values[slot] = (int16_t)stbtt_GetGlyphKernAdvance(&font->info, (int)glyph_a, (int)glyph_b);
    }
    return (float)cache->kern_values[slot] * scale;
}

float font_kerning(Font *font, uint32_t a, uint32_t b, float scale)
{
    if (a == 0 || b == 0) {
        return 0.0f;
    }
    lock(font);
    float k = font_kerning_glyphs_locked(font, font_check_glyph_index(&font->tables, a),
                                         font_check_glyph_index(&font->tables, b), scale);
    unlock(font);
    return k;
}

// Advance and glyph index of a code point: the cached glyph's, else from hmtx.
static float advance_of(Font *font, uint32_t cp, uint32_t pixel_size, float scale, uint32_t *index)
{
    if (const Glyph *g = glyph_cache_find_locked(font->cache, cp, pixel_size)) {
        *index = g->index;
        return g->advance;
    }
    *index = font_check_glyph_index(&font->tables, cp);
    if (*index == 0) {
        return 0.0f;
    }
    int advance = 0;
    stbtt_GetGlyphHMetrics(&font->info, (int)*index, &advance, nullptr);
    return (float)advance * scale;
}

float font_measure_width_locked(Font *font, const char *text, uint32_t pixel_size)
{
    if (!text || !size_in_range(pixel_size)) {
        return 0.0f;
    }
    float scale = font_scale_for_pixel_size(font, (float)pixel_size);
    const char *cursor = text;
    uint32_t cp = utf8_next_codepoint(&cursor);
    if (cp == 0) {
        return 0.0f;
    }
    uint32_t index;
    float width = advance_of(font, cp, pixel_size, scale, &index);
    // The same sum the drawer makes: advances untruncated, kerning between neighbours.
    while ((cp = utf8_next_codepoint(&cursor)) != 0) {
        uint32_t next_index;
        float advance = advance_of(font, cp, pixel_size, scale, &next_index);
        width += font_kerning_glyphs_locked(font, index, next_index, scale) + advance;
        index = next_index;
    }
    return width;
}

void font_measure_text(Font *font, const char *text, uint32_t pixel_size, float *width, float *height)
{
    if (height) {
        *height = size_in_range(pixel_size) ? (font->ascent - font->descent + font->line_gap) *
                                                  font_scale_for_pixel_size(font, (float)pixel_size)
                                            : 0.0f;
    }
    if (width) {
        lock(font);
        *width = font_measure_width_locked(font, text, pixel_size);
        unlock(font);
    }
}
