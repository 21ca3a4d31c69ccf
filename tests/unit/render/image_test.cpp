// Images in and out: decoding through PhysicsFS to RGBA, PNG encoding, the screenshot colour key.
#include <lodepng.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "render/image.h"
#include "render/render_exec.h"
#include "unit/image_forge.h"
#include "unit/vfs_fixture.h"

using ImageTest = VfsTest;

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

TEST_F(ImageTest, EveryColourTypeLoadsAsEightBitRgba)
{
    // 16-bit samples keep their high byte.
    put("deep.png", encode({ 0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x01 }, 1, 1, LCT_RGBA, 16));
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
    put("cut.png", png.substr(0, png.size() / 2));
    put("text.png", "not an image at all");
    for (const char *path : { "missing.png", "cut.png", "text.png" }) {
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
    EXPECT_EQ(image_load(nullptr, nullptr, nullptr), nullptr);
}

// A PNG of the signature and an IHDR chunk alone: its header claims w x h, and decoding it
// fails. stb_image skips chunk checksums.
static std::string png_header_only(uint32_t w, uint32_t h)
{
    auto be32 = [](uint32_t v) {
        return std::string { (char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v };
    };
    std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + ihdr + be32(0);
}

TEST_F(ImageTest, ImagesLargerThanTheLimitsAreRefusedFromTheirHeader)
{
    struct Case
    {
        uint32_t w, h;
        int max_side;
        bool too_large;
    } cases[] = {
        { 24, 32769, 16384, true },   // taller than a texture
        { 32769, 24, 16384, true },   // wider
        { 16384, 16384, 16384, true }, // each side fits, the pixels don't
        { 8193, 8192, 16384, true },  // just above 64 megapixels
        { 8192, 8192, 16384, false }, // exactly 64: decoded (and the decode fails)
        { 100, 65, 64, true },
        { 64, 64, 64, false },
    };
    for (const Case &c : cases) {
        std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        put(name, png_header_only(c.w, c.h));
        int w = -7, h = -7;
        bool too_large = !c.too_large;
        EXPECT_EQ(image_load_within(name.c_str(), c.max_side, &w, &h, &too_large), nullptr) << name;
        EXPECT_EQ(too_large, c.too_large) << name;
        bool header_too_large = !c.too_large;
        EXPECT_EQ(image_query_within(name.c_str(), c.max_side, nullptr, nullptr, &header_too_large), 0) << name;
        EXPECT_EQ(header_too_large, c.too_large) << name << ": the header alone tells the same";
        if (c.too_large) {
            EXPECT_EQ(w, (int)c.w) << name << ": the refusal tells the header's size";
            EXPECT_EQ(h, (int)c.h) << name;
        }
    }
    put("small.png", encode(std::vector<unsigned char>(4 * 4 * 4, 9), 4, 4, LCT_RGBA, 8));
    int w = 0, h = 0;
    bool too_large = true;
    uint8_t *px = image_load_within("small.png", 4, &w, &h, &too_large);
    ASSERT_NE(px, nullptr) << SDL_GetError();
    EXPECT_FALSE(too_large);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(px[63], 9);
    image_free(px);
    EXPECT_EQ(image_load_within("small.png", 3, &w, &h, nullptr), nullptr);
    EXPECT_EQ(image_load_within("missing.png", 3, &w, &h, &too_large), nullptr);
    EXPECT_FALSE(too_large);
}

// A binary PGM (P5, one channel) or PPM (P6, three) header and its samples, big-endian.
static std::string pnm(char kind, int w, int h, int maxval, const std::vector<uint16_t> &samples)
{
    std::string bytes = std::string("P") + kind + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                        std::to_string(maxval) + "\n";
    for (uint16_t v : samples) {
        if (maxval > 255) {
            bytes += (char)(v >> 8);
        }
        bytes += (char)v;
    }
    return bytes;
}

TEST_F(ImageTest, SixteenBitPnmKeepsTheHighByteOfEachSample)
{
    // 64 x 64 is the size whose conversion used to hand 8 KB of the heap to the caller.
    std::vector<uint16_t> grey(64 * 64);
    for (size_t i = 0; i < grey.size(); i++) {
        grey[i] = (uint16_t)(i * 977);
    }
    put("deep.pgm", pnm('5', 64, 64, 65535, grey));
    put("deep.ppm", pnm('6', 2, 1, 65535, { 0x1234, 0xABCD, 0xFF00, 0x0001, 0x8000, 0x7FFF }));
    int w = 0, h = 0;
    uint8_t *px = image_load("deep.pgm", &w, &h);
    ASSERT_NE(px, nullptr) << SDL_GetError();
    ASSERT_EQ(w * h, 64 * 64);
    for (size_t i = 0; i < grey.size(); i++) {
        uint8_t v = (uint8_t)(grey[i] >> 8);
        ASSERT_EQ(std::vector<uint8_t>(px + i * 4, px + i * 4 + 4), (std::vector<uint8_t>{ v, v, v, 255 }))
            << "pixel " << i;
    }
    image_free(px);
    px = image_load("deep.ppm", &w, &h);
    ASSERT_NE(px, nullptr) << SDL_GetError();
    EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{ 0x12, 0xAB, 0xFF, 255, 0x00, 0x80, 0x7F, 255 }));
    image_free(px);
}

TEST_F(ImageTest, TruncatedPnmAndHdrFilesAreRefusedWithoutReadingPastOrLoopingForever)
{
    struct Case
    {
        const char *path;
        std::string bytes;
    } cases[] = {
        // 19 bytes claiming 8192 x 8192 16-bit samples: the decode read past its buffer.
        { "claims.pgm", "P5\n8192 8192\n65535\n" },
        // Samples missing at the end: the rest of the block was whatever the heap held.
        { "short.pgm", pnm('5', 4, 4, 255, { 1, 2, 3 }) },
        { "short.ppm", pnm('6', 4, 4, 65535, { 1, 2, 3 }) },
        // 49 bytes: a run-length scanline that ends with the file; every byte past the end
        // read as a dump of nothing and the decoder never advanced.
        { "cut.hdr", std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n\x02\x02\x00\x08", 49) },
        { "overflow.pgm", "P5\n99999999999 1\n255\n" },
    };
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        int w = -7, h = -7;
        EXPECT_EQ(image_load(c.path, &w, &h), nullptr) << c.path;
        EXPECT_EQ(w, -7) << c.path;
    }
}

// A run-length HDR of w x h whose every packet is a run of one byte: 4 packets a pixel. Only
// `rows` rows are written (the header may claim more).
static std::string rle_hdr(int w, int h, int rows)
{
    std::string bytes = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
    for (int y = 0; y < rows; y++) {
        bytes += std::string { 2, 2, (char)(w >> 8), (char)(w & 0xFF) };
        for (int channel = 0; channel < 4; channel++) {
            for (int x = 0; x < w; x++) {
                bytes += std::string { (char)129, (char)(channel == 3 ? 128 : x) };
            }
        }
    }
    return bytes;
}

TEST_F(ImageTest, HighDynamicRangeImagesAreBudgetedByTheirFloatsFromTheirHeader)
{
    // Decoded to 16 bytes a pixel before conversion: a quarter of the pixels of another format.
    // 8192 x 8192 took a minute and 1.35 GB.
    struct Case
    {
        int w, h;
        int64_t max_pixels;
        bool too_large;
    } cases[] = {
        { 8192, 8192, IMAGE_MAX_PIXELS, true },
        { 4097, 4096, IMAGE_MAX_PIXELS, true },
        { 4096, 4096, IMAGE_MAX_PIXELS, false }, // decoded (and the decode fails: no rows)
        { 2049, 2048, (int64_t)16 * 1024 * 1024, true },
        { 2048, 2048, (int64_t)16 * 1024 * 1024, false },
    };
    for (const Case &c : cases) {
        std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".hdr";
        put(name, rle_hdr(c.w, c.h, 0));
        int w = -7, h = -7;
        bool too_large = !c.too_large;
        EXPECT_EQ(image_load_budget(name.c_str(), 16384, c.max_pixels, &w, &h, &too_large), nullptr) << name;
        EXPECT_EQ(too_large, c.too_large) << name;
    }
}

// Counts the file status calls PhysicsFS makes: it asks for one to answer PHYSFS_eof.
static std::atomic<int> fstat_calls;
extern "C" int fstat(int fd, struct stat *st) noexcept
{
    fstat_calls++;
    return (int)syscall(SYS_fstat, fd, st);
}

TEST_F(ImageTest, TheEndOfTheDataIsKnownWithoutASystemCallPerRunLengthPacket)
{
    put("runs.hdr", rle_hdr(64, 64, 64)); // 16,384 packets
    PHYSFS_File *file = PHYSFS_openRead("runs.hdr");
    ASSERT_NE(file, nullptr);
    int before = fstat_calls;
    PHYSFS_eof(file);
    PHYSFS_close(file);
    EXPECT_GT(fstat_calls - before, 0) << "the count sees PhysicsFS's calls";
    before = fstat_calls;
    int w = 0, h = 0;
    uint8_t *px = image_load("runs.hdr", &w, &h);
    ASSERT_NE(px, nullptr) << SDL_GetError();
    EXPECT_EQ(w * h, 64 * 64);
    image_free(px);
    EXPECT_LT(fstat_calls - before, 16) << "one a packet cost as much as the decoding";
}

// The bytes this process has read from files so far (the kernel's count).
static int64_t bytes_read()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    int64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return -1;
}

TEST_F(ImageTest, ADecodeReadsNoMoreThanItsPixelsTake)
{
    // An 8 x 8 JPEG whose scan is followed by 300 MB of zeros (a hole on disk): after its scan the
    // decoder searches for the next marker byte by byte, to the end of the file, and then handed
    // the image over. A decode reads at most IMAGE_READ_BYTES_PER_PIXEL bytes a pixel and
    // IMAGE_READ_SLACK_BYTES more; a file whose data run past that is refused there.
    std::string jpeg = forge::jpeg_scans(8, 8, false, 1);
    put("plain.jpg", jpeg);
    put("filler.jpg", jpeg.substr(0, jpeg.size() - 2));
    std::filesystem::resize_file(dir / "filler.jpg", (uint64_t)300 << 20);
    struct Case
    {
        const char *path;
        bool loads;
    } cases[] = { { "plain.jpg", true }, { "filler.jpg", false } };
    for (const Case &c : cases) {
        int64_t before = bytes_read();
        int w = 0, h = 0;
        uint8_t *px = image_load(c.path, &w, &h);
        EXPECT_EQ(px != nullptr, c.loads) << c.path << ": " << SDL_GetError();
        image_free(px);
        // The file is read ahead 64 KB at a time.
        EXPECT_LE(bytes_read() - before, 64 * IMAGE_READ_BYTES_PER_PIXEL + IMAGE_READ_SLACK_BYTES + 2 * 65536) << c.path;
    }
}

TEST(ImageShrink, FitsTheLongestSideAndAveragesByOpacity)
{
    const uint32_t RED = 0xFF0000FF, CLEAR = 0, BLUE = 0xFFFF0000;
    struct Case
    {
        int w, h, max_side;
        std::vector<uint32_t> pixels;
        int out_w, out_h;
        std::vector<uint32_t> expected;
    } cases[] = {
        // A transparent neighbour doesn't darken the colour; the alpha is the average.
        { 2, 1, 1, { RED, CLEAR }, 1, 1, { 0x7F0000FF } },
        { 4, 2, 2, { RED, RED, BLUE, BLUE, RED, RED, BLUE, BLUE }, 2, 1, { RED, BLUE } },
        // Already within: the same pixels.
        { 2, 2, 4, { RED, BLUE, CLEAR, RED }, 2, 2, { RED, BLUE, CLEAR, RED } },
        // The short side keeps a pixel.
        { 8192, 1, 256, std::vector<uint32_t>(8192, BLUE), 256, 1, std::vector<uint32_t>(256, BLUE) },
    };
    for (const Case &c : cases) {
        int w = 0, h = 0;
        uint8_t *out = image_shrink((const uint8_t *)c.pixels.data(), c.w, c.h, c.max_side, &w, &h);
        ASSERT_NE(out, nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.out_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.out_h) << c.w << "x" << c.h;
        std::vector<uint32_t> got(w * h);
        memcpy(got.data(), out, got.size() * 4);
        EXPECT_EQ(got, c.expected) << c.w << "x" << c.h;
        image_free(out);
    }
}

TEST(ImageEncode, PngRoundTripsAndScalesOnlyWhenBothSizesDiffer)
{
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
            EXPECT_EQ(px[i * 4], i == 1 ? 12 : i == 2 ? 13 : 10);
        }
    }
}
