// Drawing labels: where the glyphs land for each alignment, at render and renderer scales,
// what the drawer leaves set on the renderer, and labels drawn frame after frame under the
// glyph budget: costly glyphs made over several frames, pages dropped and made again, and a
// label drawn every frame keeping its pages while other text's are dropped.
#include <set>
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
    // Fonts past the tick's in-line budget were read on the loading queue: take them in.
    while (work_inbox_pending(&registry->loads) > 0) {
        SDL_Delay(1);
        font_registry_frame_begin(registry);
    }
    int entries = 0;
    for (const FontRegistryEntry *head : registry->buckets) {
        for (const FontRegistryEntry *e = head; e; e = e->next) {
            entries++;
            EXPECT_NE(e->font, nullptr) << e->key;
        }
    }
    EXPECT_EQ(entries, SHARED_FONTS) << "each font loaded once";
}

static int glyphs_cached(const GlyphCache *cache)
{
    int n = 0;
    for (const GlyphCacheEntry *head : cache->buckets) {
        for (const GlyphCacheEntry *e = head; e; e = e->next) {
            n++;
        }
    }
    return n;
}

// The columns holding ink: each comb tooth is one.
static std::set<int> ink_columns(const std::vector<uint32_t> &px, int w)
{
    std::set<int> columns;
    for (size_t i = 0; i < px.size(); i++) {
        if (px[i] & 0x00FFFFFF) {
            columns.insert((int)(i % (size_t)w));
        }
    }
    return columns;
}

// Ten characters of a font whose every glyph is a comb at 200 pixels, the last made by a label
// drawn before: a frame makes those that fit its budget of work (the first of a frame whatever
// it costs), the rest wait for the frames after, and every glyph drawn meanwhile, the last one
// too, stands where the whole label has it.
TEST_F(FontDrawTest, ALabelOfCostlyGlyphsIsMadeOverFramesEachWithinItsBudget)
{
    struct Case { uint32_t teeth; int per_frame; } cases[] = {
        { 1000, 2 }, // 400,000 units a glyph
        { 2450, 1 }, // 980,000: one a frame
    };
    SurfaceRenderer wide{ 1300, 260 };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.teeth) + " teeth");
        put("comb.ttf", make_comb_font(c.teeth, 1000, 'A', 'J'));
        ASSERT_NE(make_registry(wide.renderer), nullptr);
        Font *font = font_get(registry, "comb.ttf");
        ASSERT_NE(font, registry->default_font);
        FontLabel label = white_label("J", 0, 20, 89); // 200 pixels
        label.font = "comb.ttf";
        font_registry_frame_begin(registry);
        font_draw_label(registry, wide.renderer, &label, 1.0f, 0, 0);
        ASSERT_EQ(glyphs_cached(font->cache), 1);

        label.text = "ABCDEFGHIJ";
        std::vector<std::set<int>> seen;
        int made = 1;
        while (made < 10 && seen.size() < 20) {
            font_registry_frame_begin(registry);
            wide.clear();
            font_draw_label(registry, wide.renderer, &label, 1.0f, 0, 0);
            int now = glyphs_cached(font->cache);
            EXPECT_EQ(now - made, std::min(c.per_frame, 10 - made)) << "frame " << seen.size();
            EXPECT_LE(registry->glyph_budget.work_spent, GLYPH_FRAME_WORK);
            made = now;
            seen.push_back(ink_columns(wide.read(), 1300));
        }
        EXPECT_EQ((int)seen.size(), (9 + c.per_frame - 1) / c.per_frame);
        std::vector<int> columns(seen.back().begin(), seen.back().end());
        ASSERT_EQ(columns.size(), 10u) << "one tooth column a glyph";
        for (size_t f = 0; f < seen.size(); f++) {
            // The glyphs made so far, from the left, and the last one, each in its own column.
            size_t m = std::min<size_t>((f + 1) * (size_t)c.per_frame, 9);
            std::set<int> expected(columns.begin(), columns.begin() + (long)m);
            expected.insert(columns.back());
            EXPECT_EQ(seen[f], expected) << "frame " << f;
        }
        font_registry_destroy(registry);
        registry = nullptr;
    }
}

// A screen of ordinary text, the printable ASCII at three sizes and a 300-pixel title, is made
// whole in its first frame.
TEST_F(FontDrawTest, AnOrdinaryScreenOfTextIsMadeWithinOneFrame)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    std::string ascii;
    for (char ch = ' '; ch <= '~'; ch++) {
        ascii += ch;
    }
    font_registry_frame_begin(registry);
    for (float size_enum : { 0.0f, 9.0f, 29.0f }) {
        FontLabel line = white_label(ascii.c_str(), 0, 0, size_enum);
        font_draw_label(registry, target.renderer, &line, 1.0f, 0, 0);
    }
    FontLabel title = white_label("GAME OVER", 0, 0, 139);
    font_draw_label(registry, target.renderer, &title, 1.0f, 0, 0);
    EXPECT_EQ(glyphs_cached(registry->default_font->cache), 3 * 95 + 8);
    EXPECT_LT(registry->glyph_budget.work_spent, GLYPH_FRAME_WORK);
}

// "GAME OVER" growing each frame and shrinking back: the pages of the sizes no longer drawn go
// past the budget, and a size drawn again is made again as it was.
TEST_F(FontDrawTest, AZoomingLabelKeepsItsPagesWithinTheBudget)
{
    ASSERT_NE(make_registry(target.renderer, 256), nullptr);
    const int64_t page = 256 * 256 * 4;
    registry->glyph_budget.budget_bytes = 12 * page;
    FontLabel label = white_label("GAME OVER", 10, 10, 0);
    std::vector<uint32_t> first;
    int most_pages = 0;
    for (int frame = 0; frame < 200; frame++) {
        int step = frame < 100 ? frame : 199 - frame; // 22 to 220 pixels and back
        label.size_enum = (float)step;
        font_registry_frame_begin(registry);
        EXPECT_LE(registry->glyph_budget.bytes, 12 * page + page / 4) << "frame " << frame;
        most_pages = std::max(most_pages, registry->default_font->cache->page_count);
        draw(label);
        if (frame == 0) {
            first = target.read();
        }
    }
    EXPECT_EQ(target.read(), first) << "the first size, made again";
    EXPECT_LE(most_pages, 12);
    EXPECT_GT(most_pages, 4);
}

// A label whose glyphs need more pages than the limit, drawn frame after frame: the glyphs that
// have pages stay, and those that can't have one wait without being made in vain each frame.
TEST_F(FontDrawTest, GlyphsPastThePageLimitWaitWithoutBeingMadeEachFrame)
{
    ASSERT_NE(make_registry(target.renderer, 256), nullptr);
    const int64_t page = 256 * 256 * 4;
    registry->glyph_budget.budget_bytes = page + page / 10; // four pages at most, one glyph each
    FontLabel label = white_label("MWQOGDHN", 0, 0, 114);   // 250 pixels: wider than half a page
    for (int frame = 0; frame < 6; frame++) {
        font_registry_frame_begin(registry);
        draw(label);
    }
    EXPECT_EQ(registry->default_font->cache->page_count, 4);
    EXPECT_EQ(glyphs_cached(registry->default_font->cache), 4);
    font_registry_frame_begin(registry);
    Ink ink = draw(label);
    EXPECT_EQ(registry->glyph_budget.made, 0);
    EXPECT_LT(registry->glyph_budget.work_spent, 1000);
    EXPECT_GT(ink.count, 1000) << "the four made are drawn";
}

// A score drawn every frame over other text that is new in every frame and fills the glyph pages
// past their budget (a new size each frame, glyphs wider than half a page: a page each), then
// spends the frame's work (a label of costly glyphs): the other text's pages of earlier frames
// are dropped, never the score's, drawn in the frame before, so the score draws the same pixels
// in every frame, though nothing in the frame could make its glyphs again.
TEST_F(FontDrawTest, ALabelDrawnEveryFrameKeepsItsPixelsWhileOtherTextEvictsPages)
{
    put("comb.ttf", make_comb_font(2450, 1000, 'A', 'J')); // 980,000 units a glyph
    ASSERT_NE(make_registry(target.renderer, 256), nullptr);
    ASSERT_NE(font_get(registry, "comb.ttf"), registry->default_font);
    const int64_t page = 256 * 256 * 4;
    registry->glyph_budget.budget_bytes = page + page / 10; // four pages at most
    FontLabel score = white_label("Score 0042", 10, 10, 2);
    const int score_rows = 50; // the other text is drawn below them
    auto score_pixels = [&] {
        std::vector<uint32_t> px = target.read();
        return std::vector<uint32_t>(px.begin(), px.begin() + score_rows * 400);
    };
    font_registry_frame_begin(registry);
    target.clear();
    font_draw_label(registry, target.renderer, &score, 1.0f, 0, 0);
    const std::vector<uint32_t> first = score_pixels();
    ASSERT_GT(ink_of(first, 400).count, 100);

    for (int frame = 1; frame <= 20; frame++) {
        font_registry_frame_begin(registry);
        target.clear();
        FontLabel other = white_label("MWQOGDHN", 0, score_rows + 10, (float)(100 + frame));
        FontLabel costly = white_label("ABCDEFGHIJ", 0, score_rows + 10, (float)(89 + frame));
        costly.font = "comb.ttf";
        for (const FontLabel &label : { other, costly, score }) {
            font_draw_label(registry, target.renderer, &label, 1.0f, 0, 0);
        }
        std::vector<uint32_t> now = score_pixels();
        size_t differing = 0;
        for (size_t i = 0; i < now.size(); i++) {
            differing += now[i] != first[i];
        }
        EXPECT_EQ(differing, 0u) << "pixels of the score changed in frame " << frame;
        EXPECT_TRUE(registry->glyph_budget.waiting) << "the frame's work is spent in frame " << frame;
        EXPECT_LE(registry->glyph_budget.bytes, 4 * registry->glyph_budget.budget_bytes) << "frame " << frame;
    }
    const GlyphCache *cache = registry->default_font->cache;
    EXPECT_EQ(glyph_cache_find_locked(cache, 'M', (uint32_t)font_label_pixel_size(101)), nullptr)
        << "the other text's first pages were dropped";
}
