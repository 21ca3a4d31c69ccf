// Font loading, the path-keyed registry and its fallbacks, the label size rule and measuring.
#include <cmath>

#include "render/font.h"
#include "render/glyph.h"
#include "unit/font_fixture.h"
#include "unit/log_capture.h"
#include "unit/sdl_alloc_fail.h"

// And names the path in the log, once however often it is asked for.
TEST_F(FontTest, EveryFailureAnswersTheDefaultFontWithItsReason)
{
    put("notafont.ttf", "just some text, long enough to look at");
    put("empty.ttf", "");
    put("collection.ttc", std::string("ttcf\0\1\0\0\0\0\0\1\0\0\0\20", 16) + dejavu);
    put("truncated.ttf", dejavu.substr(0, dejavu.size() / 3));
    ASSERT_TRUE(log_init());
    log_drain();
    ASSERT_NE(make_registry(), nullptr);
    // A null path asks for no file, so the registry answers its default font directly.
    EXPECT_EQ(font_get(registry, nullptr), registry->default_font);

    // For each path, `error` is what SDL_GetError holds after the first request for it, and
    // `logged` is the one warning that path may leave in the log.
    struct Case { const char *path; const char *error; const char *logged; } cases[] = {
        { "missing.ttf", "Couldn't load 'missing.ttf': not found",
          "Font 'missing.ttf' not found: labels with this font draw in the default font" },
        { "notafont.ttf", "Font 'notafont.ttf' is bogus or corrupt",
          "Font 'notafont.ttf' is bogus or corrupt: labels with this font draw in the default font" },
        { "empty.ttf", "Font 'empty.ttf' is bogus or corrupt",
          "Font 'empty.ttf' is bogus or corrupt: labels with this font draw in the default font" },
        { "collection.ttc", "Font 'collection.ttc' is bogus or corrupt",
          "Font 'collection.ttc' is bogus or corrupt: labels with this font draw in the default font" },
        { "truncated.ttf", "Font 'truncated.ttf' is bogus or corrupt",
          "Font 'truncated.ttf' is bogus or corrupt: labels with this font draw in the default font" },
    };
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        // SDL_ClearError is called first so the check that follows sees only the error this
        // request left.
        SDL_ClearError();
        EXPECT_EQ(font_get(registry, c.path), registry->default_font) << c.path;
        EXPECT_STREQ(SDL_GetError(), c.error);
        // The same path is asked for again; `expected` gains one line per path, so a second
        // warning for a repeated request would make the final comparison fail.
        EXPECT_EQ(font_get(registry, c.path), registry->default_font) << c.path;
        expected.push_back(c.logged);
    }
    // log_texts keeps only the LOG_WARN records of what was drained, in the order they were
    // logged, which is the order of `cases`.
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN), expected);
    log_shutdown();
}

// The time the injected clock reports, in milliseconds. The test moves it forward by
// LOAD_MEMORY_RECHECK_MS instead of waiting.
static uint64_t test_clock_ms;
static uint64_t test_clock() { return test_clock_ms; }

TEST_F(FontTest, SamePathIsLoadedOnceAndFailuresAreRememberedWhileTheFileIsAsItWas)
{
    test_clock_ms = 100000;
    // The test clock stays in place until it is handed back with nullptr at the end of the test.
    load_memory_set_clock(test_clock);
    put("other.ttf", dejavu);
    // This name differs from other.ttf only in case, so both files exist side by side and each
    // load has its own file to read.
    put("Other.ttf", dejavu);
    put("bogus.ttf", "not a font at all");
    ASSERT_NE(make_registry(), nullptr);
    Font *other = font_get(registry, "other.ttf");
    ASSERT_NE(other, registry->default_font);
    // With the file gone, an answer that is not the default font can only come from the registry's
    // entry.
    std::filesystem::remove(dir / "other.ttf");
    EXPECT_EQ(font_get(registry, "other.ttf"), other) << "not read again";
    Font *upper = font_get(registry, "Other.ttf");
    EXPECT_NE(upper, other) << "paths differing in case are separate entries";
    EXPECT_NE(upper, registry->default_font);

    Font *again = font_get(registry, "font.ttf");
    EXPECT_NE(again, registry->default_font) << "font.ttf as an entry is loaded a second time";

    // late.ttf does not exist yet and bogus.ttf holds no font, so both of these requests fail and
    // are remembered.
    EXPECT_EQ(font_get(registry, "late.ttf"), registry->default_font);
    EXPECT_EQ(font_get(registry, "bogus.ttf"), registry->default_font);
    // Both files change while the clock stands still, so the remembered failures are still within
    // their recheck time.
    put("late.ttf", dejavu);
    put("bogus.ttf", "still not a font, and longer");
    SDL_ClearError();
    EXPECT_EQ(font_get(registry, "late.ttf"), registry->default_font) << "the failure is remembered";
    EXPECT_EQ(font_get(registry, "bogus.ttf"), registry->default_font);
    // Any read of the file system would leave an error on these paths; an empty error shows
    // neither file was looked at.
    EXPECT_STREQ(SDL_GetError(), "") << "and the file system is not asked again";

    // A second on, one look at each file: late.ttf appeared, and bogus.ttf changed.
    test_clock_ms += LOAD_MEMORY_RECHECK_MS;
    EXPECT_NE(font_get(registry, "late.ttf"), registry->default_font) << "a file that appears is loaded";
    EXPECT_EQ(font_get(registry, "bogus.ttf"), registry->default_font) << "read again, and still no font";
    put("bogus.ttf", dejavu);
    test_clock_ms += LOAD_MEMORY_RECHECK_MS;
    EXPECT_NE(font_get(registry, "bogus.ttf"), registry->default_font) << "a file that changes is tried again";
    load_memory_set_clock(nullptr);
}

// Every spelling PhysicsFS takes for one file ("fonts//a.ttf", "/fonts/a.ttf", ...) is one
// Font, read once; so is every spelling of a path that fails one failure, named once.
TEST_F(FontTest, EverySpellingOfAPathIsOneFont)
{
    put("fonts/a.ttf", dejavu);
    ASSERT_TRUE(log_init());
    log_drain();
    ASSERT_NE(make_registry(), nullptr);
    // font_bytes right after creation counts only the default font; any spelling that loaded
    // fonts/a.ttf again would raise the total above what is checked at the end.
    int64_t one_font = registry->font_bytes;
    Font *a = font_get(registry, "fonts/a.ttf");
    ASSERT_NE(a, registry->default_font);
    for (int leading = 0; leading < 20; leading++) {
        for (int between = 1; between < 15; between++) {
            // For example, leading 2 and between 3 give "//fonts///a.ttf". The two loops make 20 ×
            // 14 = 280 spellings.
            std::string path = std::string(leading, '/') + "fonts" + std::string(between, '/') + "a.ttf";
            EXPECT_EQ(font_get(registry, path.c_str()), a) << path;
            EXPECT_EQ(font_get(registry, (path + "/").c_str()), a) << path << "/";
            // A name below a file can never be found; all 280 such spellings must be one
            // remembered failure.
            EXPECT_EQ(font_get(registry, (path + "/none.ttf").c_str()), registry->default_font) << path;
        }
    }
    EXPECT_EQ(registry->font_bytes, 2 * one_font) << "the default font and fonts/a.ttf, once";
    // The warning names the path in its plain spelling, with no leading or doubled slashes,
    // although the first failing request had none of its own.
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              std::vector<std::string>{ "Font 'fonts/a.ttf/none.ttf' not found: labels with this font draw in the "
                                        "default font" })
        << "one failure for all its spellings";
    log_shutdown();
}

TEST_F(FontTest, EntriesAreKeptByTheFileAtTheFrontOfTheirPathHashBucket)
{
    // The bucket hash starts at 5 and, for each byte, multiplies by 33 and then XORs in the byte,
    // in 8 bits. "a": 5 × 33 = 165, and 165 ^ 97 = 196. "ab": 196 × 33 = 6468, or 68 in 8 bits,
    // and 68 ^ 98 = 38.
    struct Case { const char *path; uint8_t bucket; } cases[] = {
        { "", 5 }, { "a", (uint8_t)(5 * 33 ^ 'a') }, { "ab", (uint8_t)((uint8_t)(5 * 33 ^ 'a') * 33 ^ 'b') },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(font_registry_bucket(c.path), c.bucket) << c.path;
    }
    put("a", dejavu);
    ASSERT_NE(make_registry(), nullptr);
    // "//a" is stored under its plain spelling "a", so the entry lands in the bucket of "a".
    font_get(registry, "//a");
    FontRegistryEntry *head = registry->buckets[cases[1].bucket];
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->key, "a");
    EXPECT_NE(head->font, nullptr);
    font_get(registry, "ab");
    // "ab" is not in the directory. Its bucket stays empty because a failed load is remembered
    // apart from the entries.
    EXPECT_EQ(registry->buckets[cases[2].bucket], nullptr) << "a failure is the memory's, not an entry";
}

TEST_F(FontTest, OutOfMemoryAnswersTheDefaultFontAndRemembersNothing)
{
    put("other.ttf", dejavu);
    ASSERT_NE(make_registry(), nullptr);
    {
        SdlAllocFailure failing;
        // While `failing` is in scope the load cannot complete, and the default font is answered.
        EXPECT_EQ(font_get(registry, "other.ttf"), registry->default_font);
    }
    // Once the scope has ended, the same path loads, so the out-of-memory failure was not
    // remembered the way a missing or corrupt file is.
    EXPECT_NE(font_get(registry, "other.ttf"), registry->default_font) << "a later call tries again";
}

TEST_F(FontTest, RegistryNeedsTheDefaultFont)
{
    std::filesystem::remove(dir / "font.ttf");
    // With the default font's file removed there is no registry at all, and the reason is left in
    // SDL's error.
    EXPECT_EQ(font_registry_create(nullptr, 0, 0, nullptr), nullptr);
    EXPECT_STREQ(SDL_GetError(), "Couldn't load 'font.ttf': not found");
}

TEST(FontLabelSize, RuleIsTruncatedAndBounded)
{
    // The cases fit 22 plus twice the size, with the doubled part truncated toward zero and the
    // result held to 0..FONT_MAX_PIXEL_SIZE. For example, -0.75 gives 22 + trunc(-1.5) = 21, and
    // -10.5 gives 22 - 21 = 1. NaN gives 0.
    struct Case { double size_enum; int32_t px; } cases[] = {
        { 0, 22 }, { 0.75, 23 }, { 5, 32 }, { -0.75, 21 }, { -10.5, 1 }, { -11, 0 }, { -1e30, 0 },
        { 1e30, FONT_MAX_PIXEL_SIZE }, { 5000, FONT_MAX_PIXEL_SIZE }, { NAN, 0 }, { INFINITY, FONT_MAX_PIXEL_SIZE },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(font_label_pixel_size(c.size_enum), c.px) << c.size_enum;
    }
}

// Measuring agrees with stb_truetype's own code-point functions: its character map look-up,
// advances and pair kerning (a check of the engine's bounded look-up too).
static float reference_width(const Font *font, const char *text, float px)
{
    // The scale maps the ascent-to-descent span onto px font units. The loop walks single bytes,
    // so it only fits ASCII texts. c[1] keeps the last character from being kerned against the
    // terminator.
    float scale = px / (font->ascent - font->descent), width = 0;
    for (const char *c = text; *c; c++) {
        int advance = 0;
        stbtt_GetCodepointHMetrics(&font->info, *c, &advance, nullptr);
        width += advance * scale;
        if (c[1]) {
            width += stbtt_GetCodepointKernAdvance(&font->info, c[0], c[1]) * scale;
        }
    }
    return width;
}

TEST_F(FontTest, MeasuresWidthWithKerningAndTheLineHeight)
{
    ASSERT_NE(make_registry(), nullptr);
    Font *font = registry->default_font;
    // The expected height is the line spacing (ascent - descent + line gap) scaled for 22 px,
    // which is what size 0 gives by the label rule.
    float line = (font->ascent - font->descent + font->line_gap) * 22 / (font->ascent - font->descent);
    // The empty text still has to report a full line height, with a width of 0.
    for (const char *text : { "abc", "AV", "Tessaroven: W", "" }) {
        float w = -1, h = -1;
        ASSERT_EQ(font_calc_string_box(registry, text, 0, nullptr, &w, &h), 0);
        EXPECT_NEAR(w, reference_width(font, text, 22), 1e-3) << text;
        EXPECT_FLOAT_EQ(h, line) << text;
    }
    float av = 0, a = 0, v = 0;
    font_measure_text(font, "AV", 22, &av, nullptr);
    font_measure_text(font, "A", 22, &a, nullptr);
    font_measure_text(font, "V", 22, &v, nullptr);
    // The kerned pair must come out more than half a pixel narrower than its two letters measured
    // alone.
    EXPECT_LT(av, a + v - 0.5f) << "the pair is kerned once";
    // Exact equality means the A–V pair is kerned once, at the same scale that the width uses.
    EXPECT_FLOAT_EQ(av - a - v, font_kerning(font, 'A', 'V', 22 / (font->ascent - font->descent)));

    // No atlas page exists after all of this measuring.
    EXPECT_EQ(font->cache->pages, nullptr) << "measuring never rasterises";
}

TEST_F(FontTest, MeasuringFallsBackToTheDefaultFontAndRefusesBadSizes)
{
    ASSERT_NE(make_registry(), nullptr);
    float w_default = 0, h_default = 0, w = 0, h = 0;
    // Size 3 measures at 28 px by the label rule. A null path means the default font.
    font_calc_string_box(registry, "abc", 3, nullptr, &w_default, &h_default);
    font_calc_string_box(registry, "abc", 3, "missing.ttf", &w, &h);
    EXPECT_GT(w_default, 0);
    EXPECT_EQ(w, w_default);
    EXPECT_EQ(h, h_default);

    // By the label rule each of these sizes comes to 0 px, so the box is 0 by 0, with no
    // wraparound even at INT64_MIN.
    for (int64_t size_enum : { (int64_t)-11, (int64_t)-1000000, INT64_MIN }) {
        font_calc_string_box(registry, "abc", size_enum, nullptr, &w, &h);
        EXPECT_EQ(w, 0) << size_enum;
        EXPECT_EQ(h, 0) << size_enum;
    }
    font_calc_string_box(registry, "abc", INT64_MAX, nullptr, &w, &h);
    EXPECT_FLOAT_EQ(h, (float)FONT_MAX_PIXEL_SIZE) << "a huge size is measured at the largest one";

    // With no registry the call returns -1 and still writes 0 to both outputs, replacing the
    // nonzero box left by the call before it.
    EXPECT_EQ(font_calc_string_box(nullptr, "abc", 0, nullptr, &w, &h), -1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(FontTest, MeasuresUtf8AndSkipsWhatTheFontLacks)
{
    ASSERT_NE(make_registry(), nullptr);
    Font *font = registry->default_font;
    float e_acute = 0, e = 0, with_missing = 0, broken = 0;
    // The two bytes C3 A9 are the UTF-8 encoding of U+00E9.
    font_measure_text(font, "\xC3\xA9", 22, &e_acute, nullptr);
    font_measure_text(font, "e", 22, &e, nullptr);
    EXPECT_NEAR(e_acute, e, 0.01f) << "U+00E9 decoded as one code point with e's advance";
    font_measure_text(font, "e\xF4\x8F\xBF\xBD", 22, &with_missing, nullptr);
    EXPECT_FLOAT_EQ(with_missing, e) << "U+10FFFD is not in the font and measures 0";
    // 0xFF never occurs in UTF-8, and C3 starts a two-byte sequence that the text ends before
    // completing.
    font_measure_text(font, "e\xFF\xC3", 22, &broken, nullptr);
    EXPECT_FLOAT_EQ(broken, e) << "malformed UTF-8 measures nothing";
}
