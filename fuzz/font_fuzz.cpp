// font_fuzz - libFuzzer target for font files: the read of the tables the engine keeps (through
// the gate, from a file), the engine's table check of what it kept, then what glyph rendering
// does with a checked font (metrics, the outline check, the count of the drawing's work,
// rasterising) for a few characters, at a label's size and at a large one.
#include <SDL.h>

#include <cstdlib>
#include <initializer_list>

#include "fuzz_vfs.h"
#include "render/font_check.h"
#include "render/font_file.h"

// What glyph rendering does with the kept bytes of a font.
static void use_font(const uint8_t *data, size_t size)
{
    FontTables tables;
    if (font_check_file(data, size, &tables) < 0) {
        return;
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data, 0)) {
        return;
    }
    font_check_adopt(&tables, &info);
    // The engine's scale, and its refusal of a font whose ascender is not above its descender
    // (font.cpp): a negative scale turns outlines over, which the rasteriser asserts against.
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
    if (ascent - descent <= 0) {
        return;
    }
    for (float pixels : { 24.0f, 300.0f }) {
        for (uint32_t codepoint : { 0x41u, 0x67u, 0x20u, 0x263Au, 0x1F600u }) {
            const float scale = pixels / (float)(ascent - descent);
            uint32_t index = font_check_glyph_index(&tables, codepoint);
            if (index == 0) {
                continue;
            }
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, (int)index, &advance, &bearing);
            if (!font_check_outline(&tables, index)) {
                continue;
            }
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBox(&info, (int)index, scale, scale, &x0, &y0, &x1, &y1);
            int64_t w = (int64_t)x1 - x0, h = (int64_t)y1 - y0;
            if (w <= 0 || h <= 0 || w > 1022 || h > 1022) {
                continue; // the engine skips what no glyph page holds
            }
            // As glyph.cpp draws: the outline once, rasterised only within the bound of work.
            stbtt_vertex *vertices = nullptr;
            int count = stbtt_GetGlyphShape(&info, (int)index, &vertices);
            if (font_check_raster(vertices, count, scale, x0, y0, (int32_t)w, (int32_t)h) == FONT_RASTER_OK) {
                uint8_t *coverage = (uint8_t *)malloc((size_t)(w * h));
                stbtt__bitmap bitmap{ (int)w, (int)h, (int)w, coverage };
                stbtt_Rasterize(&bitmap, 0.35f, vertices, count, scale, scale, 0.0f, 0.0f, x0, y0, 1, nullptr);
                free(coverage);
            }
            stbtt_FreeShape(&info, vertices);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz_vfs_put(data, size);
    size_t kept_size = 0;
    GameFileStatus status;
    uint8_t *kept = font_file_read(path, nullptr, &kept_size, &status, nullptr);
    if (kept) {
        use_font(kept, kept_size);
        SDL_free(kept);
    }
    return 0;
}
