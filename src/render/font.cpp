// font.cpp - loading fonts through the virtual file system into Font records and the
// path-keyed registry that hands every caller a usable font. Entries are never removed while
// the registry lives; a failed load is remembered so the file system isn't asked again.
#include "render/font.h"

#include <physfs.h>

#include <cmath>

#include "base/convert.h"
#include "base/file.h"
#include "base/log.h"
#include "render/glyph.h"
#include "render/texture_cache.h" // for path_hash8

static void lock(SDL_mutex *m)
{
    if (m) {
        SDL_LockMutex(m);
    }
}

static void unlock(SDL_mutex *m)
{
    if (m) {
        SDL_UnlockMutex(m);
    }
}

static int32_t page_side(int32_t max_texture)
{
    return max_texture > 0 && max_texture < GLYPH_PAGE_MAX ? max_texture : GLYPH_PAGE_MAX;
}

static int16_t read_s16(const uint8_t *p)
{
    return (int16_t)(uint16_t)(p[0] << 8 | p[1]);
}

// Ascender, descender and line gap from hhea (bytes 4, 6 and 8).
static void read_vertical_metrics(Font *font)
{
    const uint8_t *hhea = font->bytes + font->info.hhea;
    font->ascent = read_s16(hhea + 4);
    font->descent = read_s16(hhea + 6);
    font->line_gap = read_s16(hhea + 8);
}

// Reads the whole file; NULL with "Couldn't load" and the file system's reason.
static uint8_t *read_font_file(const char *path, size_t *len)
{
    PHYSFS_Stat st;
    if (!PHYSFS_stat(path, &st)) {
        SDL_SetError("Couldn't load '%s': %s", path, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return nullptr;
    }
    char *bytes = file_read_all(path, len);
    if (!bytes) {
        char reason[256];
        SDL_strlcpy(reason, SDL_GetError(), sizeof reason);
        SDL_SetError("Couldn't load '%s': %s", path, reason);
        return nullptr;
    }
    return (uint8_t *)bytes;
}

Font *font_load(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h, const char *path)
{
    size_t len = 0;
    uint8_t *bytes = read_font_file(path, &len);
    if (!bytes) {
        return nullptr;
    }
    Font *font = (Font *)SDL_calloc(1, sizeof(Font));
    if (!font) {
        SDL_free(bytes);
        SDL_OutOfMemory();
        return nullptr;
    }
    font->bytes = bytes;
    font->path = SDL_strdup(path);
    if (!font->path) {
        font_free(font);
        SDL_OutOfMemory();
        return nullptr;
    }
    // stb_truetype trusts every offset in the file: the checks keep its reads inside it.
    if (font_check_file(bytes, len, &font->tables) < 0 || !stbtt_InitFont(&font->info, bytes, 0)) {
        font_free(font);
        SDL_SetError("Font '%s' is bogus or corrupt", path);
        return nullptr;
    }
    font_check_adopt(&font->tables, &font->info);
    read_vertical_metrics(font);
    if (!(font->ascent - font->descent > 0)) {
        font_free(font);
        SDL_SetError("Font '%s' is bogus or corrupt", path);
        return nullptr;
    }
    font->cache = glyph_cache_create(renderer, page_side(max_texture_w), page_side(max_texture_h));
    if (!font->cache) {
        font_free(font);
        SDL_OutOfMemory();
        return nullptr;
    }
    return font;
}

void font_free(Font *font)
{
    if (!font) {
        return;
    }
    glyph_cache_destroy(font->cache);
    SDL_free(font->path);
    SDL_free(font->bytes);
    SDL_free(font);
}

uint8_t font_registry_bucket(const char *path)
{
    return path_hash8(path);
}

FontRegistry *font_registry_create(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h,
                                   SDL_mutex *lock)
{
    FontRegistry *registry = (FontRegistry *)SDL_calloc(1, sizeof(FontRegistry));
    if (!registry) {
        SDL_OutOfMemory();
        return nullptr;
    }
    registry->renderer = renderer;
    registry->max_texture_w = max_texture_w;
    registry->max_texture_h = max_texture_h;
    registry->lock = lock;
    if (!lock) {
        registry->lock = SDL_CreateMutex();
        registry->owns_lock = true;
        if (!registry->lock) {
            SDL_free(registry);
            return nullptr;
        }
    }
    registry->default_font = font_load(renderer, max_texture_w, max_texture_h, FONT_DEFAULT_PATH);
    if (!registry->default_font) {
        font_registry_destroy(registry);
        return nullptr;
    }
    registry->default_font->lock = registry->lock;
    registry->default_font->cache->budget = &registry->glyph_budget;
    return registry;
}

void font_registry_destroy(FontRegistry *registry)
{
    if (!registry) {
        return;
    }
    for (FontRegistryEntry *&head : registry->buckets) {
        while (head) {
            FontRegistryEntry *entry = head;
            head = entry->next;
            font_free(entry->font);
            SDL_free(entry->path);
            SDL_free(entry);
        }
    }
    font_free(registry->default_font);
    if (registry->owns_lock) {
        SDL_DestroyMutex(registry->lock);
    }
    SDL_free(registry);
}

// Once per path, as the failure is remembered: why its labels draw in the default font.
static void warn_unloadable(const char *path)
{
    static uint32_t warnings;
    if (file_exists(path)) {
        log_ratelimited(&warnings, "Render", LOG_WARN, "%s: labels with this font draw in the default font",
                        SDL_GetError());
    } else {
        log_ratelimited(&warnings, "Render", LOG_WARN,
                        "Font '%s' not found: labels with this font draw in the default font", path);
    }
}

// Caller holds the registry's lock.
static Font *get_locked(FontRegistry *registry, const char *path)
{
    if (!path) {
        return registry->default_font;
    }
    FontRegistryEntry **bucket = &registry->buckets[font_registry_bucket(path)];
    for (FontRegistryEntry *e = *bucket; e; e = e->next) {
        if (SDL_strcmp(e->path, path) == 0) {
            return e->font ? e->font : registry->default_font;
        }
    }
    FontRegistryEntry *entry = (FontRegistryEntry *)SDL_calloc(1, sizeof(FontRegistryEntry));
    char *copy = SDL_strdup(path);
    if (!entry || !copy) {
        // Nothing is remembered: a later call tries again.
        SDL_free(entry);
        SDL_free(copy);
        return registry->default_font;
    }
    entry->path = copy;
    entry->font = font_load(registry->renderer, registry->max_texture_w, registry->max_texture_h, path);
    if (entry->font) {
        entry->font->lock = registry->lock;
        entry->font->cache->budget = &registry->glyph_budget;
    } else {
        warn_unloadable(path);
    }
    entry->next = *bucket;
    *bucket = entry;
    return entry->font ? entry->font : registry->default_font;
}

Font *font_get(FontRegistry *registry, const char *path)
{
    lock(registry->lock);
    Font *font = get_locked(registry, path);
    unlock(registry->lock);
    return font;
}

void font_registry_frame_begin(FontRegistry *registry)
{
    if (!registry) {
        return;
    }
    lock(registry->lock);
    glyph_budget_frame_begin(&registry->glyph_budget);
    unlock(registry->lock);
}

float font_scale_for_pixel_size(const Font *font, float pixel_size)
{
    return pixel_size / (font->ascent - font->descent);
}

float font_scale_by_ascent(const Font *font, float scale)
{
    return font->ascent * scale;
}

int32_t font_label_pixel_size(double size_enum)
{
    // Saturating narrowing: a huge or NaN size_enum can't wrap into a plausible size.
    int64_t px = (int64_t)convert_double_to_int32_saturate(2.0 * size_enum) + 22;
    if (std::isnan(size_enum) || px <= 0) {
        return 0;
    }
    return px > FONT_MAX_PIXEL_SIZE ? FONT_MAX_PIXEL_SIZE : (int32_t)px;
}

int font_calc_string_box(FontRegistry *registry, const char *text, int64_t size_enum, const char *font_path,
                         float *width, float *height)
{
    *width = 0.0f;
    *height = 0.0f;
    if (!registry) {
        return SDL_SetError("no font registry");
    }
    lock(registry->lock);
    Font *font = get_locked(registry, font_path);
    int32_t px = font_label_pixel_size((double)size_enum);
    font_measure_text(font, text ? text : "", (uint32_t)px, width, height);
    unlock(registry->lock);
    return 0;
}
