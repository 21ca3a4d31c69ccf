// Fonts of hundreds of megabytes and gigabytes (a real font with one table of zeros, written as
// a hole in the file): as label fonts, those over the 128 MB a font may be are refused from
// their size and named once, those inside it are read on the loading queue while the labels
// draw in the default font, and kept within the 512 MB the fonts may take together; frames go on
// being drawn throughout, and SIGTERM ends the run. As font.ttf, one over the cap stops the
// start at once with the reason.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "unit/font_forge.h"

constexpr uint64_t MB = 1 << 20;

static std::string dejavu()
{
    return e2e_read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

// The process's peak resident memory so far, in bytes.
static uint64_t peak_memory(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// Label fonts named fonts/<name> of DejaVu Sans with a table `tag` padded to pad_bytes each.
static void add_padded_fonts(E2eOptions *o, const std::vector<std::string> &names, const std::string &tag,
                             uint64_t pad_bytes)
{
    std::string head = padded_font_head(dejavu(), tag, pad_bytes);
    std::string list;
    for (const std::string &name : names) {
        o->holes.push_back({ "fonts/" + name, head, head.size() + pad_bytes });
        list += "fonts/" + name + "\n";
    }
    o->files.push_back({ "fonts.txt", list });
}

// What the watch of the run saw before it sent SIGTERM.
struct Watched
{
    bool named = false;      // the log held what was waited for
    bool drawing = false;    // a frame asked for 30 ticks after that was drawn
    uint64_t peak_bytes = 0; // the process's peak memory then
};

// Waits (a guard of 120 s against a hang) until the log holds `log_text`, then for a screenshot
// of a frame 30 ticks later, notes the peak memory and sends SIGTERM.
static std::function<void(pid_t, const E2eRun &)> watch(Watched *seen, const std::string &log_text)
{
    return [seen, log_text](pid_t pid, const E2eRun &r) {
        seen->named = e2e_wait_for(r.install_dir + "/logs/largefonts.log", log_text, 120000);
        long tick = (e2e_ticks(r) / 10 + 3) * 10;
        seen->drawing = seen->named && e2e_wait_for(r.game_dir + "/shot" + std::to_string(tick) + ".png", "", 120000);
        seen->peak_bytes = peak_memory(pid);
        kill(pid, SIGTERM);
    };
}

using LargeFontsTest = E2eTest;

// Five label fonts of 1,000 MB and one of 2,000 MB: the render thread read them whole, holding
// the window for the whole run at 3 GB, and the quit waited 15 to 30 s for a read under way (the
// watch ended the process, status 1).
TEST_F(LargeFontsTest, FontsOverTheCapAreRefusedUnreadWhileFramesGoOnAndSigtermEndsTheRun)
{
    E2eOptions o;
    o.fixture = "large_fonts";
    o.args = { "{game}" };
    o.timeout_s = 300;
    add_padded_fonts(&o, { "a.ttf", "b.ttf", "c.ttf", "d.ttf", "e.ttf" }, "zpad", 1000 * MB);
    o.holes.push_back({ "fonts/huge.ttf", padded_font_head(dejavu(), "zpad", 2000 * MB),
                        padded_font_head(dejavu(), "zpad", 2000 * MB).size() + 2000 * MB });
    o.files.back().second += "fonts/huge.ttf\n";
    Watched seen;
    o.while_running = watch(&seen, "box fonts/huge.ttf");
    run = e2e_run(o);
    ASSERT_TRUE(seen.named);
    EXPECT_TRUE(seen.drawing) << "frames go on being drawn";
    EXPECT_LT(seen.peak_bytes, 512 * MB) << "no font was read";
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << "SIGTERM ended the run";
    std::string log = e2e_read_file(run.install_dir + "/logs/largefonts.log");
    EXPECT_EQ(log.find("did not return"), std::string::npos) << log;
    for (const char *name : { "a.ttf", "b.ttf", "c.ttf", "d.ttf", "e.ttf", "huge.ttf" }) {
        std::string path = std::string("fonts/") + name;
        EXPECT_EQ(e2e_count_of(log, "Couldn't load '" + path +
                                    "': larger than the 128 MB a font may be: labels with this font draw in the "
                                    "default font"),
                  1u)
            << log;
    }
    // calcstringbox measured each in the default font.
    size_t first = log.find("box fonts/a.ttf: [");
    ASSERT_NE(first, std::string::npos) << log;
    std::string box = log.substr(first + 17, log.find(']', first) - first - 16);
    EXPECT_EQ(e2e_count_of(log, ": " + box), 6u) << box << "\n" << log;
}

// Five label fonts of 120 MB each, their kern table of zeros (a font the engine reads whole):
// they are read on the loading queue while frames go on, four are kept, and the fifth would pass
// the 512 MB the fonts may take together: it is named once and its labels draw in the default
// font. SIGTERM, while they are read or once they are in, ends the run.
TEST_F(LargeFontsTest, FontsInsideTheCapAreReadOnTheQueueAndKeptWithinTheirBudget)
{
    for (bool at_once : { false, true }) {
        E2eOptions o;
        o.fixture = "large_fonts";
        o.args = { "{game}" };
        o.timeout_s = 300;
        add_padded_fonts(&o, { "k1.ttf", "k2.ttf", "k3.ttf", "k4.ttf", "k5.ttf" }, "kern", 120 * MB);
        Watched seen;
        o.while_running = watch(&seen, at_once ? "box fonts/k5.ttf" : "Font 'fonts/k5.ttf' is not loaded");
        run = e2e_run(o);
        ASSERT_TRUE(seen.named) << (at_once ? "quit at tick 5" : "quit once all are in");
        EXPECT_TRUE(seen.drawing);
        EXPECT_LT(seen.peak_bytes, 512 * MB + 256 * MB);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0);
        std::string log = e2e_read_file(run.install_dir + "/logs/largefonts.log");
        EXPECT_EQ(log.find("did not return"), std::string::npos) << log;
        if (!at_once) {
            EXPECT_EQ(e2e_count_of(log, "Font 'fonts/k5.ttf' is not loaded: the fonts loaded take "), 1u) << log;
            EXPECT_EQ(e2e_count_of(log, "is not loaded"), 1u) << log;
        }
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}

// font.ttf of 1,000 MB: the start read it for 20 to 30 s and kept 2 GB for the whole run. The
// default font must load, so the start stops at once and says why.
TEST_F(LargeFontsTest, AFontTtfOverTheCapStopsTheStartWithTheReason)
{
    E2eOptions o;
    o.fixture = "large_fonts";
    o.args = { "{game}" };
    o.timeout_s = 60;
    o.files = { { "fonts.txt", "" } };
    std::string head = padded_font_head(dejavu(), "zpad", 1000 * MB);
    o.holes.push_back({ "font.ttf", head, head.size() + 1000 * MB });
    run = e2e_run(o);
    EXPECT_FALSE(run.timed_out);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE((run.out + run.err).find("Couldn't create render context: Couldn't load 'font.ttf': larger than the "
                                       "128 MB a font may be"),
              std::string::npos)
        << run.out << run.err;
}
