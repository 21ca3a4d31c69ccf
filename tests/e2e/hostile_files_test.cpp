// Files a game ships are hostile input: sounds that crash a careless decoder, an image taller
// than any texture, a FIFO or a directory where a sprite or a sound should be. The real
// executable plays or draws each, refuses it, and runs on to its quit tick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "unit/font_forge.h"
#include "unit/image_forge.h"

static std::string data_file(const char *name)
{
    return e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) + "/../data/" + name);
}

// A valid one-colour PNG of w x h.
static std::string png_of(unsigned w, unsigned h)
{
    return e2e_png(w, h, std::vector<uint8_t>((size_t)w * h * 4, 0x80));
}

using HostileFilesTest = E2eTest;

TEST_F(HostileFilesTest, EachIsRefusedAndTheGameRunsToItsQuitTick)
{
    struct Case
    {
        const char *what;
        const char *input; // the path the game plays or draws
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> fifos;
        std::vector<std::string> logged; // lines the log must hold
    };
    const Case cases[] = {
        { "an Ogg file that aborts a decoder", "sounds/abort.ogg",
          { { "sounds/abort.ogg", data_file("hostile/abort_vorbis.ogg") } }, {},
          { "sound sounds/abort.ogg: refused" } },
        { "an Ogg file whose setup header overruns a decoder", "sounds/setup.ogg",
          { { "sounds/setup.ogg", data_file("hostile/segv_vorbis_setup.ogg") } }, {},
          { "sound sounds/setup.ogg: refused" } },
        { "a PNG taller than any texture", "sprites/tall.png", { { "sprites/tall.png", png_of(24, 32769) } }, {},
          { "Image 'sprites/tall.png' of 24 x 32769 is not drawn", "sprite sprites/tall.png: [256, 256]" } },
        { "a FIFO named like a sprite", "sprites/x.png", {}, { "sprites/x.png" },
          { "sprite sprites/x.png: [256, 256]",
            "Image 'sprites/x.png' is not a regular file: sprites with this path draw the placeholder" } },
        { "a FIFO named like a sound", "sounds/x.ogg", {}, { "sounds/x.ogg" }, { "sound sounds/x.ogg: refused" } },
        { "a directory named like a sprite", "sprites/dir.png", { { "sprites/dir.png/inside.png", png_of(4, 4) } },
          {}, { "sprite sprites/dir.png: [256, 256]",
                "Image 'sprites/dir.png' is not a regular file: sprites with this path draw the placeholder" } },
        { "a directory named like a sound", "sounds/dir.wav", { { "sounds/dir.wav/inside.wav", "" } }, {},
          { "sound sounds/dir.wav: refused" } },
        // 19 bytes of 16-bit PGM header: the decoder read far past its buffer.
        { "a PGM header claiming 8192 x 8192 16-bit samples", "sprites/claims.pgm",
          { { "sprites/claims.pgm", "P5\n8192 8192\n65535\n" } }, {},
          { "Image 'sprites/claims.pgm' can't be decoded: sprites with this path draw the placeholder" } },
        // 49 bytes: the decoder looped for ever on a run-length scanline cut short.
        { "a truncated run-length HDR", "sprites/cut.hdr",
          { { "sprites/cut.hdr", std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n\x02\x02\x00\x08", 49) } },
          {}, { "Image 'sprites/cut.hdr' can't be decoded: sprites with this path draw the placeholder" } },
        // 23 bytes: a frame header and no scan decoded to 256 x 256 pixels of the heap.
        { "a JPEG that ends before its pixels", "sprites/no_scan.jpg",
          { { "sprites/no_scan.jpg",
              std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x01\x00\x01\x00\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00\xFF\xD9", 23) } },
          {}, { "Image 'sprites/no_scan.jpg' can't be decoded: sprites with this path draw the placeholder",
                "load_image sprites/no_scan.jpg: nil" } },
        // 22 KB of 2,000 progressive scans of an 8192 x 8192 image held the render thread for
        // minutes, and 11 KB of 1,000 scans of a 4096 x 4096 one held the tick that loaded it. As
        // sprites they decode off the frame, refused after a second or so, which may come after
        // the quit (costly_images_test.cpp follows such decodes).
        { "JPEGs of thousands of one-byte scans", "sprites/scans8192.jpg\nsprites/scans4096.jpg",
          { { "sprites/scans8192.jpg", forge::jpeg_scans(8192, 8192, true, 2000) },
            { "sprites/scans4096.jpg", forge::jpeg_scans(4096, 4096, true, 1000) } },
          {}, { "load_image sprites/scans4096.jpg: nil" } },
        // A 1 MB 1 x 1 GIF whose codes name ever longer chains, followed to their ends after the
        // one pixel was drawn (9 s as a sprite, as long again in load_image), and a 2.6 MB 1 x 1
        // PNG whose data inflate to 2,600 MB (2.6 GB, and 20 s, each).
        { "a GIF of long code chains and a PNG of gigabytes of data", "sprites/chains.gif\nsprites/inflates.png",
          { { "sprites/chains.gif", forge::gif_chains(1000000) },
            { "sprites/inflates.png", forge::png_inflating(1, 1, (uint64_t)2600 << 20) } },
          {}, { "load_image sprites/chains.gif: 1 colours",
                "Image 'sprites/inflates.png' can't be decoded: sprites with this path draw the placeholder",
                "load_image sprites/inflates.png: nil" } },
        // Indices past the colour table were expanded from the decoder's stack: load_image
        // answered 4,064 of 4,096 pixels of stack bytes, different on each call. They are black.
        { "a PNG and a BMP whose indices pass a one-colour table", "sprites/palette.png\nsprites/palette.bmp",
          { { "sprites/palette.png", forge::png_palette(64, 64, 8, std::string("\x0A\x14\x1E", 3), [](unsigned i) { return i % 256; }) },
            { "sprites/palette.bmp", forge::bmp_8bit(64, 64, std::string("\x1E\x14\x0A\x00", 4), 1, [](unsigned i) { return i % 256; }) } },
          {}, { "load_image sprites/palette.png: 2 colours", "load_image sprites/palette.bmp: 2 colours" } },
        // Fonts inside every outline limit whose 'A' took the rasteriser a minute at 1000 pixels
        // (curves far outside their box), or seconds to gather (4,096 references to a 16-point
        // glyph; a CFF glyph of 500,000 lines): a label of them held the render thread and the
        // quit. Each draws nothing, keeps its advance, and is named once.
        { "labels in fonts whose glyph costs minutes to draw", "fonts/far.ttf\nfonts/refs.ttf\nfonts/lines.otf",
          { { "fonts/far.ttf", make_huge_curves_font(65535) }, { "fonts/refs.ttf", make_composite_font(4096, 16) },
            { "fonts/lines.otf", make_cff_lines_font(500000, 1000) } },
          {}, { "Font 'fonts/far.ttf': the glyph of U+0041 at ",
                "Font 'fonts/refs.ttf': the glyph of U+0041 at ",
                "Font 'fonts/lines.otf': the glyph of U+0041 at ",
                "label fonts/far.ttf: [57020, 1000]" } },
        { "a missing sprite, sound and font, named once each", "sprites/none.png\nsounds/none.ogg\nfonts/none.ttf", {},
          {},
          { "Image 'sprites/none.png' not found: sprites with this path draw the placeholder",
            "Sound 'sounds/none.ogg' not found: it is not played",
            "Font 'fonts/none.ttf' not found: labels with this font draw in the default font" } },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.fixture = "hostile_files";
        o.args = { "{game}" };
        o.files = c.files;
        o.files.push_back({ "inputs.txt", std::string(c.input) + "\n" });
        o.fifos = c.fifos;
        // Only a guard against a hang: the costliest case (decoding the JPEGs to their scan
        // bound, several times over) takes seconds on a quiet machine and many more on a loaded
        // one, where the faults this holds off took hours.
        o.timeout_s = 180;
        run = e2e_run(o);
        EXPECT_FALSE(run.timed_out) << c.what;
        EXPECT_EQ(run.signal, 0) << c.what;
        EXPECT_EQ(run.exit_code, 0) << c.what;
        std::string log = e2e_read_file(run.install_dir + "/logs/hostilefiles.log");
        EXPECT_NE(log.find("quit tick"), std::string::npos) << c.what << "\n" << log;
        for (const std::string &line : c.logged) {
            EXPECT_EQ(e2e_count_of(log, line), 1u) << c.what << ": once, and only once: " << line << "\n" << log;
        }
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}

TEST_F(HostileFilesTest, AnImageWithinTheLimitsIsDrawnAndNothingIsLoggedForIt)
{
    E2eOptions o;
    o.fixture = "hostile_files";
    o.args = { "{game}" };
    o.files = { { "sprites/wide.png", png_of(4000, 24) }, { "inputs.txt", "sprites/wide.png\n" } };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    std::string log = e2e_read_file(run.install_dir + "/logs/hostilefiles.log");
    EXPECT_NE(log.find("sprite sprites/wide.png: [4000, 24]"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not drawn"), std::string::npos) << log;
}
