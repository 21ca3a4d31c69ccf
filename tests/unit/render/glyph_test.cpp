// The glyph cache: skyline placement on atlas pages, rasterising, look-up and kerning, and the
// budget the fonts share: pages dropped past it, glyphs made over frames within its work.
#include <set>
#include <vector>

#include "render/font_draw.h"
#include "render/glyph.h"
#include "render/glyph_budget.h"
#include "unit/font_fixture.h"
#include "unit/log_capture.h"

static GlyphBitmap bitmap(int32_t w, int32_t h, uint32_t codepoint)
{
    // The bitmap has a size and an advance but no pixels, which is all placement needs.
    GlyphBitmap bm {};
    bm.w = w;
    bm.h = h;
    // The code point goes in the high 32 bits. The low 32 bits hold 20, the size that `find`
    // passes when looking a glyph up.
    bm.key = (uint64_t)codepoint << 32 | 20;
    bm.advance = 7.5f;
    return bm;
}

// A copy of one skyline segment: its starting column, the row its used area reaches down to, and
// its width.
struct Seg { uint32_t x, y, width; };

static std::vector<Seg> skyline(const GlyphAtlasPage *page)
{
    std::vector<Seg> out;
    for (const AtlasSkylineSegment *s = page->skyline; s; s = s->next) {
        out.push_back({ s->x, s->y, s->width });
    }
    return out;
}

// This == and PrintTo let gtest compare vectors of Seg and print them when a comparison fails.
static bool operator==(const Seg &a, const Seg &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width;
}

static void PrintTo(const Seg &s, std::ostream *os)
{
    *os << "{" << s.x << "," << s.y << "," << s.width << "}";
}

static const Glyph *find(const GlyphCache *cache, uint32_t cp)
{
    return glyph_cache_find_locked(cache, cp, 20);
}

TEST(GlyphAtlas, PacksOnTheSkylineWithABorderAroundEveryGlyph)
{
    // There is no renderer, so placement is checked by coordinates and skyline alone. Pages are
    // 1024 × 1024.
    GlyphCache *cache = glyph_cache_create(nullptr, 1024, 1024);
    ASSERT_NE(cache, nullptr);

    GlyphBitmap first = bitmap(10, 20, 'a');
    // Each cell is the image plus a 1-pixel border on every side. A 10 × 20 glyph takes a 12 × 22
    // cell at (0, 0) and is drawn at (1, 1), which raises columns 0..11 to row 22.
    ASSERT_EQ(glyph_atlas_place(cache, &first), 1);
    EXPECT_EQ(find(cache, 'a')->x, 1);
    EXPECT_EQ(find(cache, 'a')->y, 1);
    EXPECT_EQ(skyline(cache->pages), (std::vector<Seg> { { 0, 22, 12 }, { 12, 0, 1012 } }));

    GlyphBitmap same_height = bitmap(8, 20, 'b');
    glyph_atlas_place(cache, &same_height);
    // The cell starts at column 12, so the image starts at 13. Columns 11 and 12 are the two
    // borders.
    EXPECT_EQ(find(cache, 'b')->x, 10 + 3) << "two empty columns between the images";
    EXPECT_EQ(find(cache, 'b')->y, 1);
    EXPECT_EQ(skyline(cache->pages), (std::vector<Seg> { { 0, 22, 22 }, { 22, 0, 1002 } })) << "equal heights merge";

    GlyphBitmap space = bitmap(0, 0, ' ');
    glyph_atlas_place(cache, &space);
    const Glyph *g = find(cache, ' ');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->w, 0);
    EXPECT_EQ(g->advance, 7.5f) << "an empty glyph keeps its advance";
    // Even a 0 × 0 glyph takes a 2 × 2 border cell, at column 22.
    EXPECT_EQ(skyline(cache->pages), (std::vector<Seg> { { 0, 22, 22 }, { 22, 2, 2 }, { 24, 0, 1000 } }));

    GlyphBitmap too_wide = bitmap(1023, 5, 'w');
    glyph_atlas_place(cache, &too_wide);
    // Its cell would be 1023 + 2 = 1025 pixels wide, too wide for any page. The glyph is recorded
    // with x 0 and no texture, and no page is added for it.
    EXPECT_EQ(find(cache, 'w')->texture, nullptr) << "1025 > 1024: recorded without image";
    EXPECT_EQ(find(cache, 'w')->x, 0);
    EXPECT_EQ(cache->page_count, 1);
    glyph_cache_destroy(cache);
}

TEST(GlyphAtlas, PrefersTheLowestEndThenTheNarrowestThenTheLeftmost)
{
    GlyphCache *cache = glyph_cache_create(nullptr, 100, 100);
    ASSERT_NE(cache, nullptr);
    GlyphBitmap tall = bitmap(30, 50, 't'); // cell 32 x 52
    glyph_atlas_place(cache, &tall);
    GlyphBitmap low = bitmap(20, 10, 'l'); // cell 22 x 12: beside the tall one ends higher up
    glyph_atlas_place(cache, &low);
    EXPECT_EQ(find(cache, 'l')->x, 33);
    EXPECT_EQ(find(cache, 'l')->y, 1);
    // Skyline now {0,52,32} {32,12,22} {54,0,46}: a 40-wide cell fits only on the last one.
    GlyphBitmap wide = bitmap(38, 4, 'w');
    glyph_atlas_place(cache, &wide);
    EXPECT_EQ(find(cache, 'w')->x, 55);
    EXPECT_EQ(find(cache, 'w')->y, 1);
    // {0,52,32} {32,12,22} {54,6,40} {94,0,6}: a 6-wide cell ends lowest on the rightmost one.
    GlyphBitmap thin = bitmap(4, 4, 'n');
    glyph_atlas_place(cache, &thin);
    EXPECT_EQ(find(cache, 'n')->x, 95);
    // The thin cell merged into {54,6,46}. A 20-wide cell ends at 18 on {32,12,22} and at 12 there.
    GlyphBitmap mid = bitmap(18, 4, 'm');
    glyph_atlas_place(cache, &mid);
    EXPECT_EQ(find(cache, 'm')->x, 55);
    EXPECT_EQ(find(cache, 'm')->y, 7);

    GlyphBitmap bottom = bitmap(90, 60, 'b'); // no room under row 40 anywhere: a new page
    glyph_atlas_place(cache, &bottom);
    EXPECT_EQ(cache->page_count, 2);
    EXPECT_EQ(find(cache, 'b')->y, 1);
    // The skyline of the older page is saved here so the test can show later that placing a glyph
    // never touched it.
    std::vector<Seg> old_page = skyline(cache->pages->next);
    GlyphBitmap small = bitmap(2, 2, 's');
    glyph_atlas_place(cache, &small);
    // The new page is at the head of the list. The 2 × 2 glyph's 4 × 4 cell sits beside the 92 ×
    // 62 cell there.
    EXPECT_EQ(skyline(cache->pages), (std::vector<Seg> { { 0, 62, 92 }, { 92, 4, 4 }, { 96, 0, 4 } }))
        << "the newest page is tried first";
    EXPECT_EQ(skyline(cache->pages->next), old_page);
    glyph_cache_destroy(cache);
}

// One 60 x 60 glyph fills a 64 x 64 page; three such pages make the budget.
TEST(GlyphBudget, PagesPastItGoLeastRecentlyDrawnFirstWhicheverFontTheyAreOf)
{
    ASSERT_TRUE(log_init());
    log_drain();
    GlyphBudget budget{};
    GlyphCache *a = glyph_cache_create(nullptr, 64, 64), *b = glyph_cache_create(nullptr, 64, 64);
    ASSERT_TRUE(a && b);
    a->budget = b->budget = &budget;
    // One page costs its ARGB pixels plus its page record and one cache entry, since each page
    // here holds exactly one glyph.
    const int64_t page = 64 * 64 * 4 + (int64_t)sizeof(GlyphAtlasPage) + (int64_t)sizeof(GlyphCacheEntry);
    budget.budget_bytes = 3 * page;
    auto place = [](GlyphCache *cache, uint32_t cp) {
        GlyphBitmap bm = bitmap(60, 60, cp);
        return glyph_atlas_place(cache, &bm);
    };
    // `kept` checks which of '1' to '6' each cache can still find, and that its page count equals
    // that number, since each glyph fills a page alone.
    auto kept = [&](std::vector<uint32_t> cps_a, std::vector<uint32_t> cps_b) {
        for (auto [cache, cps] : { std::pair{ a, cps_a }, std::pair{ b, cps_b } }) {
            std::set<uint32_t> have;
            for (uint32_t cp : { '1', '2', '3', '4', '5', '6' }) {
                if (find(cache, cp)) {
                    have.insert(cp);
                }
            }
            EXPECT_EQ(have, std::set<uint32_t>(cps.begin(), cps.end())) << (cache == a ? "font a" : "font b");
            EXPECT_EQ(cache->page_count, (int)cps.size());
        }
    };

    glyph_budget_frame_begin(&budget); // frame 1
    ASSERT_EQ(place(a, '1'), 1);
    ASSERT_EQ(place(b, '2'), 1);
    glyph_budget_frame_begin(&budget); // 2
    ASSERT_EQ(place(a, '3'), 1);
    glyph_budget_frame_begin(&budget); // 3
    // Drawing '1' in frame 3 makes b's '2', placed in frame 1 and never drawn, the page drawn
    // longest ago.
    glyph_page_mark_drawn(find(a, '1')->page);
    glyph_budget_frame_begin(&budget); // 4: '2' was drawn longest ago
    ASSERT_EQ(place(b, '4'), 1);
    kept({ '1', '3' }, { '4' });
    // Placing a fourth page dropped exactly one, so the total is back at the budget.
    EXPECT_EQ(budget.bytes, 3 * page);

    glyph_budget_frame_begin(&budget); // 5: '3' goes, then '1'; '4', placed in frame 4, stays
    ASSERT_EQ(place(a, '5'), 1);
    ASSERT_EQ(place(b, '6'), 1);
    kept({ '5' }, { '4', '6' });
    // No warning is logged while pages could be dropped to stay within the budget.
    EXPECT_TRUE(log_texts(log_drain(), LOG_WARN).empty());

    // Every page drawn in this frame or the last: the budget is passed, up to four times it.
    glyph_budget_frame_begin(&budget); // 6
    // Now '4' is drawn in frame 6, and '5' and '6' were placed in frame 5, the frame before. No
    // page can be dropped, so each new page goes past the budget.
    glyph_page_mark_drawn(find(b, '4')->page);
    int placed = 0;
    // The loop stops at the first placement that returns 0. Three pages kept plus nine is 12,
    // which is four times the three-page budget.
    for (uint32_t cp = 0x100; cp < 0x120 && place(a, cp); cp++) {
        placed++;
    }
    EXPECT_EQ(placed, 9) << "nine pages more than the three kept";
    EXPECT_EQ(budget.bytes, 12 * page);
    // The budget is three pages of a little over 16 KB each, which rounds down to 0 MB in the
    // message. The warning appears once for the nine extra pages.
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              std::vector<std::string>{ "The text drawn in each frame takes more than the 0 MB kept for glyphs: up "
                                        "to 0 MB more is kept for it while it is drawn" });
    glyph_budget_frame_begin(&budget); // 7: frame 5's two go, frame 6's may still be drawn
    EXPECT_EQ(budget.bytes, 10 * page);
    glyph_budget_frame_begin(&budget); // 8: given back
    // The frame-6 pages are now old enough to drop, and pages are dropped down to the budget.
    EXPECT_EQ(budget.bytes, 3 * page);
    EXPECT_EQ(a->page_count + b->page_count, 3);

    glyph_cache_destroy(a);
    // Destroying a cache takes its pages' bytes out of the shared budget.
    EXPECT_EQ(budget.bytes, b->page_count * page) << "a freed font's pages leave the budget";
    glyph_cache_destroy(b);
    EXPECT_EQ(budget.pages.count, 0);
    log_shutdown();
}

class GlyphTest : public FontTest
{
protected:
    // A 64 × 64 software target whose pixels the tests read back, with 64 as the row stride.
    SurfaceRenderer target { 64, 64 };
};

// Every glyph lies inside its page, and no two cells (image plus border) on a page overlap.
static void expect_disjoint_cells(const GlyphCache *cache)
{
    std::vector<const Glyph *> glyphs;
    for (const GlyphCacheEntry *head : cache->buckets) {
        for (const GlyphCacheEntry *e = head; e; e = e->next) {
            if (e->glyph.texture && e->glyph.w > 0) {
                glyphs.push_back(&e->glyph);
            }
        }
    }
    for (size_t i = 0; i < glyphs.size(); i++) {
        const Glyph *a = glyphs[i];
        ASSERT_GE(a->x - 1, 0);
        ASSERT_GE(a->y - 1, 0);
        ASSERT_LE(a->x + a->w + 1, cache->page_w);
        ASSERT_LE(a->y + a->h + 1, cache->page_h);
        for (size_t j = i + 1; j < glyphs.size(); j++) {
            const Glyph *b = glyphs[j];
            // Only glyphs on the same page texture can overlap, because each page has its own
            // coordinates.
            if (a->texture != b->texture) {
                continue;
            }
            bool apart = a->x + a->w + 1 <= b->x - 1 || b->x + b->w + 1 <= a->x - 1 || a->y + a->h + 1 <= b->y - 1
                         || b->y + b->h + 1 <= a->y - 1;
            ASSERT_TRUE(apart) << "glyphs " << i << " and " << j << " overlap";
        }
    }
}

TEST_F(GlyphTest, ManySizesAndCharactersFillSeveralPages)
{
    // The page size given here shows up as the cache's page_w.
    ASSERT_NE(make_registry(target.renderer, 256), nullptr);
    Font *font = registry->default_font;
    EXPECT_EQ(font->cache->page_w, 256);
    std::vector<uint32_t> cps;
    for (uint32_t cp = 'A'; cp <= 'z'; cp++) {
        cps.push_back(cp);
    }
    // Nine sizes (14, 20, ..., 62) of the 58 code points from 'A' to 'z' make 522 glyphs, more
    // than one 256 × 256 page holds.
    for (uint32_t size = 14; size <= 62; size += 6) {
        glyph_rasterize(font, size, cps.data(), (int)cps.size());
    }
    EXPECT_GT(font->cache->page_count, 1);
    for (uint32_t size = 14; size <= 62; size += 6) {
        for (uint32_t cp : cps) {
            const Glyph *g = glyph_cache_find_locked(font->cache, cp, size);
            ASSERT_NE(g, nullptr) << cp << " at " << size;
            EXPECT_NE(g->texture, nullptr);
        }
    }
    expect_disjoint_cells(font->cache);
    const Glyph *small = glyph_cache_find_locked(font->cache, 'M', 14), *big = glyph_cache_find_locked(font->cache, 'M', 62);
    EXPECT_NE(small, big) << "two sizes, two glyphs";
    EXPECT_GT(big->h, 3 * small->h);
}

TEST_F(GlyphTest, RasterisesCoverageAsWhiteWithAlpha)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    Font *font = registry->default_font;
    // glyph_cache_get rasterises the glyph on demand, at 40 px.
    const Glyph *g = glyph_cache_get(font, 'I', 40);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->index, font_check_glyph_index(&font->tables, 'I'));
    // Read the page back through a copy onto the surface: the stem of the I is opaque white.
    SDL_Texture *page = g->texture;
    ASSERT_NE(page, nullptr);
    target.clear();
    // The glyph's rectangle is copied to the top-left corner of the surface, so the centre of the
    // image is at row h / 2 and column w / 2 of the 64-wide read-back.
    SDL_Rect src { g->x, g->y, g->w, g->h }, dst { 0, 0, g->w, g->h };
    SDL_RenderCopy(target.renderer, page, &src, &dst);
    std::vector<uint32_t> px = target.read();
    EXPECT_EQ(px[(size_t)(g->h / 2) * 64 + g->w / 2], 0xFFFFFFFFu);
    // y0 and y1 are the image's top and bottom relative to the baseline, and h is their distance.
    EXPECT_EQ(g->y0 + g->h, g->y1);
    EXPECT_LT(g->y0, 0) << "above the baseline";

    // Each of these requests is refused: a code point the font lacks, code point 0, size 0, and a
    // size above FONT_MAX_PIXEL_SIZE. None of them leaves an entry.
    EXPECT_EQ(glyph_cache_get(font, 0x10FFFD, 40), nullptr) << "not in the font";
    EXPECT_EQ(glyph_cache_find_locked(font->cache, 0x10FFFD, 40), nullptr) << "and not cached";
    EXPECT_EQ(glyph_cache_get(font, 0, 40), nullptr);
    EXPECT_EQ(glyph_cache_get(font, 'I', 0), nullptr);
    EXPECT_EQ(glyph_cache_get(font, 'I', FONT_MAX_PIXEL_SIZE + 1), nullptr);

    // At the largest size the glyph does not fit on a page, but it keeps its metrics, so text can
    // still advance past it.
    const Glyph *huge = glyph_cache_get(font, 'W', FONT_MAX_PIXEL_SIZE);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->texture, nullptr) << "larger than a page: kept without image";
    EXPECT_GT(huge->advance, 1000);
}

TEST_F(GlyphTest, DuplicatesInOneBatchArePlacedOnce)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    Font *font = registry->default_font;
    uint32_t cps[] = { 'x', 'x', 'y', 'x' };
    // 'x' appears three times in the batch, but only 'x' and 'y' get entries, so two in total.
    glyph_rasterize(font, 30, cps, 4);
    int entries = 0;
    for (const GlyphCacheEntry *head : font->cache->buckets) {
        for (const GlyphCacheEntry *e = head; e; e = e->next) {
            entries++;
        }
    }
    EXPECT_EQ(entries, 2);
}

TEST_F(GlyphTest, AReservedPageIsClearedAndTakesTheFirstGlyphs)
{
    ASSERT_NE(make_registry(target.renderer), nullptr);
    GlyphCache *cache = registry->default_font->cache;
    // A reserved page exists before any glyph is placed. A second reserve does not add another
    // page, and the first glyph goes onto the reserved page.
    ASSERT_TRUE(glyph_cache_reserve_page(cache));
    ASSERT_TRUE(glyph_cache_reserve_page(cache));
    EXPECT_EQ(cache->page_count, 1) << "one page, however often it is reserved";
    SDL_Texture *page = cache->pages->texture;
    const Glyph *g = glyph_cache_get(registry->default_font, 'A', 30);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->texture, page);
    EXPECT_EQ(cache->page_count, 1);
}

// Sizes whose rows fill whole strips, end in a partial strip, or are wider than the block of
// zeros the strips come from: every pixel of a texture full of white ends up transparent.
TEST_F(GlyphTest, PageClearReachesEveryPixel)
{
    const struct { int w, h; } sizes[] = { { 1024, 1024 }, { 1000, 1001 }, { 17, 3 }, { 1, 1 }, { 2048, 5 } };
    for (const auto &size : sizes) {
        SDL_Texture *texture = SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                 size.w, size.h);
        ASSERT_NE(texture, nullptr);
        std::vector<uint32_t> white((size_t)size.w * size.h, 0xFFFFFFFFu);
        // The texture is filled with opaque white first, so any pixel glyph_page_clear misses
        // still reads as nonzero.
        ASSERT_EQ(SDL_UpdateTexture(texture, nullptr, white.data(), size.w * 4), 0);
        glyph_page_clear(texture, size.w, size.h);
        void *pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(SDL_LockTexture(texture, nullptr, &pixels, &pitch), 0);
        size_t left = 0;
        for (int y = 0; y < size.h; y++) {
            // Rows are addressed by the pitch the lock returns, which may be wider than w × 4.
            const uint32_t *row = (const uint32_t *)((const uint8_t *)pixels + (size_t)y * pitch);
            for (int x = 0; x < size.w; x++) {
                left += row[x] != 0;
            }
        }
        SDL_UnlockTexture(texture);
        SDL_DestroyTexture(texture);
        EXPECT_EQ(left, 0u) << size.w << " x " << size.h;
    }
}

TEST_F(GlyphTest, KerningComesFromTheFontAndScales)
{
    ASSERT_NE(make_registry(), nullptr);
    Font *font = registry->default_font;
    // At scale 1 the kerning is in unscaled font units. Smaller scales multiply it linearly.
    float k1 = font_kerning(font, 'A', 'V', 1.0f);
    EXPECT_LT(k1, 0) << "DejaVu Sans kerns A and V";
    EXPECT_FLOAT_EQ(font_kerning(font, 'A', 'V', 0.25f), k1 * 0.25f);
    // Code point 0 on either side of the pair gives no kerning.
    EXPECT_EQ(font_kerning(font, 0, 'V', 1.0f), 0);
    EXPECT_EQ(font_kerning(font, 'A', 0, 1.0f), 0);
}
