// A game file that raises or doesn't parse while it loads (the first load of app/main.rb, a
// required file) reaches the author as a tick's exception does: the report in
// logs/exceptions, a paused game, no "reloaded" line for it, the rest of the files still
// loaded; fixing the file on disk resumes the game, and nothing else does: a required file that
// failed is fixed alone, and the file that required it then loads again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <thread>

#include "harness.h"

namespace {

const char *const TICK = "def tick args\n  $vyr.ffi_file.write('ticked.txt', 'yes')\nend\n";

struct LoadErrorCase
{
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string broken;        // the file that fails, relative to the game directory
    std::string fixed;         // its content once mended
    std::string report_holds;  // a text the exception report must hold
    std::string loaded_anyway; // a file of the same list that must still load, or ""
};

void PrintTo(const LoadErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

// Writes the file and dates it ahead, so a modification time counted in seconds changes.
void write_later(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
    struct timeval later[2];
    gettimeofday(&later[0], nullptr);
    later[0].tv_sec += 30;
    later[1] = later[0];
    utimes(path.c_str(), later);
}

} // namespace

class LoadErrorTest : public E2eTest, public ::testing::WithParamInterface<LoadErrorCase>
{
};

TEST_P(LoadErrorTest, IsReportedPausesAndResumesOnceFixed)
{
    const LoadErrorCase &c = GetParam();
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.files = c.files;
    bool reported = false, ticked_while_broken = true, resumed = false;
    std::string log_while_broken;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        reported = e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "", 20000);
        if (reported) {
            // Over a second, so the file watcher has seen the broken file's time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ticked_while_broken = e2e_file_exists(r.game_dir + "/ticked.txt");
            log_while_broken = e2e_read_file(r.install_dir + "/logs/hello-SDL.log");
            write_later(r.game_dir + "/" + c.broken, c.fixed);
            resumed = e2e_wait_for(r.game_dir + "/ticked.txt", "yes", 20000);
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    ASSERT_TRUE(reported) << "no exception report";
    std::string report = e2e_read_file(run.install_dir + "/logs/exceptions/current.txt");
    EXPECT_NE(report.find(c.report_holds), std::string::npos) << report;
    EXPECT_NE(report.find("Game State:"), std::string::npos);
    EXPECT_FALSE(ticked_while_broken) << "the game must pause";
    EXPECT_EQ(log_while_broken.find("=" + c.broken + "= reloaded"), std::string::npos) << log_while_broken;
    if (!c.loaded_anyway.empty()) {
        EXPECT_NE(log_while_broken.find("=" + c.loaded_anyway + "= reloaded"), std::string::npos) << log_while_broken;
        EXPECT_TRUE(e2e_file_exists(run.game_dir + "/b_loaded.txt"));
    }
    EXPECT_TRUE(resumed) << "fixing the file must resume the game";
    EXPECT_NE(e2e_read_file(run.install_dir + "/logs/hello-SDL.log").find("=" + c.broken + "= reloaded"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadErrorTest,
    ::testing::Values(
        LoadErrorCase{ "MainRaisesAtTopLevel",
                       { { "app/main.rb", std::string(TICK) + "raise 'boom at load time'\n" } },
                       "app/main.rb", TICK, "boom at load time", "" },
        LoadErrorCase{ "MainDoesNotParse",
                       { { "app/main.rb", std::string(TICK) + "def broken(\n" } },
                       "app/main.rb", TICK, "Failed to reload app/main.rb", "" },
        LoadErrorCase{ "RequiredFileRaisesInAClassBody",
                       { { "app/main.rb", std::string("require 'app/a.rb'\nrequire 'app/b.rb'\n") + TICK },
                         { "app/a.rb", "class Broken\n  not_defined_anywhere\nend\n" },
                         { "app/b.rb", "$vyr.ffi_file.write('b_loaded.txt', 'yes')\n" } },
                       "app/a.rb", "class Broken\nend\n", "not_defined_anywhere", "app/b.rb" }),
    [](const ::testing::TestParamInfo<LoadErrorCase> &info) { return std::string(info.param.name); });

// The first load of app/main.rb fails: the game still becomes ready (boot runs, the development
// server answers, so the eval page can look into the failure), but its tick waits, paused on
// the report, until the file is mended.
TEST_F(E2eTest, AMainFileThatFailsItsFirstLoadStillBootsAndServesButDoesNotTick)
{
    const std::string boot = "def boot args\n  $vyr.ffi_file.write('booted.txt', 'yes')\nend\n";
    int port = e2e_free_port();
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
    o.files = { { "app/main.rb", boot + TICK + "raise 'boom at load time'\n" } };
    bool booted = false, served = false, ticked_while_broken = true, resumed = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        booted = e2e_wait_for(r.game_dir + "/booted.txt", "yes", 20000);
        std::string body;
        for (int i = 0; i < 200 && !served; i++) {
            served = e2e_http("GET", "http://127.0.0.1:" + std::to_string(port) + "/", "", &body) != 0;
            if (!served) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ticked_while_broken = e2e_file_exists(r.game_dir + "/ticked.txt");
        write_later(r.game_dir + "/app/main.rb", boot + TICK);
        resumed = e2e_wait_for(r.game_dir + "/ticked.txt", "yes", 20000);
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_TRUE(booted) << "boot must run";
    EXPECT_TRUE(served) << "the development server must start";
    std::string report = e2e_read_file(run.install_dir + "/logs/exceptions/current.txt");
    EXPECT_NE(report.find("boom at load time"), std::string::npos) << report;
    EXPECT_FALSE(ticked_while_broken) << "the game must stay paused";
    EXPECT_TRUE(resumed) << "fixing the file must resume the game";
}

// A main file that doesn't parse at start defines no boot: boot runs once, when the file first
// loads cleanly, and neither a later reload nor a reset runs it again.
TEST_F(E2eTest, BootInAMainFileThatDidNotParseAtStartRunsOnceItLoads)
{
    const std::string boot = "def boot args\n  $vyr.ffi_file.append('boots.txt', 'booted;')\nend\n";
    const std::string reset_once = "def tick args\n"
                                   "  if !$reset_done && Kernel.tick_count > 5\n"
                                   "    $reset_done = true\n"
                                   "    $vyr.reset\n"
                                   "    $vyr.ffi_file.write('reset.txt', 'yes')\n"
                                   "  end\n"
                                   "end\n";
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.files = { { "app/main.rb", boot + TICK + "def broken(\n" } };
    bool reported = false, booted_while_broken = true, resumed = false, reset = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        reported = e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "Failed to reload app/main.rb", 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        booted_while_broken = e2e_file_exists(r.game_dir + "/boots.txt");
        write_later(r.game_dir + "/app/main.rb", boot + TICK);
        resumed = e2e_wait_for(r.game_dir + "/ticked.txt", "yes", 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::ofstream(r.game_dir + "/app/main.rb", std::ios::binary) << boot + reset_once; // a later reload
        reset = e2e_wait_for(r.game_dir + "/reset.txt", "yes", 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_TRUE(reported) << "no report of the syntax error";
    EXPECT_FALSE(booted_while_broken);
    EXPECT_TRUE(resumed) << "fixing the file must resume the game";
    EXPECT_TRUE(reset) << "the reloaded tick never reset the game";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/boots.txt"), "booted;");
}

// A required file that doesn't parse when the game starts: the game waits on the report, and
// saving the fix to that file alone loads it and then app/main.rb, whose lines after the
// require (here the tick) run at last.
TEST_F(E2eTest, ARequiredFileThatFailsAtStartResumesTheGameOnceItAloneIsFixed)
{
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.files = { { "app/main.rb", std::string("require 'app/other.rb'\n") + TICK },
                { "app/other.rb", "class Other\n  def value; 1; end\n" } };
    bool reported = false, ticked_while_broken = true, resumed = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        reported = e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "Failed to load app/other.rb", 20000);
        // Past a few polls of the watched files.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ticked_while_broken = e2e_file_exists(r.game_dir + "/ticked.txt");
        write_later(r.game_dir + "/app/other.rb", "class Other\n  def value; 1; end\nend\n");
        resumed = e2e_wait_for(r.game_dir + "/ticked.txt", "yes", 20000);
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_TRUE(reported) << "no report of the syntax error";
    EXPECT_FALSE(ticked_while_broken);
    EXPECT_TRUE(resumed) << "fixing the required file must resume the game";
    std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
    size_t other = log.find("=app/other.rb= reloaded"), main = log.find("=app/main.rb= reloaded");
    EXPECT_NE(other, std::string::npos) << log;
    EXPECT_NE(main, std::string::npos) << log;
    EXPECT_LT(other, main) << "the fixed file loads first, then the file that required it";
}

// During play one save adds a require of a file that doesn't parse under an existing require,
// and changes a line below it. The existing required file, saved meanwhile, loads again, yet the
// game stays paused on the report; saving the fix to the new file alone loads it and
// app/main.rb again, whose changed line then runs.
TEST_F(E2eTest, ARequireAddedDuringPlayThatFailsKeepsTheGamePausedUntilThatFileIsFixed)
{
    const std::string tick = "def tick args\n  $vyr.ffi_file.write('value.txt', value)\nend\n";
    const std::string other = "def other_value; 'other'; end\n";
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.files = { { "app/main.rb", "require 'app/other.rb'\ndef value; 'v1'; end\n" + tick }, { "app/other.rb", other } };
    bool started = false, reported = false, other_reloaded = false, ticked_while_broken = true, resumed = false;
    std::string log_path;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        log_path = r.install_dir + "/logs/hello-SDL.log";
        started = e2e_wait_for(r.game_dir + "/value.txt", "v1", 20000);
        size_t other_loads = e2e_count_of(e2e_read_file(log_path), "=app/other.rb= reloaded");
        write_later(r.game_dir + "/app/newer.rb", "class Newer\n  def value; 2; end\n");
        write_later(r.game_dir + "/app/main.rb",
                    "require 'app/other.rb'\nrequire 'app/newer.rb'\ndef value; 'v2'; end\n" + tick);
        reported = e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "Failed to load app/newer.rb", 20000);
        std::remove((r.game_dir + "/value.txt").c_str());
        write_later(r.game_dir + "/app/other.rb", other + "# saved again\n");
        for (int i = 0; i < 200 && !other_reloaded; i++) {
            other_reloaded = e2e_count_of(e2e_read_file(log_path), "=app/other.rb= reloaded") > other_loads;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The tick that follows that reload, and more.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ticked_while_broken = e2e_file_exists(r.game_dir + "/value.txt");
        write_later(r.game_dir + "/app/newer.rb", "class Newer\n  def value; 2; end\nend\n");
        resumed = e2e_wait_for(r.game_dir + "/value.txt", "v2", 20000);
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    ASSERT_TRUE(started) << "the game never ticked";
    EXPECT_TRUE(reported) << "no report of the failed require";
    EXPECT_TRUE(other_reloaded) << "the required file above it never loaded again";
    EXPECT_FALSE(ticked_while_broken) << "another file's load resumed the game half loaded";
    EXPECT_TRUE(resumed) << "fixing the new file must resume the game with the changed line; it wrote '"
                         << e2e_read_file(run.game_dir + "/value.txt") << "'";
}

// A required file that loaded, then breaks, and is then emptied or deleted has nothing left to
// fail: the game goes on once the watcher sees it, with no other file saved.
class LoadErrorMendTest : public E2eTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LoadErrorMendTest, AFailedFileEmptiedOrDeletedResumesTheGame)
{
    bool deleted = GetParam();
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.files = { { "app/main.rb", std::string("require 'app/a.rb'\n") + TICK }, { "app/a.rb", "# fine for now\n" } };
    bool started = false, reported = false, ticked_while_broken = true, resumed = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        std::string a = r.game_dir + "/app/a.rb", ticked = r.game_dir + "/ticked.txt";
        started = e2e_wait_for(ticked, "yes", 20000);
        write_later(a, "raise 'a broke'\n");
        reported = e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "a broke", 20000);
        std::remove(ticked.c_str());
        // Over a second, so the file watcher has looked at the unchanged files again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ticked_while_broken = e2e_file_exists(ticked);
        if (deleted) {
            std::remove(a.c_str());
        } else {
            std::ofstream(a, std::ios::binary | std::ios::trunc).flush();
        }
        resumed = e2e_wait_for(ticked, "yes", 20000);
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    ASSERT_TRUE(started) << "the game never ticked";
    EXPECT_TRUE(reported) << "no report of the broken file";
    EXPECT_FALSE(ticked_while_broken) << "the game must pause";
    EXPECT_TRUE(resumed) << (deleted ? "deleting" : "emptying") << " the failed file must resume the game";
}

INSTANTIATE_TEST_SUITE_P(Files, LoadErrorMendTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Deleted" : "Emptied");
                         });
