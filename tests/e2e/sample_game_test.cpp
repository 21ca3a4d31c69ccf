// The sample game runs headless, draws its frame and quits cleanly; so does the README's first
// game, as printed there.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"

TEST(SampleGame, DrawsOnTheDefaultBackgroundAndQuits)
{
    // The path climbs from the fixtures directory to the repository's own mygame, so the test
    // checks the real sample rather than a copy; an empty read means the file is missing, and the
    // assertion stops before any run.
    std::string main_rb = e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) + "/../../mygame/app/main.rb");
    ASSERT_FALSE(main_rb.empty());
    E2eOptions o;
    o.fixture = "../../mygame";
    // "{game}" is the placeholder the harness replaces with the prepared game directory.
    o.args = { "{game}" };
    // The game itself never quits: a few lines appended to its main file take a screenshot and stop it.
    o.files = { { "app/main.rb", main_rb + R"RUBY(
alias __sample_tick tick
def tick args
  __sample_tick args
  args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 } if Kernel.tick_count == 30
  $vyr.request_quit if Kernel.tick_count == 35
end
)RUBY" } };
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    E2ePng shot = e2e_load_png(run.game_dir + "/shot.png");
    ASSERT_EQ(shot.width, 1280u);
    ASSERT_EQ(shot.height, 720u);
    // The point (20, 20) lies inside the score bar drawn along the top.
    EXPECT_EQ(e2e_pixel(shot, 20, 20), 0x282C46FFu) << "the score bar";
    unsigned background = 0, total = 0;
    // The grid covers 58 rows (y 100 to 670) by 126 columns (x 10 to 1260), 7308 samples in all.
    for (unsigned y = 100; y < 680; y += 10) {
        for (unsigned x = 10; x < 1270; x += 10) {
            total++;
            background += e2e_pixel(shot, x, y) == 0xE6E6E6FFu;
        }
    }
    // More than 7308 * 9 / 10 = 6577 samples must match, which leaves room for whatever the game
    // draws on the field.
    EXPECT_GT(background, total * 9 / 10) << "the play field shows the default (230, 230, 230) background";
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
    // On failure cleanup is skipped, so the run's files stay for inspection.
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}

TEST(SampleGame, TheReadmesFirstGameRunsAsPrinted)
{
    std::string readme = e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) + "/../../README.md");
    size_t section = readme.find("## Your first game");
    ASSERT_NE(section, std::string::npos);
    size_t begin = readme.find("```ruby\n", section);
    ASSERT_NE(begin, std::string::npos);
    // Skips the 8 characters of "```ruby\n", so the block starts at its first line of code.
    begin += 8;
    size_t end = readme.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    std::string game = readme.substr(begin, end - begin);
    std::string mygame = std::string(TESSAROVEN_E2E_FIXTURES) + "/../../mygame/";
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    // The README game runs in an empty app; the sprite and sound files are copied over from
    // mygame.
    o.files = { { "sprites/ship.png", e2e_read_file(mygame + "sprites/ship.png") },
                { "sounds/pickup.wav", e2e_read_file(mygame + "sounds/pickup.wav") },
                { "app/main.rb", game + R"RUBY(
alias __first_tick tick
def tick args
  __first_tick args
  args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 } if Kernel.tick_count == 30
  $vyr.request_quit if Kernel.tick_count == 35
end
)RUBY" } };
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(e2e_file_exists(run.install_dir + "/logs/exceptions/current.txt"));
    E2ePng shot = e2e_load_png(run.game_dir + "/shot.png");
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(e2e_pixel(shot, 1000, 300), 0x1E1E3CFFu) << "its background";
    // Only the top byte of the packed pixel is compared, so the check allows small differences in
    // shading.
    EXPECT_GT(e2e_pixel(shot, 640, 596) >> 24, 0xE0u) << "the ship's light body";
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}
