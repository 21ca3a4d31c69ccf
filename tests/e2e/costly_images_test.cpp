// Images that take seconds to decode, inside every limit, many at once: the window goes on
// presenting frames while they decode, and a quit ends the run while they do, drawn as sprites
// (decoded on the image loader's thread) or loaded by $vyr.load_image in one tick.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "unit/image_forge.h"

using CostlyImagesTest = E2eTest;

// Whether the process has ended (gone, or a zombie its parent has yet to reap).
static bool process_ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    size_t paren = line.rfind(')');
    return paren == std::string::npos || line.compare(paren + 2, 1, "Z") == 0;
}

// Runs the fixture on copies of one image, sends SIGTERM once status.txt says `when` (and the
// log holds after_log), and answers whether they did (a guard against a hang: the faults this
// holds off took minutes). *quit_s, when asked, gets the seconds from the signal to the end.
static bool run_and_quit(E2eRun *run, const std::string &first_line, const std::string &image, int copies,
                         const char *when, const std::string &after_log = "", double *quit_s = nullptr)
{
    E2eOptions o;
    o.fixture = "costly_images";
    o.args = { "{game}" };
    o.timeout_s = 300;
    std::string inputs = first_line.empty() ? "" : first_line + "\n";
    for (int i = 0; i < copies; i++) {
        std::string path = "sprites/copy" + std::to_string(i) + ".jpg";
        o.files.push_back({ path, image });
        inputs += path + "\n";
    }
    o.files.push_back({ "inputs.txt", inputs });
    bool seen = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        seen = e2e_wait_for(r.game_dir + "/status.txt", when, 150000) &&
               (after_log.empty() || e2e_wait_for(r.install_dir + "/logs/costlyimages.log", after_log, 150000));
        auto signalled = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        // A guard of a minute, far past anything asserted.
        for (int i = 0; quit_s && i < 60000 && !process_ended(pid); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (quit_s) {
            *quit_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        }
    };
    *run = e2e_run(o);
    return seen;
}

TEST_F(CostlyImagesTest, SpritesDecodeWhileTheWindowPresentsAndAQuitEndsTheirDecoding)
{
    // Ten copies of a 631-byte JPEG of 33 colour scans (of 8192 x 8192 pixels they took 10 s
    // each, here of 4096 x 4096 a quarter of that), drawn from the first tick: the render thread
    // decoded them in line, in one frame, for over a minute, and the quit waited for it (the
    // watch ended the process after 5 s, status 1). Now the screenshot asked for at tick 2 is
    // written while the decodes go on in the background, each refused once its scans pass the
    // pixels' budget and named in the log; a quit after the first of them stops the decode
    // under way: status 0, and not all ten were decoded.
    ASSERT_TRUE(run_and_quit(&run, "", forge::jpeg_scans(4096, 4096, false, 33, 3), 10, "screenshot",
                             "Image 'sprites/copy0.jpg' can't be decoded"));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    std::string log = e2e_read_file(run.install_dir + "/logs/costlyimages.log");
    EXPECT_EQ(log.find("did not return"), std::string::npos) << log;
    EXPECT_LT(e2e_count_of(log, "can't be decoded"), 10u) << log;
}

TEST_F(CostlyImagesTest, AQuitEndsATickThatLoadsManyCostlyImages)
{
    // Twenty JPEGs of 100 one-byte progressive scans of 4096 x 4096 pixels, each refused once its
    // scans pass the pixels' budget, loaded by $vyr.load_image in one tick: the tick went on for
    // a minute after the quit (the watch ended it, status 1). The decode under way stops at the
    // quit, and so does each one after it.
    ASSERT_TRUE(run_and_quit(&run, "load", forge::jpeg_scans(4096, 4096, true, 100, 3), 20, "loading"));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    std::string log = e2e_read_file(run.install_dir + "/logs/costlyimages.log");
    EXPECT_EQ(log.find("did not return"), std::string::npos) << log;
}

TEST_F(CostlyImagesTest, AQuitWhileLargeDecodesAreQueuedEndsTheRunAtOnce)
{
    // Ten 481-byte progressive JPEGs of 8192 x 8192 pixels drawn as sprites: the image thread
    // started each queued decode after the quit, and each zeroed its 384 MB of coefficients
    // before its first check, so SIGTERM took 3.8 to 11.4 s to end the run. No queued job starts
    // once a quit is asked for, and those under way stop at their next check: well within a
    // second on a quiet machine (3 s here leaves room for a loaded one).
    std::string jpeg = forge::jpeg_scans(8192, 8192, true, 31, 3);
    ASSERT_EQ(jpeg.size(), 481u);
    double quit_s = -1;
    ASSERT_TRUE(run_and_quit(&run, "", jpeg, 10, "screenshot", "", &quit_s));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_LT(quit_s, 3.0) << "seconds from SIGTERM to the end of the process";
}
