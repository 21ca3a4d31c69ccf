// The runtime's step seen from outside: the exception report, quitting, the default tick.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <thread>

#include "harness.h"

using TickTest = E2eTest;

TEST_F(TickTest, AnExceptionIsExportedAndPausesTheGameWhileTheEngineRuns)
{
    E2eOptions o;
    o.fixture = "raises";
    o.args = { "{game}" };
    o.while_running = [](pid_t pid, const E2eRun &r) {
        if (e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "", 20000)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // ~30 more engine ticks
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << "the engine kept running until stopped";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/count.txt"), "2") << "the game's tick stopped after the exception";
    std::string current = e2e_read_file(run.install_dir + "/logs/exceptions/current.txt");
    EXPECT_NE(current.find("boom in the second tick"), std::string::npos) << current;
    EXPECT_NE(current.find("Game State:"), std::string::npos);
    int exports = 0;
    for (const auto &entry : std::filesystem::directory_iterator(run.install_dir + "/logs/exceptions")) {
        std::string name = entry.path().filename().string();
        if (name.rfind("game_state_", 0) == 0) {
            exports++;
            EXPECT_EQ(e2e_read_file(entry.path().string()), current);
        }
    }
    EXPECT_EQ(exports, 1);
}

TEST_F(TickTest, AnEmptyAppDirectoryRunsTheDefaultTick)
{
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    bool up = false;
    o.while_running = [&up](pid_t pid, const E2eRun &r) {
        // Start-up's last line reaches the log file when the first tick hands the log over: by
        // then SIGTERM is the engine's to answer, where one in its first milliseconds ends the
        // process unlogged. The 30 s only guard against an engine that never gets there.
        up = e2e_wait_for(r.install_dir + "/logs/hello-SDL.log", "Janitor is using", 30000);
        if (up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // more ticks, as many as the machine allows
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_TRUE(up) << "start-up never finished";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("undefined"), std::string::npos) << run.err;
}

TEST_F(TickTest, AnAnswerOfZeroToQuitRequestedStopsTheEngine)
{
    E2eOptions o;
    o.fixture = "quit_zero";
    o.args = { "{game}" };
    o.timeout_s = 30;
    run = e2e_run(o);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
}
