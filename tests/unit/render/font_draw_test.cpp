// Drawing labels: where the glyphs land for each alignment, at render and renderer scales,
// and what the drawer leaves set on the renderer.
#include <vector>

#include "render/font_draw.h"
#include "render/glyph.h"
#include "unit/font_fixture.h"

struct Ink
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom exclusive
    int count = 0;
};

static Ink ink_of(const std::vector<uint32_t> &px, int w)
{
    Ink ink;
    for (size_t i = 0; i < px.size(); i++) {
        if (px[i] & 0x00FFFFFF) {
            int x = (int)(i % (size_t)w), y = (int)(i / (size_t)w);
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
            ink.count++;
        }
    }
    return ink;
}

static FontLabel white_label(const char *text, float x, float y, float size_enum)
{
    FontLabel label {};
    label.text = text;
    label.x = x;
    label.y = y;
    label.size_enum = size_enum;
    label.vertical_alignment = 2;
    label.r = label.g = label.b = label.a = 255;
    label.blend = SDL_BLENDMODE_BLEND;
    return label;
}

class FontDrawTest : public FontTest
{
protected:
    SurfaceRenderer target { 400, 300 };

    Ink draw(const FontLabel &label, float render_scale = 1.0f)
    {
        target.clear();
        font_draw_label(registry, target.renderer, &label, render_scale, 0, 0);
        return ink_of(target.read(), 400);
    }
};

TEST_F(FontDrawTest, LitPixelsLieInsideTheMeasuredBoxForEveryAlignment)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    float w = 0, h = 0;
    font_calc_string_box(registry, "W", 5, nullptr, &w, &h);
    const float x = 200, y = 150;
    for (int align = 0; align <= 2; align++) {
        for (int valign = 0; valign <= 2; valign++) {
            FontLabel label = white_label("W", x, y, 5);
            label.alignment = align;
            label.vertical_alignment = valign;
            Ink ink = draw(label);
            float left = x - w * (align == 1 ? 0.5f : align == 2 ? 1.0f : 0.0f);
            float top = y - h * (valign == 1 ? 0.5f : valign == 0 ? 1.0f : 0.0f);
            SCOPED_TRACE(testing::Message() << "alignment " << align << ", vertical alignment " << valign);
            ASSERT_GT(ink.count, 50);
            EXPECT_GE(ink.left, (int)std::floor(left));
            EXPECT_LE(ink.right, (int)std::ceil(left + w));
            EXPECT_GE(ink.top, (int)std::floor(top));
            EXPECT_LE(ink.bottom, (int)std::ceil(top + h));
            EXPECT_GT(ink.right - ink.left, 0.8f * w) << "the box is not much wider than the W";
        }
    }
}

TEST_F(FontDrawTest, GlyphsAreMadeAtTheFinalSizeAndKerningScalesWithThem)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    Font *font = registry->default_font;
    FontLabel label = white_label("AV", 10, 10, 30); // 82 pixels
    Ink one = draw(label, 1.0f);
    Ink two = draw(label, 2.0f);
    EXPECT_NE(glyph_cache_find_locked(font->cache, 'A', 164), nullptr) << "rasterised at 82 x 2";
    EXPECT_NEAR(two.bottom - two.top, 2 * (one.bottom - one.top), 2);
    float kern = font_kerning(font, 'A', 'V', 82 / (font->ascent - font->descent));
    ASSERT_LT(kern, -2.5f) << "the pair's kerning must be visible for this test";
    EXPECT_NEAR(two.right - two.left, 2 * (one.right - one.left), 2) << "kerning doubled with everything else";

    // The renderer's own scale (a logical size) is honoured the same way.
    SDL_RenderSetLogicalSize(target.renderer, 200, 150);
    target.clear();
    font_draw_label(registry, target.renderer, &label, 1.0f, 200, 150);
    Ink scaled = ink_of(target.read(), 400);
    EXPECT_NEAR(scaled.bottom - scaled.top, two.bottom - two.top, 1);
    EXPECT_NEAR(scaled.left, 2 * one.left, 2);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(target.renderer, &lw, &lh);
    EXPECT_EQ(lw, 200) << "a screen pass gets its logical size back";
    EXPECT_EQ(lh, 150);
    EXPECT_FALSE(SDL_RenderIsClipEnabled(target.renderer));

    font_draw_label(registry, target.renderer, &label, 1.0f, 0, 0);
    SDL_RenderGetLogicalSize(target.renderer, &lw, &lh);
    EXPECT_EQ(lw, 0) << "a render-target pass keeps what the label left";
    EXPECT_TRUE(SDL_RenderIsClipEnabled(target.renderer));
}

TEST_F(FontDrawTest, FallsBackToTheDefaultFontAndDrawsNothingWhenThereIsNothingToDraw)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    FontLabel label = white_label("Hello", 20, 20, 2);
    Ink with_default = draw(label);
    std::vector<uint32_t> expected = target.read();
    label.font = "missing.ttf";
    draw(label);
    EXPECT_EQ(target.read(), expected);
    EXPECT_GT(with_default.count, 100);

    label.text = "";
    EXPECT_EQ(draw(label).count, 0);
    label.text = nullptr;
    EXPECT_EQ(draw(label).count, 0);
    FontLabel tiny = white_label("Hello", 20, 20, -11);
    EXPECT_EQ(draw(tiny).count, 0);
    FontLabel huge = white_label("Hello", 20, 20, 1e9f);
    draw(huge); // bounded: glyphs beyond a page draw nothing, and nothing huge is allocated
    FontLabel nan = white_label("Hello", NAN, NAN, NAN);
    EXPECT_EQ(draw(nan).count, 0);
}

TEST_F(FontDrawTest, ColourAndAlphaModulateTheGlyphs)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    FontLabel label = white_label("I", 20, 20, 20);
    label.r = 255;
    label.g = 0;
    label.b = 0;
    label.a = 255;
    draw(label);
    std::vector<uint32_t> px = target.read();
    Ink ink = ink_of(px, 400);
    uint32_t centre = px[(size_t)((ink.top + ink.bottom) / 2) * 400 + (ink.left + ink.right) / 2];
    EXPECT_EQ(centre, 0xFFFF0000u);
    label.a = 128;
    draw(label);
    px = target.read();
    centre = px[(size_t)((ink.top + ink.bottom) / 2) * 400 + (ink.left + ink.right) / 2];
    EXPECT_NEAR((int)((centre >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(centre & 0xFFFF, 0u);
}

constexpr int SHARED_FONTS = 24;

struct MeasureJob
{
    FontRegistry *registry;
    int mismatches;
    float expected;
};

static int measure_while_drawing(void *data)
{
    MeasureJob *job = (MeasureJob *)data;
    for (int i = 0; i < SHARED_FONTS * 4; i++) {
        char path[32];
        SDL_snprintf(path, sizeof path, "f%02d.ttf", i % SHARED_FONTS);
        float w = 0, h = 0;
        font_calc_string_box(job->registry, "Measured AV text", 2, path, &w, &h);
        job->mismatches += w != job->expected;
    }
    return 0;
}

TEST_F(FontDrawTest, MeasuringOnOneThreadWhileDrawingOnAnother)
{
    for (int i = 0; i < SHARED_FONTS; i++) {
        put("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ttf", dejavu);
    }
    ASSERT_NE(make_registry(target.renderer), nullptr);
    MeasureJob job { registry, 0, 0 };
    float h;
    font_calc_string_box(registry, "Measured AV text", 2, nullptr, &job.expected, &h);

    // Both threads ask for the same new fonts at the same time.
    SDL_Thread *thread = SDL_CreateThread(measure_while_drawing, "simulation", &job);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < SHARED_FONTS * 4; i++) {
        char path[32], text[32];
        SDL_snprintf(path, sizeof path, "f%02d.ttf", i % SHARED_FONTS);
        SDL_snprintf(text, sizeof text, "label %04d AV", i);
        FontLabel label = white_label(text, 10, (float)(i % 200), (float)(i % 7));
        label.font = path;
        font_draw_label(registry, target.renderer, &label, 1.0f, 0, 0);
    }
    SDL_WaitThread(thread, nullptr);
    EXPECT_EQ(job.mismatches, 0);
    int entries = 0;
    for (const FontRegistryEntry *head : registry->buckets) {
        for (const FontRegistryEntry *e = head; e; e = e->next) {
            entries++;
            EXPECT_NE(e->font, nullptr) << e->path;
        }
    }
    EXPECT_EQ(entries, SHARED_FONTS) << "each font loaded once";
}
