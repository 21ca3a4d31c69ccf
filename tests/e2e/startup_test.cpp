// Start-up, the threads and shutdown, seen from outside: exit status, stderr, log files.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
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

// Pacing on the engine's own clock, which a loaded machine only slows: the engine's ticks keep
// to its 60 Hz grid (one a period, and after a stall at most the second's worth it catches up),
// and the game's steps are at least 15 ms of that clock apart.
TEST_F(StartupTest, NeverTicksFasterThanSixtyASecondAndQuitsOnRequest)
{
    E2eOptions o;
    o.fixture = "ticking";
    o.args = { "{game}" };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    long steps = -1, ticks = -1, ms = -1;
    std::string seen = e2e_read_file(run.game_dir + "/ticks.txt");
    ASSERT_EQ(sscanf(seen.c_str(), "%ld %ld %ld", &steps, &ticks, &ms), 3) << seen << run.err;
    EXPECT_EQ(steps, 120);
    EXPECT_GE(ms, steps * 15) << "steps of the engine's clock apart";
    EXPECT_LE(ticks, (ms + 1000) * 60 / 1000 + 2) << ticks << " engine ticks in " << ms << " ms of its clock";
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

// A game that quits at its tenth tick.
static const std::pair<std::string, std::string> QUIT_SOON = {
    "app/main.rb", "def tick args\n  $vyr.request_quit if Kernel.tick_count == 10\nend\n"
};

TEST_F(StartupTest, ALogFileNameThatNamesAPathCannotTruncateTheFileItNames)
{
    // The development write directory is the executable's: a name with a path would be opened
    // for writing there, over the packaging tool or the game's own code.
    std::string tool = e2e_read_file(TESSAROVEN_PUBLISH_TOOL);
    ASSERT_FALSE(tool.empty());
    struct Case { const char *what; std::string cvars; std::vector<std::string> args; std::string shown; } cases[] = {
        { "cvars.txt", "log.filename = /tessaroven-publish\n", { "{game}" }, "/tessaroven-publish" },
        { "--set", "", { "{game}", "--set", "log.filename", "/game/app/main.rb" }, "/game/app/main.rb" },
        // A plain name, but the console's history beside the log.
        { "another file in logs/", "log.filename = console_history.txt\n", { "{game}" }, "console_history.txt" },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.install_dir_name = "."; // the game folder sits beside the executable, as mygame does
        o.args = c.args;
        o.files = { QUIT_SOON };
        if (!c.cvars.empty()) {
            o.files.push_back({ "metadata/cvars.txt", c.cvars });
        }
        o.install_files = { TESSAROVEN_PUBLISH_TOOL };
        o.install_written = { { "logs/console_history.txt", "1+1\n" } };
        run = e2e_run(o);
        EXPECT_EQ(run.exit_code, 0) << c.what << run.err;
        EXPECT_EQ(e2e_read_file(run.install_dir + "/tessaroven-publish"), tool) << c.what;
        EXPECT_EQ(e2e_read_file(run.install_dir + "/logs/console_history.txt"), "1+1\n") << c.what;
        EXPECT_EQ(e2e_read_file(run.game_dir + "/app/main.rb"), QUIT_SOON.second) << c.what;
        std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
        EXPECT_EQ(e2e_count_of(log, "Cvar log.filename value '" + c.shown +
                                    "' is not a file name inside logs/ ending in '.log', of at most 128 bytes. "
                                    "Defaulting to 'hello-SDL.log'."),
                  1u)
            << c.what << "\n" << log;
        e2e_cleanup(run);
    }
}

TEST_F(StartupTest, WithoutAGameFolderItSaysWhereItLookedAndExitsOne)
{
    // What a newcomer types after building: the executable alone, no mygame beside it; or a
    // mygame folder with no app/main.rb in it.
    struct Case { const char *fixture; const char *subdir; std::string folder; std::string tail; } cases[] = {
        { "", "", "/", "' has no app/main.rb and no mygame folder. Name the game's folder: tessaroven GAME_DIR" },
        { "empty_app", "mygame", "/mygame", "' has no app/main.rb. Name the game's folder: tessaroven GAME_DIR" },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.fixture = c.fixture;
        o.fixture_subdir = c.subdir;
        o.args = {};
        run = e2e_run(o);
        std::string reason = "No game to run: '" + run.install_dir + c.folder + c.tail;
        EXPECT_EQ(run.exit_code, 1) << c.folder;
        EXPECT_FALSE(run.timed_out);
        EXPECT_NE(run.err.find(failure_text(reason)), std::string::npos) << run.err;
        std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
        EXPECT_EQ(e2e_count_of(log, "[Engine] " + reason + "\r\n"), 1u) << log;
        e2e_cleanup(run);
    }
}

TEST_F(StartupTest, NoSoundDeviceIsOneLogLineAndNoLibraryNoise)
{
    // ALSA with no device to open (here: a configuration that names none, which fails the
    // same way on every machine) prints its own errors unless told otherwise; a driver that
    // doesn't exist fails in the media layer itself. Either way the game runs, silent.
    struct Case { std::vector<std::string> env; } cases[] = {
        { { "SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=game/no_devices.conf" } },
        { { "SDL_AUDIODRIVER=no_such_driver" } },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.args = { "{game}" };
        o.files = { QUIT_SOON, { "no_devices.conf", "" } };
        o.env = c.env;
        run = e2e_run(o);
        EXPECT_EQ(run.exit_code, 0) << c.env[0] << run.err;
        EXPECT_EQ(run.err.find("ALSA"), std::string::npos) << c.env[0] << run.err;
        std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
        EXPECT_EQ(e2e_count_of(log, "[Engine] No sound device could be opened ("), 1u) << c.env[0] << "\n" << log;
        EXPECT_NE(log.find("); the game runs silent.\r\n"), std::string::npos) << log;
        e2e_cleanup(run);
    }
}

TEST_F(StartupTest, FloodsOfBadLinesInTheConfigFilesAreOneWarningPerKindAndReadOnlySoFar)
{
    // 20,000 lines of each kind: unknown metadata keys, invalid metadata lines, cvars no one
    // registers and invalid cvar lines; and a setting past the first 10,000 lines.
    std::string metadata = "gameid = flood\n", cvars;
    for (int i = 0; i < 20000; i++) {
        metadata += "unknown_" + std::to_string(i) + " = x\nnot a pair\n";
        cvars += "flood.unknown_" + std::to_string(i) + " = x\nnot a pair\n";
    }
    metadata += "version = 9.9\n";
    cvars += "log.level = error\n";
    E2eOptions o;
    o.args = { "{game}" };
    o.files = { QUIT_SOON, { "metadata/game_metadata.txt", metadata }, { "metadata/cvars.txt", cvars } };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string log = e2e_read_file(run.install_dir + "/logs/flood.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(e2e_count_of(log, "[Engine] Unknown game metadata key 'unknown_0', ignoring (and 4999 more like it)\r\n"), 1u)
        << log.substr(0, 4000);
    EXPECT_EQ(e2e_count_of(log, "[Engine] Invalid metadata on line 3, ignored (and 4998 more like it)\r\n"), 1u);
    EXPECT_EQ(e2e_count_of(log, "[Engine] metadata/cvars.txt: invalid data on line 2, ignored (and 4999 more like it)\r\n"), 1u);
    for (const char *file : { "metadata/game_metadata.txt", "metadata/cvars.txt" }) {
        EXPECT_EQ(e2e_count_of(log, std::string("[Engine] ") + file +
                                    " is longer than 10000 lines or 1048576 bytes; the rest is ignored\r\n"),
                  1u)
            << file;
    }
    EXPECT_EQ(e2e_count_of(log, "unknown_"), 2u) << "named once for each file";
    EXPECT_NE(log.find("Game Version: 1.0\r\n"), std::string::npos) << "the version line lies past the limit";
    EXPECT_GT(e2e_count_of(log, "\n? "), 0u) << "log.level = error lies past the limit: debug lines stay";
    EXPECT_LT(e2e_count_of(log, "\r\n"), 200u);
}
