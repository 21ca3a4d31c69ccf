// What the recorder refuses in the real executable: wrong calls log their error and put the
// next command into the console prompt (saved to logs/console_history.txt), and replay files
// it can't read or parse leave the running game as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

static const char *OK_REPLAY = "replay_version 2.0\nstopped_at 6000\nseed 1\nrecorded_at 2026-01-01 00:00:00 +0000\n";
static const char *HEAD = "replay_version 2.0\nstopped_at 600\nseed 1\nrecorded_at 2026-01-01 00:00:00 +0000\n"
                          "[:key_down_raw, 97, 0, 2, 1, 3]\n";

struct CallCase
{
    std::string code;       // the calls, made in one tick of a running game
    std::string bad_replay; // bad.txt, when the case reads it
    std::string log_text;   // appears in logs/log.txt
    const char *suggestion; // the newest line of the prompt history, or nullptr: none set
    bool unaffected;        // the game goes on without a reset, replay or recording
};

// The history file lists commands oldest first: the last line is the newest.
static std::string last_line(std::string text)
{
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

TEST(ReplayCallsE2e, RefusedCallsLogWhyAndSuggestTheNextCommand)
{
    std::vector<CallCase> cases = {
        { "$recording.start", "",
          "* ERROR:\nTo start recording, you must provide an integer value to\nseed random number generation.\n",
          "$recording.start SEED_NUMBER", true },
        { "$recording.start 5; $recording.start 5", "",
          "* ERROR:\nYou are already recording, first cancel (or stop) the current recording.\n", "$recording.cancel",
          false },
        { "$replay.start 'ok.txt'; $recording.start 5", "",
          "* ERROR:\nYou are currently replaying a recording, first stop the replay.\n", nullptr, false },
        { "$recording.start 5; $recording.stop", "",
          "* ERROR:\nTo please specify a file name when calling:\n$recording.stop FILE_NAME\n\n"
          "If you do NOT want to save the recording, call:\n$recording.cancel\n",
          "$recording.stop 'replay.txt'", false },
        { "$recording.stop 'x.txt'", "",
          "* INFO: You are not currently recording. Use start_recording(seed_number) to start recording.\n",
          "$recording.start", true },
        { "$recording.start 5; $replay.start 'ok.txt'", "",
          "* ERROR:\nYou are currently recording, first cancel (or stop) the current recording.\n", "$recording.cancel",
          false },
        { "$recording.cancel", "", "* ERROR:\nNo recording is currently running, so there is nothing to cancel.\n",
          nullptr, true },
        { "$replay.stop", "",
          "* ERROR:\nNo replay is currently running. Call $replay.start FILE_NAME to start a replay.\n",
          "$replay.start 'replay.txt'", true },
        { "$replay.start 'gone.txt'", "", "* ERROR:\nThe replay file gone.txt could not be read.\n", nullptr, true },
    };
    // Hand-written files: what a shared file may not do, and what can't be parsed.
    for (const char *line : { "[:request_quit, 0, 0, 0, 2, 4]", "[:mouse_move, 12, twelve, 2, 2, 4]", "foo bar" }) {
        cases.push_back({ "$replay.start 'bad.txt'", std::string(HEAD) + line + "\n",
                          "RAISED: Replay data seems corrupt. I don't know how to parse " + std::string(line) + ".\n",
                          nullptr, true });
    }
    cases.push_back({ "$replay.start 'bad.txt'", "replay_version 1.0\nstopped_at 600\nseed 1\n",
                      "RAISED: The replay file bad.txt is not compatible with this version of Tessaroven. "
                      "Please recreate the replay (sorry).\n",
                      nullptr, true });

    for (const CallCase &c : cases) {
        E2eOptions o;
        o.fixture = "replay_calls";
        o.args = { "{game}", "--eval", "calls.rb" };
        o.files = { { "calls.rb", "$row = -> { " + c.code + " }\n" }, { "ok.txt", OK_REPLAY } };
        if (!c.bad_replay.empty()) {
            o.files.push_back({ "bad.txt", c.bad_replay });
        }
        E2eRun run = e2e_run(o);
        std::string log = e2e_read_file(run.install_dir + "/logs/log.txt");
        std::string history = e2e_read_file(run.install_dir + "/logs/console_history.txt");
        std::string after = e2e_read_file(run.game_dir + "/after.txt");
        EXPECT_EQ(run.exit_code, 0) << c.code << "\n" << run.err;
        EXPECT_NE(log.find(c.log_text), std::string::npos) << c.code << ": no\n" << c.log_text << "\nin\n" << log;
        EXPECT_EQ(last_line(history), c.suggestion ? c.suggestion : "") << c.code;
        if (c.unaffected) {
            EXPECT_EQ(after, "ticks=60 replaying=false recording=false\n") << c.code;
        } else {
            EXPECT_NE(after.find("ticks="), std::string::npos) << c.code;
        }
        if (!HasFailure()) {
            e2e_cleanup(run);
        } else {
            fprintf(stderr, "kept %s\n", run.root.c_str());
        }
    }
}
