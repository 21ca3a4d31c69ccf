// font.cpp - loading fonts into Font records: the tables the engine reads, read through the gate
// (font_file.cpp), checked (font_check.cpp) and handed to stb_truetype; and the sizes and
// scales labels are laid out by. The registry that keeps them is font_registry.cpp.
#include "render/font.h"

#include <cmath>

#include "base/convert.h"
#include "render/font_file.h"
#include "render/glyph.h"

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

// No fault of the file: a later load may succeed, so nothing is to remember it as refused.
static Font *out_of_memory(Font *font, GameFileStatus *status)
{
    font_free(font);
    *status = GAME_FILE_UNREADABLE;
    SDL_OutOfMemory();
    return nullptr;
}

Font *font_load_file(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h, const char *path,
                     const SDL_atomic_t *stop, GameFileStatus *status, GameFileInfo *info)
{
    size_t len = 0;
    uint8_t *bytes = font_file_read(path, stop, &len, status, info);
    if (!bytes) {
        if (*status == GAME_FILE_OK) {
            SDL_SetError("Font '%s' is bogus or corrupt", path);
        }
        return nullptr;
    }
    Font *font = (Font *)SDL_calloc(1, sizeof(Font));
    if (!font) {
        SDL_free(bytes);
        return out_of_memory(nullptr, status);
    }
    font->bytes = bytes;
    font->size = len;
    font->path = SDL_strdup(path);
    if (!font->path) {
        return out_of_memory(font, status);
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
        return out_of_memory(font, status);
    }
    return font;
}

Font *font_load(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h, const char *path)
{
    GameFileStatus status;
    return font_load_file(renderer, max_texture_w, max_texture_h, path, nullptr, &status, nullptr);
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

int64_t font_kept_bytes(const Font *font)
{
    return (int64_t)font->size + (int64_t)sizeof(Font) + (int64_t)sizeof(GlyphCache);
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
