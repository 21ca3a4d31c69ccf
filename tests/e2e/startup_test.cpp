// Start-up, the threads and shutdown, seen from outside: exit status, stderr, log files.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "harness.h"

using StartupTest = E2eTest;

static std::string failure_text(const std::string &reason)
{
    return "\n\nStartup failure!:\n" + reason + "\n\n";
}

TEST_F(StartupTest, FatalOptionsReportTheirTextAndExitOne)
{
    struct Case { std::vector<std::string> args; std::string reason; } cases[] = {
        { { "--eval", "x.rb" }, "The game directory must be provided as the first argument to ./tessaroven if you want to use --eval." },
        { { "--test", "x.rb" }, "The game directory must be provided as the first argument to ./tessaroven if you want to use --test." },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.args = c.args;
        run = e2e_run(o);
        EXPECT_EQ(run.exit_code, 1) << c.args[0];
        EXPECT_NE(run.err.find(failure_text(c.reason)), std::string::npos) << run.err;
        e2e_cleanup(run);
    }
}

TEST_F(StartupTest, AGameDirectoryThatCannotBeMountedIsFatalAndLongReasonsAreCut)
{
    E2eOptions o;
    o.args = { "/nonexistent/" + std::string(300, 'd') };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 1);
    std::string prefix = "\n\nStartup failure!:\nCouldn't mount '/nonexistent/ddd";
    ASSERT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    std::string reason = run.err.substr(std::string("\n\nStartup failure!:\n").size());
    reason = reason.substr(0, reason.find('\n'));
    EXPECT_EQ(reason.size(), 255u);
}

TEST_F(StartupTest, TicksAtAboutSixtyASecondAndQuitsOnRequest)
{
    E2eOptions o;
    o.fixture = "ticking";
    o.args = { "{game}" };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    std::string ticks = e2e_read_file(run.game_dir + "/ticks.txt");
    ASSERT_FALSE(ticks.empty()) << run.err;
    int count = std::stoi(ticks);
    EXPECT_GT(count, 60) << "two seconds at 60 ticks a second, loosely";
    EXPECT_LT(count, 180);
    std::string log = e2e_read_file(run.install_dir + "/logs/ticking.log");
    EXPECT_NE(log.find("* INFO: Quit requested ("), std::string::npos) << log;
}

TEST_F(StartupTest, SigtermShutsDownInOrderWithExitZero)
{
    E2eOptions o;
    o.fixture = "forever";
    o.args = { "{game}", "--set", "game_metadata.gameid", "hijacked" };
    o.while_running = [](pid_t pid, const E2eRun &r) {
        if (e2e_wait_for(r.game_dir + "/running.txt", "yes", 20000)) {
            kill(pid, SIGTERM);
        }
    };
    run = e2e_run(o);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    std::string log = e2e_read_file(run.install_dir + "/logs/forever.log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find("Refusing to set locked cvar 'game_metadata.gameid' to 'hijacked'"), std::string::npos);
    std::string last = log.substr(log.rfind("\r\n", log.size() - 3) + 2);
    EXPECT_NE(last.find("Logging shutting down"), std::string::npos) << last;
}

TEST_F(StartupTest, WithoutArgumentsTheInstallationsMygameRuns)
{
    E2eOptions o;
    o.fixture = "ticking";
    o.args = {};
    o.copy_fixture_into_install = false;
    // The fixture goes to install/mygame: no app/ in the installation directory itself.
    o.fixture_subdir = "mygame";
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(e2e_file_exists(run.install_dir + "/mygame/ticks.txt"));
    std::string log = e2e_read_file(run.install_dir + "/logs/ticking.log");
    size_t at = log.find("Game Dir: ");
    ASSERT_NE(at, std::string::npos) << log;
    std::string line = log.substr(at, log.find('\r', at) - at);
    EXPECT_EQ(line.find("//"), std::string::npos) << line;
    EXPECT_EQ(line.size() >= 7 ? line.substr(line.size() - 7) : line, "/mygame") << line;
}

TEST_F(StartupTest, ProductionMarkerMovesLogsToTheSanitisedUserDirectory)
{
    E2eOptions o;
    o.fixture = "forever";
    o.args = { "{game}" };
    o.files = { { "metadata/TESSAROVEN_PRODUCTION_BUILD", "" } };
    o.while_running = [](pid_t pid, const E2eRun &r) {
        std::string dir = r.home + "/.local/share/___.._Forever_ The Game";
        if (e2e_wait_for(dir + "/running.txt", "yes", 20000)) {
            kill(pid, SIGTERM);
        }
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    // PhysicsFS names the per-user directory after the game title alone on this platform.
    std::string dir = run.home + "/.local/share/___.._Forever_ The Game";
    EXPECT_TRUE(e2e_file_exists(dir + "/logs/forever.log")) << dir;
    EXPECT_FALSE(e2e_file_exists(run.install_dir + "/logs/forever.log"));
}

TEST_F(StartupTest, OverlongCommandLinesWarnAndStillRun)
{
    E2eOptions o;
    o.fixture = "ticking";
    o.args = { "{game}", std::string(300, 'x') };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.err.find("WARNING: ARGV is too long. The following argument will not be sent over: xxx"), std::string::npos);
}
