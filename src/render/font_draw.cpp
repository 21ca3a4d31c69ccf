// font_draw.cpp - font_draw_label: lays a label's glyphs out from its anchor, alignment and
// vertical alignment, rasterising missing glyphs in batches, and draws them from the atlas. A
// glyph the frame's budget of work has no room for is laid out by its metrics and drawn once a
// later frame has made it.
#include "render/font_draw.h"

#include "base/convert.h"
#include "base/text.h"
#include "render/glyph.h"
#include "render/glyph_budget.h"

constexpr int FONT_DRAW_BATCH = 64; // missing glyphs rasterised together, so they pack well

// Rasterises cp and the missing glyphs among the code points that follow it.
static void rasterize_ahead(Font *font, uint32_t cp, const char *cursor, uint32_t pixel_size)
{
    uint32_t batch[FONT_DRAW_BATCH];
    int n = 0;
    batch[n++] = cp;
    while (n < FONT_DRAW_BATCH && (cp = utf8_next_codepoint(&cursor)) != 0) {
        if (!glyph_cache_find_locked(font->cache, cp, pixel_size)) {
            batch[n++] = cp;
        }
    }
    glyph_rasterize_locked(font, pixel_size, batch, n);
}

// The glyph for cp (cursor just past it), rasterising on a miss, its page marked as drawn; one
// not made (yet) stands in from the font's metrics in *stand_in. NULL when the font has none.
static const Glyph *glyph_at(Font *font, uint32_t cp, const char *cursor, uint32_t pixel_size, Glyph *stand_in)
{
    if (cp == 0 || pixel_size == 0) {
        return nullptr;
    }
    const Glyph *glyph = glyph_cache_find_locked(font->cache, cp, pixel_size);
    if (!glyph && glyph_budget_has_work(font->cache->budget)) {
        rasterize_ahead(font, cp, cursor, pixel_size);
        glyph = glyph_cache_find_locked(font->cache, cp, pixel_size);
    }
    if (glyph) {
        glyph_page_mark_drawn(glyph->page); // kept while it is drawn
        return glyph;
    }
    return glyph_stand_in_locked(font, cp, pixel_size, stand_in) ? stand_in : nullptr;
}

// (int)((int)(p * sy) * s), bounded like every glyph size.
static uint32_t final_pixel_size(int32_t p, float sy, float s)
{
    int32_t scaled = convert_double_to_int32_saturate((double)p * sy);
    int32_t g = convert_double_to_int32_saturate((double)scaled * s);
    if (g <= 0) {
        return 0;
    }
    return (uint32_t)(g > FONT_MAX_PIXEL_SIZE ? FONT_MAX_PIXEL_SIZE : g);
}

static void draw_glyphs(Font *font, SDL_Renderer *renderer, const FontLabel *label, uint32_t size, float pen,
                        float base)
{
    float scale = font_scale_for_pixel_size(font, (float)size);
    SDL_Texture *current = nullptr;
    const char *cursor = label->text;
    Glyph stand_ins[2]; // the current glyph's and the next one's, taken in turns
    int turn = 0;
    uint32_t cp = utf8_next_codepoint(&cursor);
    const Glyph *glyph = glyph_at(font, cp, cursor, size, &stand_ins[turn]);
    while (cp != 0) {
        uint32_t next = utf8_next_codepoint(&cursor);
        turn ^= 1;
        const Glyph *next_glyph = glyph_at(font, next, cursor, size, &stand_ins[turn]);
        if (glyph) {
            if (glyph->texture && glyph->w > 0 && glyph->h > 0) {
                if (glyph->texture != current) {
                    current = glyph->texture;
                    SDL_SetTextureColorMod(current, label->r, label->g, label->b);
                    SDL_SetTextureAlphaMod(current, label->a);
                    SDL_SetTextureBlendMode(current, label->blend);
                }
                SDL_Rect src{ glyph->x, glyph->y, glyph->w, glyph->h };
                SDL_FRect dst{ pen + glyph->x0, base + glyph->y0, (float)glyph->w, (float)glyph->h };
                SDL_RenderCopyF(renderer, glyph->texture, &src, &dst);
            }
            pen += glyph->advance;
            if (next_glyph) {
                // Kerning at the glyphs' own scale, so it stays right at every render scale.
                pen += font_kerning_glyphs_locked(font, glyph->index, next_glyph->index, scale);
            }
        }
        cp = next;
        glyph = next_glyph;
    }
}

void font_draw_label(FontRegistry *registry, SDL_Renderer *renderer, const FontLabel *label, float render_scale,
                     int32_t screen_w, int32_t screen_h)
{
    if (!registry || !renderer || !label || !label->text || !label->text[0]) {
        return;
    }
    int32_t p = font_label_pixel_size(label->size_enum);
    if (p == 0) {
        return;
    }
    SDL_LockMutex(registry->lock);
    Font *font = font_get_for_frame(registry, label->font);
    float s = render_scale;
    float x = label->x;
    if (label->alignment == 1 || label->alignment == 2) {
        float width = font_measure_width_locked(font, label->text, (uint32_t)p);
        x -= label->alignment == 2 ? width * s : width * 0.5f * s;
    }
    float sx = 1.0f, sy = 1.0f;
    SDL_Rect view;
    SDL_RenderGetScale(renderer, &sx, &sy);
    SDL_RenderGetViewport(renderer, &view);
    uint32_t g = final_pixel_size(p, sy, s);
    x *= sx;

    // Glyphs are drawn in output pixels: no logical scaling, clipped to the game's viewport.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_Rect clip{ convert_double_to_int32_saturate(view.x * (double)sx),
                   convert_double_to_int32_saturate(view.y * (double)sy),
                   convert_double_to_int32_saturate(view.w * (double)sx),
                   convert_double_to_int32_saturate(view.h * (double)sy) };
    SDL_RenderSetClipRect(renderer, &clip);

    float line = 0.0f;
    font_measure_text(font, "W", g, nullptr, &line);
    int32_t line_px = convert_double_to_int32_saturate(line);
    int32_t offset = label->vertical_alignment == 0 ? -line_px : label->vertical_alignment == 1 ? -(line_px / 2) : 0;
    float k = font_scale_for_pixel_size(font, (float)p);
    float ascent_px = (float)convert_double_to_int32_saturate(font_scale_by_ascent(font, k));
    float pen = x + (float)view.x * sx;
    float base = (float)view.y * sy + (label->y + ascent_px * s) * sy + (float)offset;
    draw_glyphs(font, renderer, label, g, pen, base);

    if (screen_w > 0 && screen_h > 0) {
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderSetLogicalSize(renderer, screen_w, screen_h);
    }
    SDL_UnlockMutex(registry->lock);
}
