// Bad font files: refused, or loaded with the bad glyphs drawing nothing, and never a crash.
// Font bytes sit right before an inaccessible region (guarded_alloc.h), so a read past the
// file's end inside stb_truetype (which the sanitizers don't see) crashes the test.
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "render/font_draw.h"
#include "render/glyph.h"
#include "unit/font_fixture.h"
#include "unit/guarded_alloc.h"
#include "unit/log_capture.h"

// Offset and length of one table in the font file, both zero when its tag isn't in the directory.
struct TableSpan
{
    uint32_t start, len;
};

// Big-endian 32-bit read with no bounds check; the caller must have four bytes at the given
// offset.
static uint32_t be32_at(const std::string &s, size_t at)
{
    const unsigned char *p = (const unsigned char *)s.data() + at;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static TableSpan table_of(const std::string &font, const char *tag)
{
    // The sfnt table count is the big-endian 16-bit value at bytes 4–5. The directory starts after
    // the 12-byte header, with one 16-byte record per table: tag first, offset at +8 and length at
    // +12.
    uint32_t count = (uint32_t)((unsigned char)font[4] << 8 | (unsigned char)font[5]);
    for (uint32_t i = 0; i < count; i++) {
        if (memcmp(font.data() + 12 + 16 * i, tag, 4) == 0) {
            return { be32_at(font, 12 + 16 * i + 8), be32_at(font, 12 + 16 * i + 12) };
        }
    }
    return { 0, 0 };
}

class FontCheckTest : public FontTest
{
protected:
    // A 200-by-100 render target, passed to font_load by the tests that rasterise.
    SurfaceRenderer target { 200, 100 };

    // Loads the bytes as bad.ttf and uses the font every way the engine does.
    Font *load_and_use(const std::string &bytes)
    {
        // Every successful load is exercised the same way. Printable ASCII 32–126 plus U+00E9 and
        // U+1F600 are rasterised at 24 pixels. A string holding é as UTF-8 C3 A9 is measured.
        // Kerning is asked for all 14 × 14 = 196 ordered pairs. The caller owns the returned font
        // and frees it.
        put("bad.ttf", bytes);
        Font *font = font_load(target.renderer, 256, 256, "bad.ttf");
        if (!font) {
            // A refused file must set exactly this SDL error text, naming the file.
            EXPECT_STREQ(SDL_GetError(), "Font 'bad.ttf' is bogus or corrupt");
            return nullptr;
        }
        std::vector<uint32_t> cps;
        for (uint32_t cp = 32; cp < 127; cp++) {
            cps.push_back(cp);
        }
        cps.push_back(0xE9);
        cps.push_back(0x1F600);
        glyph_rasterize(font, 24, cps.data(), (int)cps.size());
        float w, h;
        font_measure_text(font, "AVATAR Wo\xC3\xA9", 24, &w, &h);
        const char pairs[] = "AVTWYLPFoeay.,";
        for (const char *x = pairs; *x; x++) {
            for (const char *y = pairs; *y; y++) {
                font_kerning(font, (uint32_t)*x, (uint32_t)*y, 1.0f);
            }
        }
        return font;
    }
};

TEST_F(FontCheckTest, TruncatedFilesAreRefused)
{
    GuardedLargeAllocations guard;
    // Prefixes of DejaVu run from empty, across the 12-byte header boundary, into the tables, up
    // to one byte short; every one must be refused.
    for (size_t len : { (size_t)0, (size_t)4, (size_t)11, (size_t)12, (size_t)200, (size_t)50000, dejavu.size() / 2,
                        dejavu.size() - 1 }) {
        SCOPED_TRACE(len);
        EXPECT_EQ(load_and_use(dejavu.substr(0, len)), nullptr);
    }
}

TEST_F(FontCheckTest, DamagedTablesNeverCrash)
{
    GuardedLargeAllocations guard;
    // A null tag stands for the header and table directory. A non-zero limit confines damage to
    // that many leading bytes of the table, so GPOS is hit once anywhere and once within its first
    // 1024 bytes.
    struct Region { const char *tag; uint32_t limit; } regions[] = {
        { nullptr, 0 }, // the table directory
        { "cmap", 0 }, { "head", 0 }, { "hhea", 0 }, { "maxp", 0 }, { "hmtx", 512 },
        { "loca", 512 }, { "glyf", 48000 }, { "kern", 0 }, { "GPOS", 0 }, { "GPOS", 1024 },
    };
    std::mt19937 rng(20240611);
    int loaded = 0, tries = 0;
    for (const Region &r : regions) {
        // The directory span is 12 + 16 × 20 = 332 bytes: the header plus twenty records.
        TableSpan span = r.tag ? table_of(dejavu, r.tag) : TableSpan { 0, 12 + 16 * 20 };
        // len feeds the modulo below, which needs a non-zero length.
        ASSERT_GT(span.len, 0u) << r.tag;
        uint32_t len = r.limit && r.limit < span.len ? r.limit : span.len;
        for (int i = 0; i < 24; i++) {
            std::string bytes = dejavu;
            // Each of the 24 tries per region changes 1 to 6 bytes, about a third of them to 0xFF
            // and the rest to a random value; 11 regions give 264 tries.
            int flips = 1 + (int)(rng() % 6);
            for (int f = 0; f < flips; f++) {
                uint32_t at = span.start + rng() % len;
                bytes[at] = (char)(rng() % 3 == 0 ? 0xFF : rng());
            }
            SCOPED_TRACE(testing::Message() << (r.tag ? r.tag : "directory") << " try " << i);
            Font *font = load_and_use(bytes);
            loaded += font != nullptr;
            tries++;
            font_free(font);
        }
    }
    // With 264 tries, more than 88 must load, so a loader that refuses all damage fails here.
    EXPECT_GT(loaded, tries / 3) << "most damage is local: the font still loads and is used";
}

TEST_F(FontCheckTest, GlyphsTheLibraryCannotFollowDrawNothingButKeepTheirAdvance)
{
    GuardedLargeAllocations guard;
    // Find 'A' in glyf through head, loca and the file's map (the loaded font keeps its tables
    // elsewhere).
    FontTables probe;
    // font_check_file gives the table offsets and the glyph map over the raw DejaVu bytes.
    ASSERT_EQ(font_check_file((const uint8_t *)dejavu.data(), dejavu.size(), &probe), 0);
    uint32_t a = font_check_glyph_index(&probe, 'A'), b = font_check_glyph_index(&probe, 'B');
    // Long loca entries hold 32-bit byte offsets; short ones hold 16-bit offsets divided by two,
    // hence the doubling. The sum is the first byte of A's glyph data in the file.
    uint32_t at = probe.glyf_start
                  + (probe.loca_long ? be32_at(dejavu, probe.loca_start + 4 * a)
                                     : 2 * ((unsigned char)dejavu[probe.loca_start + 2 * a] << 8
                                            | (unsigned char)dejavu[probe.loca_start + 2 * a + 1]));

    // Overwrites the start of A's glyph data in a copy of the font, leaving loca's entries
    // unchanged.
    auto patched = [&](std::vector<uint8_t> glyph) {
        std::string bytes = dejavu;
        memcpy(&bytes[at], glyph.data(), glyph.size());
        return bytes;
    };
    // High and low bytes of A's and B's glyph indices, for the big-endian glyph references in the
    // composite cases.
    uint8_t ah = (uint8_t)(a >> 8), al = (uint8_t)a, bh = (uint8_t)(b >> 8), bl = (uint8_t)b;
    struct Case { const char *what; std::vector<uint8_t> glyph; } cases[] = {
        { "a composite made of itself", { 0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 4, 0, 0x00, 0x02, ah, al, 0, 0 } },
        { "a composite placed by matching points", { 0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 4, 0, 0x00, 0x00, bh, bl, 0, 0 } },
        { "a last contour of one point off the curve", { 0, 1, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0x00, 0, 5, 0, 5 } },
        { "contour ends that go backwards", { 0, 2, 0, 0, 0, 0, 4, 0, 4, 0, 0, 5, 0, 2, 0, 0 } },
        { "points past the glyph's end", { 0, 1, 0, 0, 0, 0, 4, 0, 4, 0, 0xFF, 0xF0, 0, 0, 0x31 } },
        // A box whose top is the baseline (the bitmap's top row 0) and a triangle wholly above
        // it: the rasteriser failed an assertion and stopped the process.
        { "an outline above a box topped at the baseline",
          { 0, 1, 0, 0, 0xFF, 0x9C, 3, 0xE8, 0, 0, 0, 2, 0, 0, 1, 1, 1, 0, 0, 1, 0xF4, 1, 0xF4, 1, 0xF4, 1, 0xF4, 0xFE, 0x0C } },
    };
    // Each patched font must still load. A, cached at 24 pixels by load_and_use, has no width but
    // keeps its advance, and B keeps drawing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Font *font = load_and_use(patched(c.glyph));
        ASSERT_NE(font, nullptr);
        const Glyph *g = glyph_cache_find_locked(font->cache, 'A', 24);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->w, 0);
        EXPECT_GT(g->advance, 10.0f);
        EXPECT_NE(glyph_cache_find_locked(font->cache, 'B', 24)->w, 0) << "other glyphs still draw";
        font_free(font);
    }
}

// Builds an FDSelect in format 3: the format byte, a 16-bit range count of size / 2, then values
// alternating between a 16-bit first glyph and an 8-bit font-DICT index. An odd list therefore
// ends on a 16-bit sentinel. For { 0, 0, 2 }: one range, with glyphs 0 up to 2 using DICT 0.
static std::string fdselect3(std::initializer_list<int> ranges_then_sentinel)
{
    std::string s(1, 3);
    SfntBuilder::u16(s, (uint32_t)(ranges_then_sentinel.size() / 2));
    bool first = true;
    for (int v : ranges_then_sentinel) {
        if (first) {
            SfntBuilder::u16(s, (uint32_t)v);
        } else {
            SfntBuilder::u8(s, (uint32_t)v);
        }
        first = !first;
    }
    return s;
}

TEST_F(FontCheckTest, CffOutlinesDrawThroughSubroutines)
{
    GuardedLargeAllocations guard(256);
    // An empty FDSelect gives a plain font. Three zero bytes are format 0 with a DICT index of 0
    // for each of the two glyphs.
    for (const std::string &fdselect : { std::string(), fdselect3({ 0, 0, 2 }), std::string("\0\0\0", 3) }) {
        SCOPED_TRACE(fdselect.empty() ? "plain" : fdselect[0] ? "CID-keyed, FDSelect format 3" : "CID-keyed, format 0");
        put("cff.otf", make_cff_font("", "", {}, fdselect));
        Font *font = font_load(target.renderer, 0, 0, "cff.otf");
        ASSERT_NE(font, nullptr) << SDL_GetError();
    // The expected box follows from 100 pixels per 1000 units: 700 units tall, starting 100 units
    // right of the origin. y0 is negative because bitmap rows grow downward from the baseline.
    const Glyph *g = glyph_cache_get(font, 'A', 100);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->index, 1u);
    EXPECT_EQ(g->w, 40) << "400 units at 100 pixels per 1000 units";
    EXPECT_EQ(g->h, 70);
    EXPECT_EQ(g->x0, 10);
    EXPECT_EQ(g->y0, -70);
    EXPECT_FLOAT_EQ(g->advance, 60);
    float w = 0, h = 0;
    // Two advances of 60 with no kerning give 120; the height is the pixel size asked for.
    font_measure_text(font, "AA", 100, &w, &h);
    EXPECT_FLOAT_EQ(w, 120);
    EXPECT_FLOAT_EQ(h, 100);
    font_free(font);
    }
}

TEST_F(FontCheckTest, DamagedCffIsRefusedOrDrawsNothing)
{
    GuardedLargeAllocations guard(256);
    auto op = [](std::initializer_list<int> bytes) { return std::string(bytes.begin(), bytes.end()); };
    std::string hintmask_past_end = op({ 28, 0, 1, 28, 0, 2, 28, 0, 3, 28, 0, 4, 0x13 });
    // glyph and top go to make_cff_font as its first two arguments. loads says whether the font
    // must load, and a font that loads must draw A with no width.
    struct Case { const char *what; std::string glyph, top; bool loads; } cases[] = {
        { "a reserved operand byte in the top DICT", "", op({ 255, 0, 0, 0, 0, 0x0C, 0x24 }), false },
        { "a real number where an offset belongs", "", op({ 30, 0x1F, 0x0C, 0x24 }), false },
        { "font DICTs outside the table", "", op({ 29, 0x7F, 0, 0, 0, 0x0C, 0x24, 29, 0, 0, 0, 5, 0x0C, 0x25 }), false },
        { "a hint mask running past its charstring", hintmask_past_end, "", true },
        { "a charstring calling a missing subroutine", op({ 28, 0x7F, 0, 0x0A, 0x0E }), "", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Font *font = load_and_use(make_cff_font(c.glyph, c.top));
        EXPECT_EQ(font != nullptr, c.loads);
        if (font) {
            const Glyph *g = glyph_cache_find_locked(font->cache, 'A', 24);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->w, 0);
        }
        font_free(font);
    }

    // FDSelect must give every glyph a font DICT that exists.
    struct Select { const char *what; std::string fdselect; } selects[] = {
        { "ranges not starting at glyph 0", fdselect3({ 1, 0, 2 }) },
        { "ranges ending before the last glyph", fdselect3({ 0, 0, 1 }) },
        { "a font DICT that isn't there", fdselect3({ 0, 1, 2 }) },
        { "format 0 naming a missing DICT", std::string("\0\0\1", 3) },
        { "an unknown format", std::string("\2\0\0\0\0", 5) },
    };
    for (const Select &c : selects) {
        SCOPED_TRACE(c.what);
        // Every bad FDSelect must be refused at load, so no glyph can reach a font DICT that isn't
        // there.
        Font *font = load_and_use(make_cff_font("", "", {}, c.fdselect));
        EXPECT_EQ(font, nullptr);
        font_free(font);
    }

    // The plain and CID-keyed fonts take turns over 2000 tries, with 1 to 3 bytes of the CFF table
    // changed each time. The only demand is that loading, drawing and freeing return.
    std::string plain = make_cff_font(), cid = make_cff_font("", "", {}, fdselect3({ 0, 0, 2 }));
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; i++) {
        std::string bytes = i % 2 ? cid : plain;
        // The span is read from the undamaged directory; only bytes inside that span change.
        TableSpan cff = table_of(bytes, "CFF ");
        for (int f = 1 + (int)(rng() % 3); f > 0; f--) {
            bytes[cff.start + rng() % cff.len] = (char)(rng() % 4 == 0 ? 0xFF : rng());
        }
        SCOPED_TRACE(i);
        font_free(load_and_use(bytes));
    }
}

// kern: one horizontal format-0 subtable with the given pair count and one pair (A, A) of -100.
static std::string kern_table(uint32_t pairs)
{
    std::string k;
    // (uint16_t)-100 is 65436, the 16-bit two's complement of -100, which a signed reader takes
    // back as -100.
    for (uint32_t v : { 0u, 1u, 0u, 24u, 1u, pairs, 6u, 0u, 0u, 1u, 1u, (uint32_t)(uint16_t)-100 }) {
        SfntBuilder::u16(k, v);
    }
    return k;
}

TEST_F(FontCheckTest, KerningTablesAreUsedWhenSoundAndIgnoredWhenNot)
{
    GuardedLargeAllocations guard(256);
    std::string gpos_past_end;
    for (uint32_t v : { 1u, 0u, 0u, 0u, 10u, 1u, 0xFFF0u }) {
        SfntBuilder::u16(gpos_past_end, v);
    }
    // tag and table go to make_cff_font as an extra table. kerning is the value expected at a
    // scale of 0.1, so the sound table's -100 units give -10 and a broken table gives none.
    struct Case { const char *what; std::string tag, table; float kerning; } cases[] = {
        { "a sound kern table", "kern", kern_table(1), -10.0f },
        { "kern pairs past the table", "kern", kern_table(0xFFFF), 0.0f },
        { "a kern table cut short", "kern", kern_table(1).substr(0, 10), 0.0f },
        { "GPOS lookups past the table", "GPOS", gpos_past_end, 0.0f },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Font *font = load_and_use(make_cff_font("", "", { { c.tag, c.table } }));
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font_kerning(font, 'A', 'A', 0.1f), c.kerning);
        float w = 0;
        font_measure_text(font, "AA", 100, &w, nullptr);
        // At 100 pixels one kerned pair sits between two 60-pixel advances: 110 with the sound
        // table, 120 otherwise.
        EXPECT_FLOAT_EQ(w, 120 + c.kerning);
        font_free(font);
    }
}

TEST_F(FontCheckTest, AGlyphOfThousandsOfReferencesToALargeOneIsRefusedAndDrawsNothing)
{
    // Point budget: 2 × 32,769 = 65,538 is over 65,536, while 2 × 32,768 is not. Copies grow as 18
    // × k vertices at the k-th component, 9 × n × (n + 1) for n components. 341 components give
    // 1,049,598, over 2^20 = 1,048,576; 340 give 1,043,460, under.
    struct Case { uint32_t refs, points; bool drawn; } cases[] = {
        { 4000, 63000, false }, // 252 million points: the library merged them for minutes
        { 2, 32769, false },    // one past the glyph's budget of points
        { 2, 32768, true },
        { 1, 65536, true },     // the largest simple glyph, referenced once
        { 3, 4, true },
        // 65,536 points, inside their limit, but the library copies the outline gathered so far
        // at every component: 151 million vertices, 6 s a glyph. 2^20 copies are allowed.
        { 4096, 16, false },
        { 341, 16, false },     // 18 vertices a component: 1,049,598 copied
        { 340, 16, true },      // 1,043,460
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.refs) + " x " + std::to_string(c.points));
        put("bomb.ttf", make_composite_font(c.refs, c.points));
        Font *font = font_load(target.renderer, 256, 256, "bomb.ttf");
        ASSERT_NE(font, nullptr) << SDL_GetError();
        // The composite fonts map A to glyph 1, checked so the outline check below looks at the
        // right glyph.
        uint32_t a = font_check_glyph_index(&font->tables, 'A');
        ASSERT_EQ(a, 1u);
        // Checked before anything is drawn: a glyph that passes here is drawn below, and the
        // bomb drawn would not come back.
        ASSERT_EQ(font_check_outline(&font->tables, a), c.drawn);
        uint32_t cp = 'A';
        glyph_rasterize(font, 24, &cp, 1);
        const Glyph *g = glyph_cache_find_locked(font->cache, 'A', 24);
        ASSERT_NE(g, nullptr);
        // 600 units at 24 pixels per 1000 units is 14.4 pixels.
        EXPECT_FLOAT_EQ(g->advance, 600 * 24 / 1000.0f) << "the advance is kept either way";
        font_free(font);
    }
}

// The outline of 'A' and its bitmap box at a pixel size, as the rasteriser gets them.
struct GlyphOutline
{
    // Owned by the caller of outline_of and released with stbtt_FreeShape.
    stbtt_vertex *vertices = nullptr;
    int count = 0;
    float scale = 0;
    // Pixel box from stbtt_GetGlyphBitmapBox, with y growing downward; its width and height size
    // the bitmap.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

static GlyphOutline outline_of(Font *font, uint32_t glyph, float pixel_size)
{
    GlyphOutline o;
    // One scale serves both x and y.
    o.scale = font_scale_for_pixel_size(font, pixel_size);
    stbtt_GetGlyphBitmapBox(&font->info, (int)glyph, o.scale, o.scale, &o.x0, &o.y0, &o.x1, &o.y1);
    o.count = stbtt_GetGlyphShape(&font->info, (int)glyph, &o.vertices);
    return o;
}

TEST_F(FontCheckTest, GlyphsThatWouldTakeTooLongToDrawDrawNothingWithOneWarning)
{
    // Fonts inside every outline limit whose glyph took the library seconds to minutes: a
    // 95-character label of them held the render thread (and the quit) for minutes. The work
    // is counted before it is done: the glyph keeps its advance, draws nothing, and the font's
    // first such glyph is logged.
    ASSERT_TRUE(log_init());
    // Discards entries logged before this test, so the warning checks see only its own.
    log_drain();
    // Which check refuses the glyph: none, the outline check before any shape is built, or the
    // raster check on the built shape.
    enum Refusal { DRAWN, BY_OUTLINE, BY_RASTER };
    struct Case
    {
        const char *what;
        std::string bytes;
        uint32_t pixel_size;
        Refusal refused;
    } cases[] = {
        { "4,096 references to a 16-point glyph", make_composite_font(4096, 16), 24, BY_OUTLINE },
        { "one charstring of 500,000 lines", make_cff_lines_font(500000, 1000), 24, BY_OUTLINE },
        { "32,767 curves far outside their box", make_huge_curves_font(65535), 24, BY_RASTER },
        { "the same at 1000 pixels", make_huge_curves_font(65535), 1000, BY_RASTER },
        { "30,000 edges across all of 100 rows", make_cff_lines_font(60000, 1000), 100, BY_RASTER },
        { "the same edges across 24 rows", make_cff_lines_font(60000, 1000), 24, DRAWN },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put("costly.otf", c.bytes);
        Font *font = font_load(target.renderer, 1024, 1024, "costly.otf");
        ASSERT_NE(font, nullptr) << SDL_GetError();
        uint32_t a = font_check_glyph_index(&font->tables, 'A');
        ASSERT_EQ(a, 1u);
        // Checked before anything is drawn: a glyph drawn below that should not be would not
        // come back.
        bool too_costly = false;
        bool outline_ok = font_check_outline(&font->tables, a, &too_costly);
        EXPECT_EQ(outline_ok, c.refused != BY_OUTLINE);
        // Each case expects too_costly set exactly when the outline check refuses.
        EXPECT_EQ(too_costly, c.refused == BY_OUTLINE);
        bool within = false;
        if (outline_ok) {
            GlyphOutline o = outline_of(font, a, (float)c.pixel_size);
            EXPECT_GT(o.count, 0);
            EXPECT_LE(o.x1 - o.x0 + 2, 1024) << "a glyph no page holds is never rasterised";
            EXPECT_LE(o.y1 - o.y0 + 2, 1024);
            // font_check_raster weighs the built outline against the box it would fill;
            // FONT_RASTER_OK means the work is within bound.
            within = font_check_raster(o.vertices, o.count, o.scale, o.x0, o.y0, o.x1 - o.x0, o.y1 - o.y0) ==
                     FONT_RASTER_OK;
            stbtt_FreeShape(&font->info, o.vertices);
            EXPECT_EQ(within, c.refused == DRAWN);
        }
        // When a check disagrees with the case, the failure is already recorded and rasterising
        // could hang, so the font is freed and the case skipped.
        if ((outline_ok && within) != (c.refused == DRAWN)) {
            font_free(font);
            continue;
        }
        uint32_t cp = 'A';
        // The same glyph at two sizes, yet only one warning is expected, since the font's later
        // refused glyphs aren't logged.
        for (uint32_t size : { c.pixel_size, c.pixel_size + 1 }) {
            glyph_rasterize(font, size, &cp, 1);
        }
        const Glyph *g = glyph_cache_find_locked(font->cache, 'A', c.pixel_size);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->w > 0, c.refused == DRAWN);
        // At 1000 pixels the advance is 600 × 1000 / 1000 = 600.
        EXPECT_FLOAT_EQ(g->advance, 600 * c.pixel_size / 1000.0f) << "the advance is kept either way";
        // Only warnings count; entries at other levels logged while drawing are ignored.
        std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
        if (c.refused == DRAWN) {
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(warnings, (std::vector<std::string>{ "Font 'costly.otf': the glyph of U+0041 at " +
                                                            std::to_string(c.pixel_size) +
                                                            " pixels takes too much work to draw, so it draws "
                                                            "nothing (other such glyphs of this font are not logged)" }));
        }
        font_free(font);
    }
    log_shutdown();
}

TEST_F(FontCheckTest, EveryGlyphOfARealFontIsFarInsideTheRasterBound)
{
    // DejaVu Sans, each glyph at the sizes a label asks for, up to the largest a page holds:
    // the busiest takes about 17,000 units of the 1,048,576.
    put("real.ttf", dejavu);
    // No renderer: this test only builds outlines and counts their work.
    Font *font = font_load(nullptr, 0, 0, "real.ttf");
    ASSERT_NE(font, nullptr);
    int64_t most = 0;
    for (float size : { 24.0f, 200.0f, 1000.0f }) {
        // Glyph 0 is skipped; every other glyph must pass the outline check before its shape is
        // built.
        for (uint32_t glyph = 1; glyph < font->tables.num_glyphs; glyph++) {
            ASSERT_TRUE(font_check_outline(&font->tables, glyph)) << glyph;
            GlyphOutline o = outline_of(font, glyph, size);
            // Boxes wider or taller than a 1024 page, counting the 2 extra pixels, are never
            // rasterised, so they aren't measured.
            if (o.x1 - o.x0 + 2 <= 1024 && o.y1 - o.y0 + 2 <= 1024) {
                // The work is counted with FONT_MAX_RASTER_WORK as its cap.
                int64_t work = font_raster_work(o.vertices, o.count, o.scale, o.x0, o.y0, o.x1 - o.x0, o.y1 - o.y0,
                                                FONT_MAX_RASTER_WORK);
                most = work > most ? work : most;
            }
            stbtt_FreeShape(&font->info, o.vertices);
        }
    }
    // One fiftieth of 1,048,576 is about 20,971, above the busiest glyph's 17,000.
    EXPECT_LT(most, FONT_MAX_RASTER_WORK / 50);
    font_free(font);
}

TEST_F(FontCheckTest, EdgesThatDriftPastTheRasterisersRoundingDrawInsteadOfStoppingTheProcess)
{
    // A comb of tall CFF edges that the font fuzz target bent (tests/data/fonts/rounding.otf):
    // summing its coverage, the rasteriser's float error passed the 0.01 its assertion allows,
    // and the assertion stopped the process. Such a glyph now draws.
    std::ifstream in(std::string(TESSAROVEN_TEST_DATA) + "/fonts/rounding.otf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The exact size shows the file was found and read whole; a missing file reads as empty.
    ASSERT_EQ(bytes.size(), 412u);
    put("rounding.otf", bytes);
    Font *font = font_load(target.renderer, 1024, 1024, "rounding.otf");
    ASSERT_NE(font, nullptr) << SDL_GetError();
    uint32_t cp = 'A';
    // A small and a large size; at both, A must come out with a width.
    for (uint32_t size : { 24u, 300u }) {
        glyph_rasterize(font, size, &cp, 1);
        const Glyph *g = glyph_cache_find_locked(font->cache, 'A', size);
        ASSERT_NE(g, nullptr) << size;
        EXPECT_GT(g->w, 0) << size;
    }
    font_free(font);
}
