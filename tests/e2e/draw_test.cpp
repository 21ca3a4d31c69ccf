// What games draw, seen in the real executable's screenshots: solids (alpha test, default
// colour), borders, sprites from PNG files (flipped, pathless), draw_override objects, static
// collections, render targets, labels, the background colour and the centred origin.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

class DrawTest : public E2eTest
{
protected:
    E2ePng shot;

    // Runs a fixture game that takes shot.png and quits; checks it ran cleanly. Under hd the
    // shot has the output's own size, so the caller checks it (logical_size false).
    void run_game(const char *fixture, const char *log_name, bool logical_size = true,
                  std::vector<std::string> env = {})
    {
        E2eOptions o;
        o.fixture = fixture;
        o.args = { "{game}" };
        o.env = env;
        run = e2e_run(o);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string log = e2e_read_file(run.install_dir + "/logs/" + log_name);
        EXPECT_EQ(log.find("EXCEPTION"), std::string::npos) << log;
        EXPECT_EQ(log.find("* ERROR"), std::string::npos) << log;
        EXPECT_EQ(log.find("boundaries"), std::string::npos) << log;
        shot = e2e_load_png(run.game_dir + "/shot.png");
        if (logical_size) {
            ASSERT_EQ(shot.width, 1280u);
            ASSERT_EQ(shot.height, 720u);
        }
    }

    // Pixel at (x, y) from the top-left, as 0xRRGGBB.
    uint32_t rgb(unsigned x, unsigned y) { return e2e_pixel(shot, x, y) >> 8; }
};

constexpr uint32_t BACKGROUND = 0x14283C; // [20, 40, 60]

TEST_F(DrawTest, EveryKindOfOutputLandsOnItsPixelsAndLabelsInTheirBox)
{
    run_game("draw_outputs", "drawoutputs.log");
    struct Case { unsigned x, y; uint32_t colour; const char *what; } cases[] = {
        { 100, 100, 0xFF0000, "red solid, first row and column" },
        { 149, 119, 0xFF0000, "red solid, last row and column" },
        { 100, 99, BACKGROUND, "above the red solid" },
        { 100, 120, BACKGROUND, "below the red solid" },
        { 150, 110, BACKGROUND, "right of the red solid" },
        { 1000, 600, BACKGROUND, "the background colour" },
        { 210, 110, BACKGROUND, "alpha 0.5 draws nothing" },
        { 260, 110, BACKGROUND, "alpha 0 draws nothing" },
        { 310, 110, 0x000000, "an uncoloured solid is black" },
        { 360, 110, 0x0000FF, "an Array solid" },
        { 400, 130, 0xFFFF00, "border, left edge" },
        { 459, 130, 0xFFFF00, "border, right edge" },
        { 430, 100, 0xFFFF00, "border, top edge" },
        { 430, 159, 0xFFFF00, "border, bottom edge" },
        { 430, 130, BACKGROUND, "a border is not filled" },
        { 105, 285, 0xFF0000, "4x4 PNG, top-left quarter" },
        { 135, 285, 0x00FF00, "4x4 PNG, top-right quarter" },
        { 105, 315, 0x0000FF, "4x4 PNG, bottom-left quarter" },
        { 135, 315, 0xFFFFFF, "4x4 PNG, bottom-right quarter" },
        { 205, 310, 0x0000FF, "flipped 2x1 PNG: its right pixel on the left" },
        { 235, 310, 0xFF0000, "flipped 2x1 PNG: its left pixel on the right" },
        { 310, 310, 0x00FF00, "a pathless sprite takes its colour" },
        { 410, 310, 0x00FFFF, "draw_override" },
        { 510, 310, 0xFF00FF, "a static sprite pushed in the first tick only" },
        { 620, 300, 0xFF8000, "a render target drawn as a sprite" },
        { 702, 285, 0x00FF00, "tile_x 2, no tile_w: the right half's top" },
        { 717, 285, 0x00FF00, "tile_x 2, no tile_w: unstretched over the sprite's width" },
        { 717, 315, 0xFFFFFF, "tile_x 2, no tile_w: the right half's bottom" },
        { 802, 285, 0x00FF00, "source_x 2, no source_w: the right half's top" },
        { 817, 315, 0xFFFFFF, "source_x 2, no source_w: unstretched over the sprite's width" },
        { 905, 302, 0xFF0000, "source_y 2, no source_h: the top half, over the sprite's height" },
        { 935, 317, 0x00FF00, "source_y 2, no source_h: the top half's right" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rgb(c.x, c.y), c.colour) << c.what << " at (" << c.x << ", " << c.y << ")";
    }

    // The label draws inside the box its text size gives, hanging from its top-left corner.
    int w = 0, h = 0;
    ASSERT_EQ(sscanf(e2e_read_file(run.game_dir + "/label_box.txt").c_str(), "%d %d", &w, &h), 2);
    ASSERT_GT(w, 50);
    ASSERT_GT(h, 20);
    // x 100, y 250 with the top alignment: the box spans rows 470 to 470 + h.
    unsigned top = 720 - 250, left = 100;
    int inside = 0, outside = 0;
    for (unsigned y = top - 30; y < top + (unsigned)h + 30; y++) {
        for (unsigned x = left - 30; x < left + (unsigned)w + 30; x++) {
            bool bright = (rgb(x, y) & 0xFF) > 0x80;
            bool in_box = x >= left && x < left + (unsigned)w && y >= top && y < top + (unsigned)h;
            (in_box ? inside : outside) += bright ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 200) << "the text's pixels";
    EXPECT_EQ(outside, 0) << "nothing of the label outside its box";
}

TEST_F(DrawTest, TheCentredOriginPutsZeroInTheMiddleAndTheGridAnswersItsBounds)
{
    run_game("draw_centre", "drawcentre.log");
    struct Case { unsigned x, y; uint32_t colour; } cases[] = {
        { 640, 360, 0xFF0000 }, { 635, 355, 0xFF0000 }, { 644, 364, 0xFF0000 }, { 634, 360, 0xE6E6E6 },
        { 645, 360, 0xE6E6E6 }, { 640, 354, 0xE6E6E6 }, { 640, 365, 0xE6E6E6 }, { 100, 100, 0xE6E6E6 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rgb(c.x, c.y), c.colour) << "(" << c.x << ", " << c.y << ")";
    }
    EXPECT_EQ(e2e_pixel(shot, 1200, 650) & 0xFF, 0xFFu) << "the sample background is opaque";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/grid.txt"), "[:center, -640.0, 640.0, 360.0, -360.0, [-640.0, -360.0, 1280, 720]]");
}

// A shot asked in one tick and a change of origin in the next, either way round: the shot is
// the whole canvas as the grid gave it when asked, drawn in the tick it was asked in. The
// shot of tick 0 was once taken again in tick 1 with the new origin: a quarter of the screen.
TEST_F(DrawTest, AShotIsTheRectangleAskedForWhateverOriginTheNextTickSets)
{
    struct Order { const char *order; unsigned marker_x, other_x; } orders[] = {
        { "shot first", 225, 325 },   // the shot at tick 0, origin_center! at tick 1
        { "origin first", 325, 225 }, // origin_center! at tick 0, the shot at tick 1
    };
    for (const Order &o : orders) {
        SCOPED_TRACE(o.order);
        E2eOptions options;
        options.fixture = "shot_origin";
        options.args = { "{game}" };
        options.files = { { "order.txt", o.order } };
        run = e2e_run(options);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string log = e2e_read_file(run.install_dir + "/logs/shotorigin.log");
        EXPECT_EQ(log.find("* ERROR"), std::string::npos) << log;
        shot = e2e_load_png(run.game_dir + "/shot.png");
        ASSERT_EQ(shot.width, 1280u);
        ASSERT_EQ(shot.height, 720u);
        struct Case { unsigned x, y; uint32_t colour; const char *what; } cases[] = {
            { 50, 670, 0xFF0000, "the bottom-left corner" },
            { 1230, 50, 0x00FF00, "the top-right corner" },
            { 640, 360, BACKGROUND, "the middle" },
            { o.marker_x, 395, 0x0000FF, "the marker of the tick that asked" },
            { o.other_x, 395, BACKGROUND, "where the other tick's marker would be" },
        };
        for (const Case &c : cases) {
            EXPECT_EQ(rgb(c.x, c.y), c.colour) << c.what << " at (" << c.x << ", " << c.y << ")";
        }
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

TEST_F(DrawTest, WithHdASpriteBesideItsVariantAndADataFileIsDrawnFromItsOwnPicture)
{
    run_game("atlas_companion", "atlascompanion.log", false);
    EXPECT_EQ(e2e_read_file(run.game_dir + "/atlas.txt"), "[\"sprites/hero.png\"]");
    ASSERT_GT(shot.width, 0u);
    ASSERT_EQ(shot.width * 9, shot.height * 16);
    // The 200x200 sprite at x 100, y 100 covers logical columns 100-299 and rows 420-619;
    // points are given in logical units and scaled to the shot.
    double scale = shot.width / 1280.0;
    struct Case { double x, y; uint32_t colour; } cases[] = {
        { 102, 422, 0xFF0000 }, { 297, 617, 0xFF0000 }, { 150, 470, 0xFF0000 }, { 250, 570, 0xFF0000 },
        { 200, 520, 0xFF0000 }, { 140, 560, 0xFF0000 }, { 96, 520, 0x000000 }, { 304, 520, 0x000000 },
        // sprites/two@2x.png (blue) draws its own file, not two.png (green) beside it.
        { 402, 422, 0x0000FF }, { 500, 520, 0x0000FF }, { 597, 617, 0x0000FF },
        { 702, 422, 0x00FF00 }, { 800, 520, 0x00FF00 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rgb((unsigned)(c.x * scale), (unsigned)(c.y * scale)), c.colour) << "(" << c.x << ", " << c.y << ")";
    }
}

TEST_F(DrawTest, WithHdFoldersNestedPastAnyPathAreSkippedNamedAndTheRestGroups)
{
    // 1,500 folders nested in one another under sprites/: the walk for hd variants recursed once
    // a folder and raised "stack level too deep" at start-up, on standard output alone, and no
    // sprite got its variants. The walk stops where a sprite's path can't reach, names what it
    // skipped in the log, and hero.png still groups with its variant.
    E2eOptions o;
    o.fixture = "atlas_companion";
    o.args = { "{game}" };
    o.before_start = [](const E2eRun &r) {
        // Folder by folder from the last one: the whole path is longer than the C++ library's
        // own calls take.
        int fd = open((r.game_dir + "/sprites").c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < 1500 && fd >= 0; i++) {
            mkdirat(fd, "a", 0755);
            int inner = openat(fd, "a", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = inner;
        }
        ASSERT_GE(fd, 0);
        close(openat(fd, "x.png", O_WRONLY | O_CREAT, 0644));
        close(fd);
    };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/atlas.txt"), "[\"sprites/hero.png\"]") << "the game ticked and grouped";
    EXPECT_EQ(run.out.find("stack level"), std::string::npos) << run.out;
    std::string log = e2e_read_file(run.install_dir + "/logs/atlascompanion.log");
    EXPECT_EQ(log.find("stack level"), std::string::npos) << log;
    EXPECT_NE(log.find("the walk skipped sprites/a/a/a/a"), std::string::npos) << log;
}

TEST_F(DrawTest, TopLevelCallsFromADrawOverrideTakeEffectAndTheFrameGoesOn)
{
    // No program on the PATH can open the URL the game asks for.
    run_game("draw_override_toplevel", "drawoverridetoplevel.log", true, { "PATH=/nonexistent" });
    struct Case { unsigned x, y; uint32_t colour; const char *what; } cases[] = {
        { 105, 110, 0xFF8000, "the render target's background, before the calls" },
        { 130, 110, 0x00FF00, "the render target's solid, after the calls" },
        { 205, 710, 0x00FF00, "the screen's solid, after the calls" },
        { 305, 110, 0xFF0000, "the uploaded pixel array's left pixel" },
        { 335, 110, 0x0000FF, "the uploaded pixel array's right pixel" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rgb(c.x, c.y), c.colour) << c.what << " at (" << c.x << ", " << c.y << ")";
    }
    size_t label = 0;
    for (unsigned y = 220; y < 245; y++) {
        for (unsigned x = 100; x < 180; x++) {
            label += rgb(x, y) == 0xFFFFFF;
        }
    }
    EXPECT_GT(label, 40u) << "the label after the draw_override is missing";
}
