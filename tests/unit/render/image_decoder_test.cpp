// The image decoder on forged files: tables that overflow, codes that name nothing, data that
// ends before the pixels. Each file is built here, byte by byte, at the smallest size that shows
// the fault; the sanitizer build runs the same cases with the decoder instrumented.
#include <SDL.h>
#include <lodepng.h>
#include <malloc.h> // for malloc_usable_size

#include <cstdlib> // for free: lodepng allocates with the C library
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/work_queue.h"
#include "render/image.h"
#include "unit/image_forge.h"
#include "unit/vfs_fixture.h"

using ImageDecoderTest = VfsTest;
using namespace forge;

// A scan of the one grey component with DC and AC tables 0.
static const std::string SOS_GREY = sos_grey();

// While in scope, every block SDL's allocator hands out (the decoder's included) starts filled
// with one byte, so what a decode reads before writing shows in its result.
class FilledAllocations
{
public:
    explicit FilledAllocations(unsigned char fill)
    {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        self() = this;
        this->fill = fill;
        SDL_SetMemoryFunctions(f_malloc, calloc_, f_realloc, free_);
    }
    ~FilledAllocations()
    {
        SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
        self() = nullptr;
    }
    FilledAllocations(const FilledAllocations &) = delete;
    FilledAllocations &operator=(const FilledAllocations &) = delete;

private:
    static FilledAllocations *&self()
    {
        static FilledAllocations *current = nullptr;
        return current;
    }
    static void *f_malloc(size_t size)
    {
        void *p = self()->malloc_(size);
        if (p) {
            memset(p, self()->fill, size);
        }
        return p;
    }
    static void *f_realloc(void *old, size_t size)
    {
        void *p = f_malloc(size);
        if (p && old) {
            size_t had = malloc_usable_size(old);
            memcpy(p, old, had < size ? had : size);
            self()->free_(old);
        }
        return p;
    }
    unsigned char fill = 0;
    SDL_malloc_func malloc_;
    SDL_calloc_func calloc_;
    SDL_realloc_func realloc_;
    SDL_free_func free_;
};

// DEFLATE's fixed literal/length code of a symbol.
static void fixed_symbol(BitWriter &w, unsigned sym)
{
    if (sym < 144) {
        w.code(0x30 + sym, 8);
    } else if (sym < 256) {
        w.code(0x190 + sym - 144, 9);
    } else if (sym < 280) {
        w.code(sym - 256, 7);
    } else {
        w.code(0xC0 + sym - 280, 8);
    }
}

// A 1 x 1 RGBA PNG whose one compressed block is what `block` writes after the block header.
static std::string png_1x1(void (*block)(BitWriter &))
{
    BitWriter w;
    w.number(1, 1); // the last block
    w.number(1, 2); // fixed codes
    block(w);
    fixed_symbol(w, 256);
    std::string zlib = std::string("\x78\x01", 2) + w.bytes + be32(0);
    auto chunk = [](const char *type, const std::string &data) { return be32((uint32_t)data.size()) + type + data + be32(0); };
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be32(1) + be32(1) + std::string("\x08\x06\x00\x00\x00", 5)) +
           chunk("IDAT", zlib) + chunk("IEND", "");
}

TEST_F(ImageDecoderTest, ForgedCodeTablesAndDataEndingBeforeThePixelsAreRefused)
{
    // A Huffman table's counts summing past 256 (8 and fifteen 255s) wrote past the table's
    // arrays inside the decoder (the sanitizer build: index out of bounds).
    std::vector<int> overfull(16, 255);
    overfull[0] = 8;
    std::string overfull_dht = SOI + dht(0, overfull, std::string(2000, '\x01'));
    // A scan naming Huffman tables the file never defined decoded with whatever the heap held:
    // symbol indexes far outside the table.
    std::string undefined_tables = SOI + dqt(1) + sof_grey(8, 8) + SOS_GREY + std::string(16, '\xF0') + EOI;
    // A frame header and no scan: 23 bytes that decoded to 256 x 256 pixels of heap.
    std::string no_scan = SOI + segment(0xC0, std::string("\x08\x01\x00\x01\x00\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 15)) + EOI;
    // DEFLATE length code 286, which has no length: it was taken as a copy of nothing.
    std::string length_286 = png_1x1([](BitWriter &w) {
        for (unsigned sym : { 0u, 1u, 2u, 3u, 4u }) {
            fixed_symbol(w, sym);
        }
        fixed_symbol(w, 286);
        w.code(0, 5);
    });
    // Distance code 30, which has no distance: the copy read the output's own unwritten bytes.
    std::string distance_30 = png_1x1([](BitWriter &w) {
        fixed_symbol(w, 0);   // the row's filter
        fixed_symbol(w, 258); // a copy of four bytes
        w.code(30, 5);
    });
    // A raw TGA cut inside its rows: the rest of the rows were the heap's.
    std::string tga = std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x04\x00\x18\x00", 18) + "12345";
    // A flat (narrow) HDR cut inside a pixel: the rest of the pixel was the stack's.
    std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 4\n" + std::string("\x80\x80\x80\x81\x80\x80", 6);
    struct Case
    {
        const char *path;
        const std::string &bytes;
    } cases[] = {
        { "overfull.jpg", overfull_dht },
        { "undefined_tables.jpg", undefined_tables },
        { "no_scan.jpg", no_scan },
        { "length_286.png", length_286 },
        { "distance_30.png", distance_30 },
        { "cut.tga", tga },
        { "cut.hdr", hdr },
    };
    EXPECT_EQ(no_scan.size(), 23u);
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        for (unsigned char fill : { 0x00, 0xFF }) {
            FilledAllocations filled(fill);
            int w = -7, h = -7;
            uint8_t *px = image_load(c.path, &w, &h);
            EXPECT_EQ(px, nullptr) << c.path << " with the heap filled with " << (int)fill;
            EXPECT_EQ(w, -7) << c.path;
            image_free(px);
        }
    }
}

// The smallest grey JPEG of one 8 x 8 block: DC symbol 0 (no change from 128) is code 0 of a
// one-code DC table, and `ac` writes the block's AC codes.
static std::string one_block_jpeg(const std::string &ac_table, unsigned entropy, int entropy_bits)
{
    std::vector<int> dc_counts(16, 0);
    dc_counts[0] = 1;
    std::string data;
    unsigned acc = entropy << (32 - entropy_bits);
    for (int i = 0; i < 4; i++) {
        unsigned char b = (unsigned char)(acc >> (24 - 8 * i));
        data += (char)b;
        if (b == 0xFF) {
            data += '\0'; // a stuffed byte
        }
    }
    return SOI + dqt(255) + sof_grey(8, 8) + dht(0, dc_counts, std::string(1, '\0')) + ac_table + SOS_GREY + data + EOI;
}

TEST_F(ImageDecoderTest, TheLastSymbolOfAFullHuffmanTableDecodesAtItsOwnLength)
{
    // 255 AC codes of 8 bits and one of 9: the 9-bit one, the table's 256th symbol, is EOB
    // (0x00); the symbol before it would put a coefficient into the block. The fast table
    // can't hold index 255, and the slow search began at 10 bits: it read 1111111100 as the
    // symbol before and drew a pattern where a flat grey block belongs.
    std::vector<int> counts(16, 0);
    counts[7] = 255;
    counts[8] = 1;
    std::string values(255, '\x01');
    values += '\0';
    // DC code 0 (one bit), then 111111110 (EOB), then zeros.
    put("last_symbol.jpg", one_block_jpeg(dht(1, counts, values), 0xFFu << 23, 32));
    int w = 0, h = 0;
    uint8_t *px = image_load("last_symbol.jpg", &w, &h);
    ASSERT_NE(px, nullptr) << SDL_GetError();
    ASSERT_EQ(w * h, 64);
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(std::vector<uint8_t>(px + i * 4, px + i * 4 + 4), (std::vector<uint8_t>{ 128, 128, 128, 255 })) << "pixel " << i;
    }
    image_free(px);
}

TEST_F(ImageDecoderTest, AScanThatStopsEarlyLeavesZerosNotTheHeap)
{
    // Two blocks, a restart interval of one block and no restart marker after the first: the
    // scan stops there, and the second block was never written.
    std::vector<int> dc_counts(16, 0), ac_counts(16, 0);
    dc_counts[0] = 1;
    ac_counts[0] = 1;
    std::string jpeg = SOI + dqt(1) + sof_grey(16, 8) + dht(0, dc_counts, std::string(1, '\0')) +
                       dht(1, ac_counts, std::string(1, '\0')) + segment(0xDD, be16(1)) + SOS_GREY +
                       std::string("\x00", 1) + EOI;
    put("stops.jpg", jpeg);
    std::vector<uint8_t> first;
    for (unsigned char fill : { 0x00, 0xFF, 0x5A }) {
        FilledAllocations filled(fill);
        int w = 0, h = 0;
        uint8_t *px = image_load("stops.jpg", &w, &h);
        ASSERT_NE(px, nullptr) << SDL_GetError();
        ASSERT_EQ(w * h, 128);
        std::vector<uint8_t> pixels(px, px + 128 * 4);
        image_free(px);
        if (first.empty()) {
            first = pixels;
        }
        EXPECT_EQ(pixels, first) << "the heap filled with " << (int)fill;
    }
}

static std::string data_file(const char *name)
{
    std::ifstream in(std::string(TESSAROVEN_TEST_DATA) + "/images/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ImageDecoderTest, ScansPastTheImagesBoundAreRefusedBeforeTheyAreDecoded)
{
    // Each scan goes over every block of its components whatever its data holds: a few bytes a
    // scan made a 22 KB file that decoded for minutes, and 631 bytes of 33 colour scans of an
    // 8192 x 8192 image for seconds before they were refused (32 accepted after the same work).
    // At most 256 scans, and their blocks count 64 each on the decoder's work counter, which
    // allows 24 a pixel and 2^24 more: a full pass over a grey image counts one a pixel, over a
    // colour one three (ordinary encoders ask eight to fourteen for all their scans).
    struct Case
    {
        unsigned w, h;
        bool progressive;
        int scans;
        bool loads;
        int components;
    } cases[] = {
        { 64, 64, true, 10, true, 1 },      // what ordinary encoders write
        { 64, 64, true, 256, true, 1 },
        { 64, 64, true, 257, false, 1 },
        { 64, 64, true, 2000, false, 1 },   // the shape of the 22 KB file, at 64 blocks
        { 64, 64, false, 257, false, 1 },   // baseline scans decode (and transform) every block again
        { 1024, 1024, true, 40, true, 1 },  // 2^20 pixels: 24 scans, and 16 of the 2^24
        { 1024, 1024, true, 41, false, 1 },
        { 2048, 2048, true, 28, true, 1 },  // 2^22 pixels: 24 scans, and 4 of the 2^24
        { 2048, 2048, true, 29, false, 1 },
        { 2048, 2048, false, 9, true, 3 },  // colour: three a pixel for a scan
        { 2048, 2048, false, 10, false, 3 },
    };
    for (const Case &c : cases) {
        std::string name = std::to_string(c.w) + "_" + std::to_string(c.scans) + "_" + std::to_string(c.components) +
                           (c.progressive ? "_p.jpg" : ".jpg");
        put(name, jpeg_scans(c.w, c.h, c.progressive, c.scans, c.components));
        int w = 0, h = 0;
        uint8_t *px = image_load(name.c_str(), &w, &h);
        EXPECT_EQ(px != nullptr, c.loads) << name << ": " << SDL_GetError();
        if (px) {
            ASSERT_EQ(w * h, (int)(c.w * c.h));
            size_t grey = 0;
            for (int i = 0; i < w * h; i++) {
                grey += px[i * 4] == 128 && px[i * 4 + 3] == 255;
            }
            EXPECT_EQ(grey, (size_t)(w * h)) << name << ": no coefficients, a flat grey";
        }
        image_free(px);
    }
}

TEST_F(ImageDecoderTest, ProgressiveFilesFromAnEncoderLoadAsTheirBaselineTwin)
{
    // One 64 x 48 picture encoded three ways at the same quality: baseline, progressive (10
    // scans) and progressive in 100 scans (many_scans.txt, the encoder's most). Progressive scans
    // carry the same coefficients, so all three decode to the same pixels.
    std::vector<uint8_t> baseline;
    for (const char *name : { "baseline.jpg", "progressive.jpg", "many_scans.jpg" }) {
        put(name, data_file(name));
        int w = 0, h = 0;
        uint8_t *px = image_load(name, &w, &h);
        ASSERT_NE(px, nullptr) << name << ": " << SDL_GetError();
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        std::vector<uint8_t> pixels(px, px + 64 * 48 * 4);
        image_free(px);
        if (baseline.empty()) {
            baseline = pixels;
        }
        EXPECT_EQ(pixels, baseline) << name;
    }
}

// Fills a stretch of the stack below the caller with one byte, where the decoder's frames will be.
static __attribute__((noinline)) void dirty_stack(unsigned char fill)
{
    unsigned char junk[256 * 1024];
    memset(junk, fill, sizeof junk);
    __asm__ volatile("" : : "r"(junk) : "memory");
}

TEST_F(ImageDecoderTest, PaletteIndicesPastTheTableAreOpaqueBlackNotTheStack)
{
    // The decoder expanded indices past the file's colour table from uninitialised stack arrays:
    // 4,064 of 4,096 pixels of a 64 x 64 PNG with a one-colour PLTE came from the stack, different
    // on every call. They are opaque black, whatever the stack holds.
    auto spread = [](unsigned i) { return i % 256; };
    std::string one_colour("\x0A\x14\x1E", 3), two_colours("\x0A\x14\x1E\x28\x32\x3C", 6);
    std::string bmp_table("\x1E\x14\x0A\x00", 4); // B, G, R, 0
    struct Case
    {
        const char *path;
        std::string bytes;
        unsigned entries; // indices below this are in the table
        unsigned depth;
    } cases[] = {
        { "one_colour.png", png_palette(64, 64, 8, one_colour, spread), 1, 8 },
        { "short_4bit.png", png_palette(16, 4, 4, two_colours, spread), 2, 4 },
        { "one_colour.bmp", bmp_8bit(64, 4, bmp_table, 1, spread), 1, 8 },
    };
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        for (unsigned char fill : { 0x00, 0xA5, 0xFF }) {
            dirty_stack(fill);
            int w = 0, h = 0;
            uint8_t *px = image_load(c.path, &w, &h);
            ASSERT_NE(px, nullptr) << c.path << ": " << SDL_GetError();
            int wrong = 0;
            for (int i = 0; i < w * h; i++) {
                unsigned index = spread((unsigned)i) & ((1u << c.depth) - 1);
                std::vector<uint8_t> want = index >= c.entries ? std::vector<uint8_t>{ 0, 0, 0, 255 }
                                            : index == 0       ? std::vector<uint8_t>{ 10, 20, 30, 255 }
                                                               : std::vector<uint8_t>{ 40, 50, 60, 255 };
                wrong += std::vector<uint8_t>(px + i * 4, px + i * 4 + 4) != want;
            }
            EXPECT_EQ(wrong, 0) << c.path << " of " << w * h << " pixels, the stack filled with " << (int)fill;
            image_free(px);
        }
    }
}

TEST_F(ImageDecoderTest, PsdColoursOutsideTheWhiteMatteAreClampedNotWrapped)
{
    // Colours are stored matted against white; one darker than its alpha allows comes out below
    // zero (red 0 at alpha 128: -253), and turning that into a sample was undefined: it read as 3.
    put("matte.psd", psd_raw(1, 1, 8, { { 0x0000 }, { 0xFFFF }, { 0xFFFF }, { 0x8000 } }));
    int w = 0, h = 0;
    uint8_t *px = image_load("matte.psd", &w, &h);
    ASSERT_NE(px, nullptr) << SDL_GetError();
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{ 0, 255, 255, 128 }));
    image_free(px);
}

TEST_F(ImageDecoderTest, AnEmptyImageDataChunkReadsNothing)
{
    // A zero-length IDAT before the real one: the decoder copied its no bytes to a buffer it had
    // not made yet (memcpy to NULL, undefined; the sanitizer build stops on it).
    std::string raw("\0\x01\x02\x03\xFF", 5); // one RGBA pixel, no filter
    std::string ihdr = be32(1) + be32(1) + std::string("\x08\x06\x00\x00\x00", 5);
    put("empty_idat.png", PNG_SIGNATURE + png_chunk("IHDR", ihdr) + png_chunk("IDAT", "") +
                              png_chunk("IDAT", zlib_stored(raw)) + png_chunk("IEND", ""));
    int w = 0, h = 0;
    uint8_t *px = image_load("empty_idat.png", &w, &h);
    ASSERT_NE(px, nullptr) << SDL_GetError();
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{ 1, 2, 3, 255 }));
    image_free(px);
}

// While in scope, records the largest block the decoder (or anyone) asks SDL's allocator for.
class LargestAllocation
{
public:
    LargestAllocation()
    {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        self() = this;
        SDL_SetMemoryFunctions(l_malloc, l_calloc, l_realloc, free_);
    }
    ~LargestAllocation()
    {
        SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
        self() = nullptr;
    }
    LargestAllocation(const LargestAllocation &) = delete;
    LargestAllocation &operator=(const LargestAllocation &) = delete;
    size_t largest = 0;

private:
    static LargestAllocation *&self()
    {
        static LargestAllocation *current = nullptr;
        return current;
    }
    static void note(size_t size)
    {
        self()->largest = size > self()->largest ? size : self()->largest;
    }
    static void *l_malloc(size_t size)
    {
        note(size);
        return self()->malloc_(size);
    }
    static void *l_calloc(size_t n, size_t size)
    {
        note(n * size);
        return self()->calloc_(n, size);
    }
    static void *l_realloc(void *old, size_t size)
    {
        note(size);
        return self()->realloc_(old, size);
    }
    SDL_malloc_func malloc_;
    SDL_calloc_func calloc_;
    SDL_realloc_func realloc_;
    SDL_free_func free_;
};

// zlib data of `empty` empty stored blocks, then one pixel's row (a filter byte and RGBA) in a
// last stored block: valid, and as long as one likes.
static std::string zlib_padded(size_t empty)
{
    std::string z("\x78\x01", 2);
    for (size_t i = 0; i < empty; i++) {
        z += std::string("\x00\x00\x00\xFF\xFF", 5);
    }
    return z + std::string("\x01\x05\x00\xFA\xFF\x00\x01\x02\x03\xFF", 10) + be32(0);
}

TEST_F(ImageDecoderTest, APngsDataInflateToItsRawSizeAndNoMore)
{
    // The inflater doubled its buffer for as long as the data went on, and kept what passed the
    // image's rows: a 2.6 MB 1 x 1 file took 2.6 GB before it was refused, a 2 MB 8192 x 8192 one
    // 2.3 GB and was drawn. It writes at most the rows' bytes (a filter byte each), exactly what it
    // was built to hold, and refuses data past them; the compressed data it keeps are bounded by
    // them too (an eighth more and a megabyte).
    std::string ihdr_1x1 = be32(1) + be32(1) + std::string("\x08\x06\x00\x00\x00", 5);
    struct Case
    {
        const char *path;
        std::string bytes;
        bool loads;
        size_t largest; // the largest block allocated, at most
    } cases[] = {
        { "exact.png", png_inflating(129, 1, 129 * 4 + 1), true, 64 * 1024 },
        { "exact_rows.png", png_inflating(5, 3, 3 * 21), true, 64 * 1024 },
        { "one_more.png", png_inflating(5, 3, 3 * 21 + 1), false, 64 * 1024 },
        { "64mb.png", png_inflating(1, 1, (uint64_t)64 << 20), false, 256 * 1024 },
        { "2mb_of_nothing.png",
          PNG_SIGNATURE + png_chunk("IHDR", ihdr_1x1) + png_chunk("IDAT", zlib_padded(400 * 1024)) + png_chunk("IEND", ""),
          false, 1024 * 1024 + 256 * 1024 },
    };
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        LargestAllocation tracked;
        int w = 0, h = 0;
        uint8_t *px = image_load(c.path, &w, &h);
        EXPECT_EQ(px != nullptr, c.loads) << c.path << ": " << SDL_GetError();
        EXPECT_LE(tracked.largest, c.largest) << c.path;
        if (px) {
            EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{ 0, 0, 0, 0 })) << c.path;
        }
        image_free(px);
    }
}

TEST_F(ImageDecoderTest, InterlacedPngsInflateIntoTheirPassesRows)
{
    // Seven passes of rows, each row with its filter byte: more than the plain image's rows, and
    // every size of image leaves some passes empty. Each decodes as its plain twin.
    for (unsigned w : { 1u, 3u, 9u, 33u }) {
        for (unsigned h : { 1u, 2u, 7u, 17u }) {
            std::vector<unsigned char> pixels(w * h * 4);
            for (size_t i = 0; i < pixels.size(); i++) {
                pixels[i] = (unsigned char)(i * 7 + 3);
            }
            std::string name = std::to_string(w) + "x" + std::to_string(h);
            for (unsigned interlace : { 0u, 1u }) {
                LodePNGState state;
                lodepng_state_init(&state);
                state.info_png.interlace_method = interlace;
                unsigned char *png = nullptr;
                size_t size = 0;
                ASSERT_EQ(lodepng_encode(&png, &size, pixels.data(), w, h, &state), 0u);
                lodepng_state_cleanup(&state);
                put(name + ".png", std::string((const char *)png, size));
                free(png);
                int dw = 0, dh = 0;
                uint8_t *px = image_load((name + ".png").c_str(), &dw, &dh);
                ASSERT_NE(px, nullptr) << name << " interlaced " << interlace << ": " << SDL_GetError();
                EXPECT_EQ(std::vector<uint8_t>(px, px + pixels.size()), pixels) << name << " interlaced " << interlace;
                image_free(px);
            }
        }
    }
}

TEST_F(ImageDecoderTest, AGifStopsAtItsImagesEndAndItsCodesAreCounted)
{
    // Each LZW code names the whole chain before it, and the decoder followed a code's chain
    // even once the image was full: a 1 x 1 GIF took 8.7 s a megabyte. It stops at the image's
    // end, so what follows the last pixel (here a code no table holds) is never read as codes.
    // Codes that draw nothing (clear codes) count on the work counter: 2^24 of them, 6 MB, are
    // past what a 1 x 1 image may ask.
    BitWriter clears; // eight clear codes of three bits
    for (int i = 0; i < 8; i++) {
        clears.number(4, 3);
    }
    std::string flood;
    for (size_t i = 0; i < ((size_t)1 << 24) / 8 + 64; i++) {
        flood += clears.bytes;
    }
    struct Case
    {
        const char *path;
        std::string bytes;
        bool loads;
    } cases[] = {
        { "then_garbage.gif", gif_codes(1, 1, { 4, 0, 7, 5 }), true },
        { "chains.gif", gif_codes(1, 1, lzw_chains(2)), true },
        { "drawn_by_chains.gif", gif_codes(2048, 2048, lzw_chains(1)), true },
        { "clears.gif", gif_data(1, 1, flood), false },
    };
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        int w = 0, h = 0;
        uint8_t *px = image_load(c.path, &w, &h);
        EXPECT_EQ(px != nullptr, c.loads) << c.path << ": " << SDL_GetError();
        if (px) {
            EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{ 0, 0, 0, 255 })) << c.path;
        }
        image_free(px);
    }
}

TEST_F(ImageDecoderTest, ADecodeStopsWhenItsCallerAsks)
{
    // Each decoder asks at every row of blocks and every megabyte of work whether to stop (a quit,
    // or the loading job it runs in told to stop), so no file inside the limits holds a quit for
    // the seconds its decode may take. Each of these files decodes when not stopped; a job told
    // to stop before it starts reads nothing.
    struct Case
    {
        const char *path;
        std::string bytes;
    } cases[] = {
        { "scans.jpg", jpeg_scans(1024, 1024, false, 9, 3) },
        { "rows.png", png_inflating(1024, 1024, 1024 * (1024 * 4 + 1)) },
        { "chains.gif", gif_codes(2048, 2048, lzw_chains(1)) },
    };
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        for (int stop : { 1, 0 }) {
            WorkInbox inbox;
            work_inbox_init(&inbox, 1);
            SDL_AtomicSet(&inbox.closing, stop);
            WorkJob job{};
            job.inbox = &inbox;
            ImageInfo info;
            uint8_t *px = image_decode(c.path, INT32_MAX, IMAGE_MAX_PIXELS, &job, &info);
            EXPECT_EQ(px == nullptr, stop == 1) << c.path << (stop ? " stopped" : " not stopped") << ": " << SDL_GetError();
            EXPECT_EQ(info.stopped, stop == 1) << c.path;
            image_free(px);
        }
    }

    // Told to stop in the middle: 300 bytes of nine colour scans of 8192 x 8192 pixels, seconds of
    // work, read whole before the first block is decoded.
    put("long.jpg", jpeg_scans(8192, 8192, false, 9, 3));
    struct Decode
    {
        WorkInbox inbox;
        WorkJob job;
        ImageInfo info;
        uint8_t *px;
    } d{};
    work_inbox_init(&d.inbox, 1);
    d.job.inbox = &d.inbox;
    SDL_Thread *thread = SDL_CreateThread(
        [](void *data) {
            Decode *d = (Decode *)data;
            d->px = image_decode("long.jpg", INT32_MAX, IMAGE_MAX_PIXELS, &d->job, &d->info);
            return 0;
        },
        "decode", &d);
    ASSERT_NE(thread, nullptr);
    SDL_Delay(300);
    SDL_AtomicSet(&d.inbox.closing, 1);
    SDL_WaitThread(thread, nullptr);
    EXPECT_EQ(d.px, nullptr);
    EXPECT_TRUE(d.info.stopped);
}
