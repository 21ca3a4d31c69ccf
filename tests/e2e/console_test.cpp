// The developer console in the real executable: the panel drawn over the game once it has
// slid down (and gone once hidden), the command that opens a file reaching the URL opener
// as one argument, whatever its path holds, and the history kept as each command runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace fs = std::filesystem;

class ConsoleTest : public E2eTest
{
};

static uint32_t rgb(const E2ePng &png, unsigned x, unsigned y)
{
    return e2e_pixel(png, x, y) >> 8;
}

TEST_F(ConsoleTest, ThePanelCoversTheGameWithItsLogAndGoesWhenHidden)
{
    E2eOptions o;
    o.fixture = "console_panel";
    o.args = { "{game}" };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    E2ePng shown = e2e_load_png(run.game_dir + "/shown.png");
    E2ePng hidden = e2e_load_png(run.game_dir + "/hidden.png");
    ASSERT_EQ(shown.width, 1280u);
    ASSERT_EQ(hidden.width, 1280u);
    constexpr uint32_t GAME = 0x0078C8; // [0, 120, 200]

    // An empty part of the panel, right of the few log lines and below the top row.
    EXPECT_EQ(rgb(shown, 1000, 300), 0x000000u);
    EXPECT_EQ(rgb(hidden, 1000, 300), GAME);

    // The newest line is the row just above the separator: white text on black.
    int row_top = 0, row_bottom = 0;
    ASSERT_EQ(sscanf(e2e_read_file(run.game_dir + "/row.txt").c_str(), "%d %d", &row_top, &row_bottom), 2);
    ASSERT_GT(row_bottom, row_top);
    int light = 0;
    for (int y = row_top; y < row_bottom; y++) {
        for (unsigned x = 10; x < 400; x++) {
            uint32_t c = rgb(shown, x, (unsigned)y);
            light += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
        }
    }
    EXPECT_GT(light, 100) << "label pixels in rows " << row_top << " to " << row_bottom;
    int game_coloured = 0;
    for (int y = row_top; y < row_bottom; y++) {
        for (unsigned x = 10; x < 400; x++) {
            game_coloured += rgb(hidden, x, (unsigned)y) == GAME;
        }
    }
    EXPECT_EQ(game_coloured, (row_bottom - row_top) * 390) << "hidden, the game shows through";
}

// A stand-in xdg-open on PATH writes how many arguments it got and each of them.
TEST_F(ConsoleTest, OpeningAFileGivesTheOpenerOneArgumentTheFileUrlAndRunsNoShell)
{
    char dir_template[] = "/tmp/tessaroven-opener-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string bin = dir_template;
    std::string opener = bin + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/args.txt\"\n"
                             "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                             "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
                             "mv \"$out.tmp\" \"$out\"\n";
    chmod(opener.c_str(), 0755);

    E2eOptions o;
    o.fixture = "console_open_file";
    o.args = { "{game}" };
    o.env = { "PATH=" + bin + ":/usr/bin:/bin" };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/command.txt").rfind("$vyr.openurl(\"file://", 0), 0u)
        << e2e_read_file(run.game_dir + "/command.txt");
    ASSERT_TRUE(e2e_wait_for(bin + "/args.txt", "", 30000)) << "the opener never ran";
    std::string expected = "1\n[file://" + run.install_dir + "/dir%20with%20blank/%24%28touch%20x%29.txt]\n";
    EXPECT_EQ(e2e_read_file(bin + "/args.txt"), expected);
    for (const fs::path &where : { fs::path(run.root), fs::path(bin) }) {
        for (const auto &entry : fs::recursive_directory_iterator(where)) {
            EXPECT_NE(entry.path().filename(), "x") << "a shell ran the path: " << entry.path();
        }
    }
    fs::remove_all(bin);
}

TEST_F(ConsoleTest, ACommandIsInTheHistoryFileAsSoonAsItRanSoAKilledGameKeepsIt)
{
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.files = { { "app/main.rb", "def tick args\n"
                                 "  return unless Kernel.tick_count == 2\n"
                                 "  $vyr.console.prompt.current_input_str = \"$vyr.ffi_file.write('ran.txt', 'yes')\"\n"
                                 "  $vyr.console.eval_the_set_command\n"
                                 "end\n" } };
    bool ran = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        ran = e2e_wait_for(r.game_dir + "/ran.txt", "yes", 20000);
        kill(pid, SIGKILL);
    };
    run = e2e_run(o);
    ASSERT_TRUE(ran);
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_EQ(e2e_read_file(run.install_dir + "/logs/console_history.txt"), "$vyr.ffi_file.write('ran.txt', 'yes')\n");
}
