// The registry's bounds: a font file over the cap is refused without being read, a table nothing
// reads is neither read nor kept, the fonts together stay within their budget, and a font too
// costly for the frame's or the tick's in-line budget is read on the loading queue while its
// labels draw and measure in the default font. Each refusal is named once.
#include <fstream>

#include "render/glyph.h"
#include "unit/font_fixture.h"
#include "unit/log_capture.h"

constexpr int64_t MB = 1 << 20;

// The process's peak resident memory since the last reset_peak_memory().
static int64_t peak_memory()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return 0;
}

static void reset_peak_memory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

static int64_t resident_memory()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return 0;
}

class FontRegistryTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        ASSERT_TRUE(log_init());
        log_drain();
    }
    void TearDown() override
    {
        log_shutdown();
        FontTest::TearDown();
    }

    // Takes in what the loading queue read for the registry (a guard of 60 s against a hang).
    void wait_for_loads()
    {
        font_registry_frame_begin(registry);
        for (int i = 0; i < 60000 && work_inbox_pending(&registry->loads) > 0; i++) {
            SDL_Delay(1);
            font_registry_frame_begin(registry);
        }
    }
};

TEST_F(FontRegistryTest, AFontOverTheCapIsRefusedUnreadAndNamedOnce)
{
    std::filesystem::create_directories(dir / "fonts");
    ASSERT_TRUE(write_padded_font(dir / "fonts/big.ttf", dejavu, "zpad", 1000 * MB));
    ASSERT_NE(make_registry(), nullptr);
    reset_peak_memory();
    int64_t before = resident_memory();
    EXPECT_EQ(font_get(registry, "fonts/big.ttf"), registry->default_font);
    EXPECT_STREQ(SDL_GetError(), "Couldn't load 'fonts/big.ttf': larger than the 128 MB a font may be");
    for (const char *path : { "fonts//big.ttf", "/fonts/big.ttf", "fonts/big.ttf" }) {
        EXPECT_EQ(font_get(registry, path), registry->default_font) << path;
    }
    EXPECT_LT(peak_memory() - before, 64 * MB) << "its 1,000 MB were not read";
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              std::vector<std::string>{ "Couldn't load 'fonts/big.ttf': larger than the 128 MB a font may be: labels "
                                        "with this font draw in the default font" });
}

// A valid font with a table nothing reads of 120 MB (inside the cap): it loads, reading and
// keeping only what the engine reads, and measures as the font it came from.
TEST_F(FontRegistryTest, ATableNothingReadsIsNeitherReadNorKept)
{
    ASSERT_TRUE(write_padded_font(dir / "padded.ttf", dejavu, "zpad", 120 * MB));
    put("plain.ttf", dejavu);
    ASSERT_NE(make_registry(), nullptr);
    reset_peak_memory();
    int64_t before = resident_memory();
    Font *padded = font_get(registry, "padded.ttf");
    ASSERT_NE(padded, registry->default_font) << SDL_GetError();
    EXPECT_LT(peak_memory() - before, 32 * MB);
    EXPECT_LT(padded->size, dejavu.size());
    Font *plain = font_get(registry, "plain.ttf");
    float w_padded = 0, w_plain = 0, h_padded = 0, h_plain = 0;
    font_measure_text(padded, "Tessaroven AV", 30, &w_padded, &h_padded);
    font_measure_text(plain, "Tessaroven AV", 30, &w_plain, &h_plain);
    EXPECT_EQ(w_padded, w_plain);
    EXPECT_EQ(h_padded, h_plain);
    EXPECT_TRUE(log_texts(log_drain(), LOG_WARN).empty());
}

// Four copies of a font fill a budget of four: the default font and three more load, the rest
// answer the default font and are named once each.
TEST_F(FontRegistryTest, TheFontsTogetherStayWithinTheirBudget)
{
    ASSERT_NE(make_registry(), nullptr);
    int64_t one = registry->font_bytes;
    registry->budget_bytes = 4 * one + one / 2;
    std::vector<std::string> names, expected;
    for (int i = 0; i < 6; i++) {
        names.push_back("f" + std::to_string(i) + ".ttf");
        put(names.back(), dejavu);
    }
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 6; i++) {
            Font *font = font_get(registry, names[i].c_str());
            EXPECT_EQ(font != registry->default_font, i < 3) << names[i];
        }
    }
    EXPECT_EQ(registry->font_bytes, 4 * one);
    for (int i = 3; i < 6; i++) {
        expected.push_back("Font '" + names[i] + "' is not loaded: the fonts loaded take " +
                           std::to_string(4 * one >> 20) + " MB of the " + std::to_string(registry->budget_bytes >> 20) +
                           " MB they may keep: labels with this font draw in the default font");
    }
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN), expected);
}

// With the frame's or the tick's in-line budget spent, a new font is read on the loading queue:
// labels draw in the default font and calcstringbox measures with it until it is taken in.
TEST_F(FontRegistryTest, AFontPastTheInLineBudgetIsReadOnTheQueueMeanwhileTheDefaultFontStandsIn)
{
    std::string mono = read_native_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_FALSE(mono.empty());
    put("mono.ttf", mono);
    put("mono2.ttf", mono);
    SurfaceRenderer target(64, 64);
    ASSERT_NE(make_registry(target.renderer), nullptr);
    InlineBudget frame_budget{};
    uint64_t frame = 7;
    font_registry_set_frame_budget(registry, &frame_budget, &frame);
    float w_default = 0, h = 0, w = 0;
    font_calc_string_box(registry, "iiii", 0, nullptr, &w_default, &h);

    inline_budget_spend(&frame_budget, frame, INLINE_BUDGET_UNITS);
    EXPECT_EQ(font_get_for_frame(registry, "mono.ttf"), registry->default_font);
    inline_budget_tick_spend(INLINE_BUDGET_UNITS);
    font_calc_string_box(registry, "iiii", 0, "mono2.ttf", &w, &h);
    EXPECT_EQ(w, w_default) << "measured in the default font meanwhile";

    wait_for_loads();
    Font *font = font_get_for_frame(registry, "mono.ttf");
    EXPECT_NE(font, registry->default_font);
    EXPECT_EQ(font_get(registry, "mono.ttf"), font);
    font_calc_string_box(registry, "iiii", 0, "mono2.ttf", &w, &h);
    EXPECT_GT(w, w_default) << "measured in the monospaced font once it is in";

    frame++;
    put("mono3.ttf", mono);
    EXPECT_NE(font_get_for_frame(registry, "mono3.ttf"), registry->default_font)
        << "a new frame's budget reads an ordinary font in line";
    EXPECT_TRUE(log_texts(log_drain(), LOG_WARN).empty());
}
