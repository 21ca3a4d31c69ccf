// Images in and out: decoding through PhysicsFS to RGBA, PNG encoding, the screenshot colour key.
#include <lodepng.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/image.h"
#include "render/render_exec.h"
#include "unit/vfs_fixture.h"

using ImageTest = VfsTest;

// Encodes raw samples with lodepng and copies the result into a string, so the buffer lodepng
// allocated can be released with free at once.
static std::string encode(const std::vector<unsigned char> &raw, unsigned w, unsigned h, LodePNGColorType type,
                          unsigned depth)
{
    unsigned char *png = nullptr;
    size_t size = 0;
    EXPECT_EQ(lodepng_encode_memory(&png, &size, raw.data(), w, h, type, depth), 0u);
    std::string bytes((const char *)png, size);
    free(png);
    return bytes;
}

// Each case is checked both through the full decode and through the size query, which must agree
// on width and height.
TEST_F(ImageTest, EveryColourTypeLoadsAsEightBitRgba)
{
    // 16-bit samples keep their high byte.
    put("deep.png", encode({ 0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x01 }, 1, 1, LCT_RGBA, 16));
    // Grey spreads each value to R, G and B with an opaque alpha of 255.
    put("grey.png", encode({ 0, 100, 255 }, 3, 1, LCT_GREY, 8));
    put("grey_alpha.png", encode({ 7, 200 }, 1, 1, LCT_GREY_ALPHA, 8));
    struct Case
    {
        const char *path;
        int w, h;
        std::vector<uint8_t> rgba;
    } cases[] = {
        { "deep.png", 1, 1, { 0x12, 0xAB, 0xFF, 0x80 } },
        { "grey.png", 3, 1, { 0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255 } },
        { "grey_alpha.png", 1, 1, { 7, 7, 7, 200 } },
    };
    for (const Case &c : cases) {
        int w = 0, h = 0;
        uint8_t *px = image_load(c.path, &w, &h);
        ASSERT_NE(px, nullptr) << c.path << ": " << SDL_GetError();
        EXPECT_EQ(w, c.w) << c.path;
        EXPECT_EQ(h, c.h) << c.path;
        // Only the first w * h * 4 bytes are compared, taken from the expected vector's length.
        EXPECT_EQ(std::vector<uint8_t>(px, px + c.rgba.size()), c.rgba) << c.path;
        image_free(px);
        int qw = 0, qh = 0;
        EXPECT_EQ(image_query_size(c.path, &qw, &qh), 0) << c.path;
        EXPECT_EQ(qw, c.w);
        EXPECT_EQ(qh, c.h);
    }
}

TEST_F(ImageTest, MissingOrCorruptFilesGiveNullAndLeaveTheOutputsAlone)
{
    std::string png = encode({ 1, 2, 3, 4 }, 1, 1, LCT_RGBA, 8);
    // Half the bytes keep the whole header but not the image data, so the size query succeeds and
    // the full load fails.
    put("cut.png", png.substr(0, png.size() / 2));
    put("text.png", "not an image at all");
    for (const char *path : { "missing.png", "cut.png", "text.png" }) {
        // The -7 sentinels show that a failed load or query leaves the outputs unwritten.
        int w = -7, h = -7;
        EXPECT_EQ(image_load(path, &w, &h), nullptr) << path;
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
    }
    int w = -7, h = -7;
    EXPECT_EQ(image_query_size("missing.png", &w, &h), -1);
    EXPECT_EQ(image_query_size("text.png", &w, &h), -1);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(image_query_size("cut.png", &w, &h), 0) << "its header is whole";
    EXPECT_EQ(w, 1);
    // A null path with null outputs must also answer null rather than touch the outputs.
    EXPECT_EQ(image_load(nullptr, nullptr, nullptr), nullptr);
}

TEST(ImageEncode, PngRoundTripsAndScalesOnlyWhenBothSizesDiffer)
{
    // A 4 x 3 RGBA image of 48 bytes, each byte i * 7 wrapping past 255, so every byte differs
    // from its neighbours.
    std::vector<uint8_t> px(4 * 3 * 4);
    for (size_t i = 0; i < px.size(); i++) {
        px[i] = (uint8_t)(i * 7);
    }
    struct Case
    {
        int tw, th;
        unsigned w, h;
    } cases[] = { { 0, 0, 4, 3 }, { 200, 0, 4, 3 }, { 4, 6, 4, 3 }, { 8, 6, 8, 6 } };
    for (const Case &c : cases) {
        size_t size = 0;
        uint8_t *png = image_encode_png(px.data(), 4, 3, c.tw, c.th, &size);
        ASSERT_NE(png, nullptr) << SDL_GetError();
        unsigned char *decoded = nullptr;
        unsigned w = 0, h = 0;
        ASSERT_EQ(lodepng_decode32(&decoded, &w, &h, png, size), 0u);
        EXPECT_EQ(w, c.w) << c.tw << "x" << c.th;
        EXPECT_EQ(h, c.h) << c.tw << "x" << c.th;
        // Pixels are compared only when the image was not scaled.
        if (c.w == 4) {
            EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + px.size()), px);
        }
        free(decoded);
        image_free(png);
    }
}

TEST(ImageEncode, ColourKeyMatchesWithinTheToleranceInclusive)
{
    struct Case
    {
        int32_t tolerance, kr, kg, kb, alpha;
        uint8_t expected_alpha[4];
    } cases[] = {
        // pixels: (10, 20, 30), (12, 20, 30), (13, 20, 30), (10, 20, 30) with alpha 200
        { 0, 10, 20, 30, 0, { 0, 200, 200, 0 } },
        { 2, 10, 20, 30, 5, { 5, 5, 200, 5 } },
        { 3, 10, 20, 30, 300, { 255, 255, 255, 255 } }, // key alpha clamped
        { -1, 10, 20, 30, 0, { 200, 200, 200, 200 } },  // negative tolerance matches nothing
        { 0, 10 + 256, 20, 30, 0, { 200, 200, 200, 200 } }, // key clamped to 255
    };
    for (const Case &c : cases) {
        uint8_t px[16] = { 10, 20, 30, 200, 12, 20, 30, 200, 13, 20, 30, 200, 10, 20, 30, 200 };
        render_apply_colour_key(px, 4, c.tolerance, c.kr, c.kg, c.kb, c.alpha);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(px[i * 4 + 3], c.expected_alpha[i]) << "tolerance " << c.tolerance << " pixel " << i;
            // Only alpha changes; the red channel stays as it was.
            EXPECT_EQ(px[i * 4], i == 1 ? 12 : i == 2 ? 13 : 10);
        }
    }
}
