// Every renderer draws the same pixels: one scene game (renderer_parity) runs in a real window
// on a private X server with SDL's opengl, opengles2 and software renderers, and each
// renderer's screenshots are compared pixel by pixel with the software renderer's. Also the
// smallest case of a GL renderer losing its textures: a render target holding a sprite, then a
// sprite and a label on the screen; and render targets drawn once while their images decode
// (target_once), each renderer's first screenshot that shows them all. These need Xvfb and
// Mesa's GL and GLES drivers, which tools/setup.sh --tests installs: without them the tests
// fail rather than skip.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "target_once.h"
#include "x_display.h"

namespace {

const char *const SHOTS[] = { "shot_10.png", "shot_11.png", "shot_40.png" };

// Runs a fixture game in a window on the display with the named renderer. The log must name
// that renderer: SDL falls back to another one when the asked-for one can't be made.
E2eRun run_on(const XDisplay &x, const std::string &fixture, const std::string &driver,
              const std::vector<std::pair<std::string, std::string>> &files = {})
{
    E2eOptions o;
    o.fixture = fixture;
    o.args = { "{game}" };
    o.env = x_display_env(x);
    o.env.push_back("SDL_RENDER_DRIVER=" + driver);
    o.files = files;
    o.timeout_s = 120;
    return e2e_run(o);
}

std::string game_log(const E2eRun &run, const char *name)
{
    return e2e_read_file(run.install_dir + "/logs/" + name);
}

bool colour_near(const uint8_t *a, const uint8_t *b, int tolerance)
{
    for (int c = 0; c < 3; c++) {
        if (std::abs(a[c] - b[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

// The colour at (x, y) of one picture is found within one pixel of (x, y) in the other.
bool found_nearby(const E2ePng &in, unsigned x, unsigned y, const uint8_t *colour, int tolerance)
{
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            long nx = (long)x + dx, ny = (long)y + dy;
            if (nx >= 0 && ny >= 0 && nx < (long)in.width && ny < (long)in.height &&
                colour_near(&in.rgba[((size_t)ny * in.width + (size_t)nx) * 4], colour, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

constexpr unsigned CELL = 8; // differing pixels are counted in cells of CELL x CELL

struct Difference
{
    size_t pixels = 0;            // differing beyond the tolerance
    size_t worst_cell = 0;        // the most of them in one cell
    unsigned cell_x = 0, cell_y = 0; // where that cell is
    std::vector<uint8_t> picture; // the differing pixels in red over a dimmed copy of want
};

// Pixels whose colours differ by more than the tolerance count, unless each picture's colour
// is found within one pixel in the other: the renderers' rasterisation rules put an edge, a
// line's end or a texel boundary of a turned sprite one pixel apart. Where a turned texture
// has details of one pixel (a render target's glyphs) a few pixels sample the texel beside;
// those stay scattered, where a fault (a white block, a lost sprite or label) fills cells.
Difference compare(const E2ePng &got, const E2ePng &want, int tolerance)
{
    Difference d;
    d.picture.resize(want.rgba.size());
    const unsigned cells_x = (want.width + CELL - 1) / CELL;
    std::vector<size_t> cells((size_t)cells_x * ((want.height + CELL - 1) / CELL));
    for (unsigned y = 0; y < want.height; y++) {
        for (unsigned x = 0; x < want.width; x++) {
            size_t at = ((size_t)y * want.width + x) * 4;
            const uint8_t *g = &got.rgba[at], *w = &want.rgba[at];
            bool same = colour_near(g, w, tolerance) ||
                        (found_nearby(want, x, y, g, tolerance) && found_nearby(got, x, y, w, tolerance));
            uint8_t *p = &d.picture[at];
            p[0] = same ? w[0] / 4 : 255;
            p[1] = same ? w[1] / 4 : 0;
            p[2] = same ? w[2] / 4 : 0;
            p[3] = 255;
            if (!same) {
                d.pixels++;
                size_t &cell = cells[(size_t)(y / CELL) * cells_x + x / CELL];
                if (++cell > d.worst_cell) {
                    d.worst_cell = cell;
                    d.cell_x = x / CELL * CELL;
                    d.cell_y = y / CELL * CELL;
                }
            }
        }
    }
    return d;
}

class RendererParityTest : public E2eTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x_display_installed("Xvfb")) << "Xvfb is needed: tools/setup.sh --tests installs it";
        ASSERT_TRUE(x.start()) << "Xvfb did not start";
    }
    XDisplay x;
};

} // namespace

TEST_F(RendererParityTest, EveryRendererDrawsTheSceneAsTheSoftwareRendererDoes)
{
    // The second font comes from the system's copy, as the engine's own default font does.
    std::string mono = e2e_read_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_FALSE(mono.empty()) << "fonts-dejavu-core is needed";
    const std::vector<std::pair<std::string, std::string>> files = { { "fonts/mono.ttf", mono } };

    E2eRun reference = run_on(x, "renderer_parity", "software", files);
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    std::vector<E2ePng> want;
    for (const char *shot : SHOTS) {
        want.push_back(e2e_load_png(reference.game_dir + "/" + shot));
        ASSERT_EQ(want.back().width, 1280u) << "software: " << shot << " missing";
        ASSERT_EQ(want.back().height, 720u);
    }
    EXPECT_NE(game_log(reference, "rendererparity.log").find("Renderer: software"), std::string::npos)
        << game_log(reference, "rendererparity.log");

    for (const char *driver : { "opengl", "opengles2" }) {
        SCOPED_TRACE(driver);
        run = run_on(x, "renderer_parity", driver, files);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string log = game_log(run, "rendererparity.log");
        ASSERT_NE(log.find(std::string("Renderer: ") + driver), std::string::npos)
            << "the " << driver << " renderer was not made (Mesa's drivers are needed):\n"
            << log;
        EXPECT_EQ(log.find("* ERROR"), std::string::npos) << log;
        for (size_t i = 0; i < std::size(SHOTS); i++) {
            E2ePng got = e2e_load_png(run.game_dir + "/" + SHOTS[i]);
            ASSERT_EQ(got.width, 1280u) << SHOTS[i] << " missing";
            ASSERT_EQ(got.height, 720u);
            Difference d = compare(got, want[i], 8);
            // Leave the difference beside the run, which is kept when the test fails.
            std::string picture = run.root + "/difference_" + SHOTS[i];
            lodepng_encode32_file(picture.c_str(), d.picture.data(), want[i].width, want[i].height);
            EXPECT_LE(d.worst_cell, CELL * CELL / 4)
                << SHOTS[i] << ": " << d.worst_cell << " pixels differ from the software renderer's in the cell at ("
                << d.cell_x << ", " << d.cell_y << "), see " << picture;
            EXPECT_LE(d.pixels, 1280u * 720u / 1000u)
                << SHOTS[i] << ": " << d.pixels << " pixels differ from the software renderer's, see " << picture;
        }
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
    e2e_cleanup(reference);
}

TEST_F(RendererParityTest, EveryRendererDrawsTargetsDrawnOnceWithEveryImageAsTheSoftwareRendererDoes)
{
    using namespace target_once;
    E2ePng want;
    for (const char *driver : { "software", "opengl", "opengles2" }) {
        SCOPED_TRACE(driver);
        E2eOptions o;
        o.env = x_display_env(x);
        o.env.push_back(std::string("SDL_RENDER_DRIVER=") + driver);
        Seen seen;
        std::string path = run_until_drawn(&run, o, &seen);
        std::string log = game_log(run, "targetonce.log");
        ASSERT_NE(log.find(std::string("Renderer: ") + driver), std::string::npos) << log;
        ASSERT_FALSE(path.empty()) << "no screenshot showed every image: the last showed " << seen.small
                                   << " of 16 small tiles, " << seen.large << " of 16 large, the 2048 x 2048 image "
                                   << (seen.big ? "" : "not ") << "and the 4096 x 4096 one " << (seen.late ? "" : "not");
        EXPECT_NEAR(seen.over.r, OVER_ONCE.r, 6) << seen.over.g << ", " << seen.over.b;
        EXPECT_NEAR(seen.over.b, OVER_ONCE.b, 6);
        E2ePng got = e2e_load_png(path);
        if (want.rgba.empty()) {
            want = got;
        } else {
            Difference d = compare(got, want, 8);
            std::string picture = run.root + "/difference.png";
            lodepng_encode32_file(picture.c_str(), d.picture.data(), want.width, want.height);
            EXPECT_LE(d.pixels, 1280u * 720u / 1000u)
                << d.pixels << " pixels differ from the software renderer's, see " << picture;
        }
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

// A screenshot asked in one tick and a change of origin in the next, either way round, on each
// renderer: the whole canvas as the grid gave it when asked, the same pixels as the software
// renderer's (tests/e2e/draw_test.cpp checks the scene itself, headless).
TEST_F(RendererParityTest, EveryRendererTakesTheShotAsAskedBeforeOrAfterTheOriginChanges)
{
    for (const char *order : { "shot first", "origin first" }) {
        SCOPED_TRACE(order);
        E2ePng want;
        for (const char *driver : { "software", "opengl", "opengles2" }) {
            SCOPED_TRACE(driver);
            run = run_on(x, "shot_origin", driver, { { "order.txt", order } });
            ASSERT_EQ(run.exit_code, 0) << run.err;
            std::string log = game_log(run, "shotorigin.log");
            ASSERT_NE(log.find(std::string("Renderer: ") + driver), std::string::npos) << log;
            E2ePng got = e2e_load_png(run.game_dir + "/shot.png");
            ASSERT_EQ(got.width, 1280u);
            ASSERT_EQ(got.height, 720u);
            EXPECT_EQ(e2e_pixel(got, 50, 670) >> 8, 0xFF0000u) << "the bottom-left corner";
            EXPECT_EQ(e2e_pixel(got, 1230, 50) >> 8, 0x00FF00u) << "the top-right corner";
            if (want.rgba.empty()) {
                want = got;
            } else {
                Difference d = compare(got, want, 8);
                EXPECT_EQ(d.pixels, 0u) << "pixels differ from the software renderer's";
            }
            if (!HasFailure()) {
                e2e_cleanup(run);
            }
        }
    }
}

// A render target holding a sprite, then a sprite and a label on the screen, on the GL
// renderer a game gets by default in a window.
TEST_F(RendererParityTest, GlSpritesAndLabelsKeepTheirTexturesAfterARenderTarget)
{
    run = run_on(x, "gl_target_sprite", "opengl");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string log = game_log(run, "gltargetsprite.log");
    ASSERT_NE(log.find("Renderer: opengl"), std::string::npos) << log;
    E2ePng shot = e2e_load_png(run.game_dir + "/shot.png");
    ASSERT_EQ(shot.width, 1280u);
    ASSERT_EQ(shot.height, 720u);
    auto rgb = [&](unsigned x, unsigned y) { return e2e_pixel(shot, x, y) >> 8; };
    // sprites/quad.png: red, green / blue, white quarters, drawn 40 x 40.
    struct Case { unsigned x, y; uint32_t colour; const char *what; } cases[] = {
        { 110, 110, 0xFF0000, "screen sprite, top-left quarter" },
        { 130, 110, 0x00FF00, "screen sprite, top-right quarter" },
        { 110, 130, 0x0000FF, "screen sprite, bottom-left quarter" },
        { 130, 130, 0xFFFFFF, "screen sprite, bottom-right quarter" },
        { 310, 110, 0xFF0000, "the render target's sprite, top-left quarter" },
        { 330, 130, 0xFFFFFF, "the render target's sprite, bottom-right quarter" },
        { 350, 110, 0x000080, "the render target's background" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rgb(c.x, c.y), c.colour) << c.what << " at (" << c.x << ", " << c.y << ")";
    }
    // The label "HELLO" in white on the dark background: its box holds both colours, where a
    // label drawn without its glyphs' texture is a white block.
    size_t white = 0, dark = 0;
    for (unsigned y = 205; y < 225; y++) {
        for (unsigned x = 100; x < 160; x++) {
            uint32_t c = rgb(x, y);
            white += c == 0xFFFFFF;
            dark += c == 0x14283C;
        }
    }
    EXPECT_GT(white, 60u) << "the label is missing";
    EXPECT_GT(dark, 300u) << "the label is a white block";
}
