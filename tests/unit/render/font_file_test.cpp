// Reading a font file through the gate: only the tables the engine reads are read and kept,
// under a directory of their own, and the font library reads from them what it reads from the
// whole file; a directory that places a table outside the file, a file over the cap and a read
// that is stopped are refused.
#include <cstring>

#include "render/font_file.h"
#include "unit/font_fixture.h"

constexpr const char *DEJAVU_SANS_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class FontFileTest : public FontTest
{
protected:
    // The bytes font_file_read keeps of `bytes` put at `name`; empty when it refuses them.
    std::string kept(const std::string &name, const std::string &bytes, GameFileStatus *status = nullptr)
    {
        put(name, bytes);
        size_t size = 0;
        GameFileStatus local;
        uint8_t *out = font_file_read(name.c_str(), nullptr, &size, status ? status : &local, nullptr);
        std::string s = out ? std::string((const char *)out, size) : std::string();
        SDL_free(out);
        return s;
    }
};

// Everything the engine asks the library of a font, compared glyph by glyph: the character
// map, metrics, pair kerning and outlines of the printable ASCII range and a few more.
static void expect_same_font(const std::string &whole, const std::string &kept, const char *what, int outlines_least = 50)
{
    stbtt_fontinfo a, b;
    ASSERT_TRUE(stbtt_InitFont(&a, (const unsigned char *)whole.data(), 0)) << what;
    ASSERT_TRUE(stbtt_InitFont(&b, (const unsigned char *)kept.data(), 0)) << what;
    int a0, a1, a2, b0, b1, b2;
    stbtt_GetFontVMetrics(&a, &a0, &a1, &a2);
    stbtt_GetFontVMetrics(&b, &b0, &b1, &b2);
    EXPECT_EQ(std::vector<int>({ a0, a1, a2 }), std::vector<int>({ b0, b1, b2 })) << what;
    std::vector<int> codepoints;
    for (int cp = 32; cp < 127; cp++) {
        codepoints.push_back(cp);
    }
    for (int cp : { 0xE9, 0x3A9, 0x416, 0x263A, 0xFB01 }) {
        codepoints.push_back(cp);
    }
    int outlines = 0;
    for (int cp : codepoints) {
        int ga = stbtt_FindGlyphIndex(&a, cp), gb = stbtt_FindGlyphIndex(&b, cp);
        ASSERT_EQ(ga, gb) << what << " U+" << std::hex << cp;
        int adv_a, lsb_a, adv_b, lsb_b;
        stbtt_GetGlyphHMetrics(&a, ga, &adv_a, &lsb_a);
        stbtt_GetGlyphHMetrics(&b, gb, &adv_b, &lsb_b);
        EXPECT_EQ(adv_a, adv_b) << what << " U+" << std::hex << cp;
        EXPECT_EQ(lsb_a, lsb_b) << what << " U+" << std::hex << cp;
        EXPECT_EQ(stbtt_GetGlyphKernAdvance(&a, ga, 'V'), stbtt_GetGlyphKernAdvance(&b, gb, 'V')) << what;
        stbtt_vertex *va = nullptr, *vb = nullptr;
        int na = stbtt_GetGlyphShape(&a, ga, &va), nb = stbtt_GetGlyphShape(&b, gb, &vb);
        ASSERT_EQ(na, nb) << what << " U+" << std::hex << cp;
        for (int i = 0; i < na; i++) {
            const stbtt_vertex &x = va[i], &y = vb[i];
            // The second control point is made for cubic curves alone.
            ASSERT_TRUE(x.x == y.x && x.y == y.y && x.cx == y.cx && x.cy == y.cy && x.type == y.type &&
                        (x.type != STBTT_vcubic || (x.cx1 == y.cx1 && x.cy1 == y.cy1)))
                << what << " U+" << std::hex << cp << " vertex " << std::dec << i;
        }
        outlines += na > 0;
        stbtt_FreeShape(&a, va);
        stbtt_FreeShape(&b, vb);
    }
    EXPECT_GE(outlines, outlines_least) << what << ": glyphs with outlines were compared";
}

TEST_F(FontFileTest, TheTablesKeptReadAsTheWholeFileDoes)
{
    std::ifstream in(std::string(TESSAROVEN_TEST_DATA) + "/fonts/rounding.otf", std::ios::binary);
    std::string cff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(cff.empty());
    std::string mono = read_native_file(DEJAVU_SANS_MONO);
    ASSERT_FALSE(mono.empty()) << "fonts-dejavu-core provides " << DEJAVU_SANS_MONO;
    // The CFF font holds only tables the engine reads, and one glyph.
    struct Case { const char *what; std::string font; int outlines; } cases[] = {
        { "TrueType with kern and GPOS", dejavu, 50 }, { "TrueType, monospaced", mono, 50 }, { "CFF outlines", cff, 1 },
    };
    for (const Case &c : cases) {
        std::string k = kept("f", c.font);
        ASSERT_FALSE(k.empty()) << c.what << ": " << SDL_GetError();
        if (c.outlines > 1) {
            EXPECT_LT(k.size(), c.font.size()) << c.what << ": names, hinting and the like are left";
        }
        expect_same_font(c.font, k, c.what, c.outlines);
        FontTables tables;
        EXPECT_EQ(font_check_file((const uint8_t *)k.data(), k.size(), &tables), 0) << c.what << SDL_GetError();
    }
}

// The directory as the library reads it: the first record of a tag, offset 0 for no table,
// tables sharing bytes copied once.
TEST_F(FontFileTest, TheDirectoryIsReadAsTheLibraryReadsIt)
{
    std::vector<std::pair<std::string, std::string>> tables = SfntBuilder::read(dejavu);
    ASSERT_GT(tables.size(), 10u);
    SfntBuilder first;
    first.tables = tables;
    first.tables.push_back({ "cmap", "a second cmap, never read" });
    std::string k = kept("first", first.build(0x00010000));
    ASSERT_FALSE(k.empty());
    expect_same_font(dejavu, k, "a second record of a tag");

    // hmtx's record points at glyf's bytes too: kept once, hmtx read from them.
    std::string whole = first.build(0x00010000);
    auto be32 = [&](size_t at) {
        return (uint32_t)(uint8_t)whole[at] << 24 | (uint32_t)(uint8_t)whole[at + 1] << 16 |
               (uint32_t)(uint8_t)whole[at + 2] << 8 | (uint8_t)whole[at + 3];
    };
    size_t glyf = 0, hmtx = 0;
    for (size_t i = 0; i < first.tables.size(); i++) {
        if (first.tables[i].first == "glyf") {
            glyf = 12 + 16 * i;
        } else if (first.tables[i].first == "hmtx") {
            hmtx = 12 + 16 * i;
        }
    }
    ASSERT_TRUE(glyf && hmtx);
    std::string shared = whole;
    shared.replace(hmtx + 8, 8, whole.substr(glyf + 8, 8));
    size_t glyf_bytes = be32(glyf + 12);
    std::string k_shared = kept("shared", shared);
    ASSERT_FALSE(k_shared.empty()) << SDL_GetError();
    EXPECT_LT(k_shared.size(), k.size()) << "hmtx's own bytes are not kept";
    EXPECT_GT(k_shared.size(), glyf_bytes) << "glyf's are, once";
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, (const unsigned char *)k_shared.data(), 0));
    EXPECT_EQ(std::memcmp(k_shared.data() + info.hmtx, whole.data() + be32(glyf + 8), 64), 0);

    // A kern record at offset 0 is no kern table, for the library and for what is kept.
    std::string no_kern = whole;
    for (size_t i = 0; i < first.tables.size(); i++) {
        if (first.tables[i].first == "kern") {
            no_kern.replace(12 + 16 * i + 8, 4, std::string(4, '\0'));
        }
    }
    std::string k_no_kern = kept("no_kern", no_kern);
    ASSERT_TRUE(stbtt_InitFont(&info, (const unsigned char *)k_no_kern.data(), 0));
    EXPECT_EQ(info.kern, 0);
}

TEST_F(FontFileTest, WhatCantBeReadIsRefusedWithItsReason)
{
    std::string outside = dejavu;
    outside[12 + 16 * 0 + 8] = (char)0x7F; // the first table (not one the engine reads) past the end
    std::string cut_directory = dejavu.substr(0, 12 + 16 * 3);
    std::string cut_tables = dejavu.substr(0, dejavu.size() - 1000);
    struct Case { const char *what; std::string bytes; GameFileStatus status; const char *error; } cases[] = {
        { "an empty file", "", GAME_FILE_OK, "file too short for a font" },
        { "a collection", "ttcf" + dejavu, GAME_FILE_OK, "font collections are not supported" },
        { "text", "plain text, not a font", GAME_FILE_OK, "not a TrueType or OpenType font" },
        { "a table outside the file", outside, GAME_FILE_OK, "outside the file" },
        { "a directory cut short", cut_directory, GAME_FILE_OK, "table directory outside the file" },
        { "tables cut short", cut_tables, GAME_FILE_OK, "outside the file" },
    };
    for (const Case &c : cases) {
        GameFileStatus status = GAME_FILE_MISSING;
        EXPECT_TRUE(kept("bad.ttf", c.bytes, &status).empty()) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_NE(std::string(SDL_GetError()).find(c.error), std::string::npos) << c.what << ": " << SDL_GetError();
    }

    size_t size = 0;
    GameFileStatus status;
    SDL_atomic_t stop;
    SDL_AtomicSet(&stop, 1);
    put("stopped.ttf", dejavu);
    EXPECT_EQ(font_file_read("stopped.ttf", &stop, &size, &status, nullptr), nullptr);
    EXPECT_EQ(status, GAME_FILE_STOPPED);
    EXPECT_STREQ(SDL_GetError(), "Couldn't load 'stopped.ttf': not read to its end: a quit stopped the read");
}
