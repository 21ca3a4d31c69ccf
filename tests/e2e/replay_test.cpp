// Recording real input and replaying it: a session is recorded in a window on a private X
// server with keys, mouse moves, clicks and wheel turns from xdotool, then replayed headless
// with --replay; the game notes what it saw in both runs and the notes must be the same.
// Also the replay files a game refuses to read. Skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "x_display.h"

static std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// "recorded_at 2026-12-14 13:37:39 +0000": digits wherever the pattern has a 9.
static bool recorded_at_line(const std::string &line)
{
    const std::string pattern = "recorded_at 9999-99-99 99:99:99 +9999";
    if (line.size() != pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < line.size(); i++) {
        bool ok = pattern[i] == '9' ? isdigit((unsigned char)line[i]) != 0 : line[i] == pattern[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

struct Entry
{
    std::string name;
    long value_1, value_2, count, order, step;
};

// "[:key_down_raw, 97, 0, 2, 1, 15]"; false when the line has another form.
static bool parse_entry(const std::string &line, Entry *e)
{
    char name[64];
    int used = 0;
    if (sscanf(line.c_str(), "[:%63[a-z_], %ld, %ld, %ld, %ld, %ld]%n", name, &e->value_1, &e->value_2, &e->count,
               &e->order, &e->step, &used) != 6 || used != (int)line.size()) {
        return false;
    }
    e->name = name;
    return true;
}

// The step at which the game noted a line beginning with what, or -1.
static long noted_step(const std::string &notes, const std::string &what)
{
    for (const std::string &line : lines_of(notes)) {
        size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, what.size(), what) == 0) {
            return std::stol(line.substr(0, space));
        }
    }
    return -1;
}

class ReplayE2e : public ::testing::Test
{
protected:
    std::vector<E2eRun> runs;
    void SetUp() override
    {
        if (!x_display_tools_installed()) {
            GTEST_SKIP() << "Xvfb and xdotool are needed for real window input";
        }
    }
    void TearDown() override
    {
        for (const E2eRun &run : runs) {
            if (!HasFailure()) {
                e2e_cleanup(run);
            } else {
                fprintf(stderr, "kept %s\nstderr:\n%s\n", run.root.c_str(), run.err.c_str());
            }
        }
    }

    // Records a session in a window: keys, a move, a click, two wheel turns, and q to stop.
    E2eRun record(const std::vector<std::string> &extra_args, std::string *driven)
    {
        XDisplay x;
        if (!x.start()) {
            ADD_FAILURE() << "Xvfb did not start";
            return E2eRun();
        }
        E2eOptions o;
        o.fixture = "replay";
        o.args = { "{game}" };
        o.args.insert(o.args.end(), extra_args.begin(), extra_args.end());
        o.env = x_display_env(x);
        o.timeout_s = 120;
        o.while_running = [&](pid_t, const E2eRun &r) {
            auto xdo = [&](const std::string &args) { *driven += x_display_xdotool(x.display, args); };
            std::string window = x_display_find_window(x.display, "Replay Test");
            xdo("windowfocus --sync " + window);
            if (!e2e_wait_for(r.game_dir + "/ready.txt", "yes", 60000)) {
                *driven += "the game never got ready";
                return;
            }
            // Nothing moves before the recording runs: an input in the step that starts a late
            // recording would be recorded without the game noting it.
            xdo("mousemove --sync --window " + window + " 300 200");
            // Keys are held for a while: pressed and released in one step, a key is only in key_up.
            xdo("keydown a sleep 0.2 keyup a");
            xdo("mousemove --sync --window " + window + " 420 330");
            xdo("click 1");
            xdo("sleep 0.1 click 4 sleep 0.1 click 5 click 5");
            xdo("keydown b sleep 0.2 keyup b");
            xdo("sleep 0.2 keydown q sleep 0.2 keyup q");
            e2e_wait_for(r.game_dir + "/seen.txt", "", 20000);
        };
        E2eRun run = e2e_run(o);
        runs.push_back(run);
        return run;
    }

    E2eRun replay(const std::string &rec)
    {
        E2eOptions o;
        o.fixture = "replay";
        o.args = { "{game}", "--replay", "rec.txt" };
        o.files = { { "rec.txt", rec } };
        o.timeout_s = 120;
        E2eRun run = e2e_run(o);
        runs.push_back(run);
        return run;
    }

    // The recorded file's head and entries, then a headless replay noting the same.
    void record_and_replay(const std::vector<std::string> &extra_args)
    {
        std::string driven;
        E2eRun rec_run = record(extra_args, &driven);
        std::string rec = e2e_read_file(rec_run.game_dir + "/rec.txt");
        std::string seen = e2e_read_file(rec_run.game_dir + "/seen.txt");
        ASSERT_EQ(rec_run.exit_code, 0) << rec_run.err << driven;
        ASSERT_FALSE(rec.empty()) << driven;
        EXPECT_EQ(rec, e2e_read_file(rec_run.game_dir + "/last_replay.txt"));

        long q_step = noted_step(seen, "down [:q");
        ASSERT_GE(q_step, 0) << seen;
        std::vector<std::string> lines = lines_of(rec);
        ASSERT_GE(lines.size(), 4u) << rec;
        EXPECT_EQ(lines[0], "replay_version 2.0");
        EXPECT_EQ(lines[1], "stopped_at " + std::to_string(q_step + 1)) << seen;
        EXPECT_EQ(lines[2], "seed 42");
        EXPECT_TRUE(recorded_at_line(lines[3])) << lines[3];
        long order = 0, step = 0;
        bool q_down = false, a_down = false, click = false, wheel_up = false, wheel_down = false;
        for (size_t i = 4; i < lines.size(); i++) {
            Entry e;
            ASSERT_TRUE(parse_entry(lines[i], &e)) << lines[i];
            EXPECT_EQ(e.order, ++order) << lines[i];
            EXPECT_GE(e.step, step) << lines[i];
            step = e.step;
            q_down |= e.name == "key_down_raw" && e.value_1 == 'q' && e.count == 2 && e.step == q_step;
            a_down |= e.name == "key_down_raw" && e.value_1 == 'a';
            click |= e.name == "mouse_button_pressed" && e.value_1 == 1 && e.value_2 == 0 && e.count == 1;
            wheel_up |= e.name == "mouse_wheel" && e.value_2 == 1;
            wheel_down |= e.name == "mouse_wheel" && e.value_2 == -1;
        }
        EXPECT_TRUE(q_down && a_down && click && wheel_up && wheel_down) << rec;
        EXPECT_NE(seen.find(" move 420.0,390.0\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find(" wheel 0,1\n"), std::string::npos) << seen;

        E2eRun replay_run = replay(rec);
        EXPECT_EQ(replay_run.exit_code, 0) << replay_run.err;
        EXPECT_EQ(e2e_read_file(replay_run.game_dir + "/seen.txt"), seen);
        std::string log = e2e_read_file(replay_run.install_dir + "/logs/log.txt");
        EXPECT_NE(log.find("* INFO: Replay ends in " + std::to_string((q_step + 1) / 60) + " second(s).\n"),
                  std::string::npos) << log;
        EXPECT_NE(log.find("* INFO: Replay completed [rec.txt]. To rerun, bring up the Console and press enter.\n"),
                  std::string::npos) << log;
    }
};

TEST_F(ReplayE2e, ARecordingOfRealInputReplaysToTheSameGame)
{
    record_and_replay({ "--record", "--seed", "42" });
}

TEST_F(ReplayE2e, ARecordingStartedLateReplaysDespiteTheReloadItCaused)
{
    record_and_replay({ "--late" });
    if (!runs.empty()) {
        // The reset after global tick 1,000 loaded app/main.rb a second time.
        std::string log = e2e_read_file(runs[0].install_dir + "/logs/replay.log");
        size_t first = log.find("=app/main.rb= reloaded.");
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_NE(log.find("=app/main.rb= reloaded.", first + 1), std::string::npos) << log;
    }
}
