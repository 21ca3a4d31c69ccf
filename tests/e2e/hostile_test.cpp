// A game that misbehaves can't keep the engine from quitting or delete the engine: a tick that
// never returns still ends on SIGTERM, and FFI::File#delete stays inside the write directory.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

namespace
{

using HostileTest = E2eTest;

// The log's lines, without the CRLF endings.
std::vector<std::string> log_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Waits until no SIGTERM is pending for the process: two sent while the first still waits for
// a thread to run its handler (a loaded machine) arrive as one, as POSIX merges them.
void wait_until_delivered(pid_t pid)
{
    for (int i = 0; i < 500; i++) {
        std::string status = e2e_read_file("/proc/" + std::to_string(pid) + "/status");
        size_t at = status.find("ShdPnd:");
        if (at == std::string::npos) {
            return;
        }
        unsigned long long pending = std::strtoull(status.c_str() + at + 7, nullptr, 16);
        if ((pending & (1ull << (SIGTERM - 1))) == 0) {
            return;
        }
        usleep(10 * 1000);
    }
}

enum StuckHow
{
    SPINS,      // the tick loops for ever
    IN_AN_OPEN, // the tick waits for ever opening a named pipe, inside PhysicsFS's lock
    SLOW,       // the tick ends after 2.5 s instead of never
};

struct StuckCase
{
    const char *name;
    StuckHow how;
    int signals;         // SIGTERMs sent, 100 ms apart
    int exit_code;
    const char *last_but_one; // "" when the quit is clean
};

TEST_F(HostileTest, AStuckTickStillQuits)
{
    const StuckCase cases[] = {
        // The exit status and the log line say which way the engine quit (the grace itself is
        // counted in unit/base/quit_watch_test.cpp); the run's timeout only ends one that never does.
        { "never returns", SPINS, 1, 1, "Quitting: the game's tick did not return within 5 seconds." },
        { "second signal", SPINS, 2, 1, "Quitting: a second SIGTERM arrived before the game's tick returned." },
        // The log is written out while the stuck thread keeps PhysicsFS's lock.
        { "stuck in a file open", IN_AN_OPEN, 1, 1, "Quitting: the game's tick did not return within 5 seconds." },
        { "long but finite", SLOW, 1, 0, "" },
    };
    std::string stuck_open = e2e_read_file(TESSAROVEN_STUCK_OPEN_EXT);
    ASSERT_FALSE(stuck_open.empty());
    for (const StuckCase &c : cases) {
        SCOPED_TRACE(c.name);
        E2eOptions o;
        o.fixture = "stuck_tick";
        o.args = { "{game}" };
        o.timeout_s = 30;
        if (c.how == SLOW) {
            o.files = { { "slow.txt", "yes" } };
        } else if (c.how == IN_AN_OPEN) {
            o.files = { { "native/stuck_open.so", stuck_open } };
            o.fifos = { "never_written" };
        }
        bool signalled = false;
        int signals = c.signals;
        o.while_running = [&signalled, signals](pid_t pid, const E2eRun &r) {
            if (!e2e_wait_for(r.game_dir + "/running.txt", "yes", 20000)) {
                return;
            }
            usleep(200 * 1000); // well inside the tick
            signalled = true;
            for (int i = 0; i < signals; i++) {
                kill(pid, SIGTERM);
                wait_until_delivered(pid);
                usleep(100 * 1000);
            }
        };
        run = e2e_run(o);
        ASSERT_TRUE(signalled) << "the tick never ran";
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, c.exit_code);
        std::vector<std::string> lines = log_lines(e2e_read_file(run.install_dir + "/logs/stuck_tick.log"));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines.back().find("Logging shutting down"), std::string::npos) << lines.back();
        if (*c.last_but_one) {
            EXPECT_NE(lines[lines.size() - 2].find(c.last_but_one), std::string::npos) << lines[lines.size() - 2];
        }
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

TEST_F(HostileTest, DeleteStaysInsideTheWriteDirectory)
{
    E2eOptions o;
    o.fixture = "delete_confine";
    o.args = { "{game}" };
    o.game_dir_name = "x"; // what "../x" would reach from the write directory
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/answers.txt"),
              "tessaroven false\n"
              "../x false\n"
              "/tmp/tessaroven-e2e-delete false\n"
              "logs/../../x false\n"
              "tessaroven/a false\n"
              "scratch.txt nil");
    EXPECT_TRUE(e2e_file_exists(run.install_dir + "/tessaroven"));
    EXPECT_TRUE(e2e_file_exists(run.root + "/x/app/main.rb"));
    EXPECT_FALSE(e2e_file_exists(run.install_dir + "/scratch.txt"));
}

} // namespace
