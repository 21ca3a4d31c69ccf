// Hot reload on the real executable: required files load in order before the game boots,
// saves within one second are told apart, a syntax error pauses the game until it is fixed,
// the mailbox runs its code once, and accepted files are backed up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <thread>
#include <tuple>

#include "harness.h"

namespace
{

// Writes the file and forces its modification time to the given second and nanosecond.
void write_at(const std::string &path, const std::string &text, time_t sec, long nsec)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    struct timespec times[2] = { { sec, nsec }, { sec, nsec } };
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void write_now(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory(dir)) {
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool all_digits(const std::string &s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

class HotloadTest : public E2eTest
{
protected:
    std::string failure; // what while_running saw go wrong
};

TEST_F(HotloadTest, RequiredFilesLoadOnceEachInOrderBeforeBoot)
{
    E2eOptions o;
    o.fixture = "hotload_require";
    o.args = { "{game}" };
    o.timeout_s = 60;
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/result.txt"),
              "b_const=42 status=ready\n"
              "main=1 a=1 b=1\n"
              "app/main.rb:reload_queued,processing,loaded,reload_completed\n"
              "app/a.rb:reload_queued,processing,loaded,reload_completed\n"
              "app/b.rb:reload_queued,processing,loaded,reload_completed");
}

TEST_F(HotloadTest, SavesWithinOneSecondAreBothSeenAndASyntaxErrorPausesUntilFixed)
{
    E2eOptions o;
    o.fixture = "hotload_watch";
    o.args = { "{game}" };
    o.timeout_s = 150;
    std::string *fail = &failure;
    o.while_running = [fail](pid_t pid, const E2eRun &r) {
        std::string state = r.game_dir + "/state.txt";
        std::string v = r.game_dir + "/app/v.rb";
        // The engine sees a save at its next poll, once a second of its steps (a few seconds on a
        // loaded machine): the waits here only end a save that is never seen.
        auto step = [&](const char *what, const std::string &text) {
            if (fail->empty() && !e2e_wait_for(state, text, 20000)) {
                *fail = std::string(what) + ": state.txt holds \"" + e2e_read_file(state) + "\"";
            }
            return fail->empty();
        };
        if (step("first load", " 1")) {
            time_t sec = time(nullptr) + 5; // a second no real save has
            write_at(v, "def version; 2; end\n", sec, 100000000);
        }
        if (step("first save", " 2")) {
            // The same second and nanosecond: only the size differs.
            write_at(v, "def version; 22; end\n", time(nullptr) + 5, 100000000);
        }
        if (step("second save, same time", " 22")) {
            // The same second and size: only the nanoseconds differ.
            struct stat st;
            stat(v.c_str(), &st);
            write_at(v, "def version; 33; end\n", st.st_mtim.tv_sec, 600000000);
        }
        if (step("third save, same second", " 33")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            write_now(v, "def version; 4; end\n");
        }
        if (step("a save 1.2 s after a load", " 4")) {
            write_now(r.game_dir + "/app/main.rb", "def tick(args\n  BROKEN(\n");
            if (!e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "Failed to reload app/main.rb", 20000)) {
                *fail = "no report of the syntax error";
            }
        }
        if (fail->empty()) {
            std::string paused = e2e_read_file(state);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (e2e_read_file(state) != paused) {
                *fail = "the game kept ticking after the syntax error";
            }
            write_now(r.game_dir + "/app/main.rb",
                      "require \"app/v.rb\"\ndef tick(args)\n  $vyr.ffi_file.write(\"state.txt\", \"fixed #{version}\")\nend\n");
        }
        step("the fix", "fixed 4");
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string current = e2e_read_file(run.install_dir + "/logs/exceptions/current.txt");
    EXPECT_NE(current.find("** Failed to reload app/main.rb."), std::string::npos) << current;
    EXPECT_NE(current.find("syntax error"), std::string::npos) << current;
    EXPECT_EQ(current.find('\0'), std::string::npos) << "the parse report's padding reached the export";

    // Backups of every accepted version.
    std::string backups = run.install_dir + "/tmp/src_backup";
    EXPECT_EQ(e2e_read_file(backups + "/src_backup_app_v.rb"), "def version; 4; end\n");
    std::vector<std::string> archived = names_in(backups + "/archived");
    int v_copies = 0;
    for (const std::string &name : archived) {
        std::string prefix = "src_backup_app_v_";
        if (name.rfind(prefix, 0) == 0) {
            v_copies++;
            std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 3);
            size_t underscore = rest.find('_');
            EXPECT_TRUE(all_digits(rest.substr(0, underscore))) << name;
            EXPECT_TRUE(underscore == std::string::npos || all_digits(rest.substr(underscore + 1))) << name;
            EXPECT_EQ(name.substr(name.size() - 3), ".rb");
        }
    }
    EXPECT_EQ(v_copies, 4) << "one archive copy per accepted version of app/v.rb";
    std::string changes = e2e_read_file(backups + "/src_backup_changes.txt");
    size_t first = changes.find(", app/v.rb");
    EXPECT_NE(first, std::string::npos) << changes;
    EXPECT_EQ(changes.find(", app/v.rb", first + 1), std::string::npos) << "one line per source: " << changes;
    EXPECT_TRUE(e2e_file_exists(backups + "/src_backup_index.html"));
    EXPECT_TRUE(e2e_file_exists(backups + "/src_backup_changes.html"));
    EXPECT_NE(e2e_read_file(backups + "/src_backup_changes.html").find("Location: file://" + backups + "/archived<"),
              std::string::npos)
        << "the archive is under the installation directory";
}

// With the runtime's own sources beside the game (a development checkout of the runtime), its
// files are watched too, at the paths the build compiled them from: a mixin saved in its
// component folder reaches the running runtime object.
TEST_F(HotloadTest, ARuntimeFileOfADevelopmentCheckoutReloadsFromItsComponentFolder)
{
    E2eOptions o;
    o.fixture = "hotload_watch";
    o.args = { "{game}" };
    o.timeout_s = 60;
    o.files = { { "tessar/core_ext/top_level.rb", "# the runtime's sources are present\n" } };
    std::string *fail = &failure;
    o.while_running = [fail](pid_t pid, const E2eRun &r) {
        std::string state = r.game_dir + "/state.txt";
        if (!e2e_wait_for(state, " 1", 20000)) {
            *fail = "never loaded";
        } else {
            std::filesystem::create_directories(r.game_dir + "/tessar/runtime");
            write_now(r.game_dir + "/tessar/runtime/sound_queue.rb",
                      "module Vyr\n  module SoundQueue\n    def hotload_probe\n      \"mixin reloaded\"\n"
                      "    end\n  end\nend\n\ndef version\n  $vyr.hotload_probe\nend\n");
            if (!e2e_wait_for(state, " mixin reloaded", 20000)) {
                *fail = "the runtime file was never reloaded: state.txt holds \"" + e2e_read_file(state) + "\"";
            }
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST_F(HotloadTest, TheMailboxRunsItsCodeOnceAndIsEmptied)
{
    E2eOptions o;
    o.fixture = "hotload_watch";
    o.args = { "{game}" };
    o.timeout_s = 60;
    std::string *fail = &failure;
    o.while_running = [fail](pid_t pid, const E2eRun &r) {
        if (!e2e_wait_for(r.game_dir + "/state.txt", " 1", 20000)) {
            *fail = "never loaded";
        } else {
            write_now(r.game_dir + "/app/mailbox.rb",
                      "$vyr.ffi_file.append(\"mail.txt\", \"got #{1 + 1};\")\n");
            if (!e2e_wait_for(r.game_dir + "/mail.txt", "got 2;", 20000)) {
                *fail = "the mailbox never ran";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // more polls
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(e2e_read_file(run.game_dir + "/mail.txt"), "got 2;") << "ran once";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/app/mailbox.rb"), "");
    std::vector<std::string> processed = names_in(run.game_dir + "/app/mailbox-processed");
    ASSERT_EQ(processed.size(), 1u);
    const std::string &name = processed[0];
    ASSERT_EQ(name.rfind("mailbox-", 0), 0u) << name;
    EXPECT_TRUE(all_digits(name.substr(8, name.size() - 11))) << name;
    EXPECT_EQ(name.substr(name.size() - 3), ".rb");
    EXPECT_EQ(e2e_read_file(run.game_dir + "/app/mailbox-processed/" + name),
              "$vyr.ffi_file.append(\"mail.txt\", \"got #{1 + 1};\")");
}

// A production build writes into its per-user directory under HOME: the one holding the file.
std::string production_write_dir(const E2eRun &r, const std::string &file = "state.txt")
{
    std::string share = r.home + "/.local/share";
    for (const std::string &name : names_in(share)) {
        if (e2e_file_exists(share + "/" + name + "/" + file)) {
            return share + "/" + name;
        }
    }
    return "";
}

TEST_F(HotloadTest, AProductionRunIgnoresTheMailboxAndBacksNothingUp)
{
    E2eOptions o;
    o.fixture = "hotload_watch";
    o.args = { "{game}", "--production" };
    o.timeout_s = 60;
    std::string *fail = &failure;
    o.while_running = [fail](pid_t pid, const E2eRun &r) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (production_write_dir(r).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (production_write_dir(r).empty()) {
            *fail = "never ticked";
        } else {
            write_now(r.game_dir + "/app/mailbox.rb", "$vyr.ffi_file.write(\"mail.txt\", \"ran\")\n");
            write_now(r.game_dir + "/app/v.rb", "def version; 2; end\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    ASSERT_EQ(failure, "") << run.err;
    std::string dir = production_write_dir(run);
    EXPECT_FALSE(e2e_file_exists(dir + "/mail.txt"));
    EXPECT_EQ(e2e_read_file(run.game_dir + "/app/mailbox.rb"), "$vyr.ffi_file.write(\"mail.txt\", \"ran\")\n");
    EXPECT_EQ(e2e_read_file(dir + "/state.txt").substr(e2e_read_file(dir + "/state.txt").find(' ')), " 1")
        << "sources aren't followed without remote hot load";
    EXPECT_FALSE(std::filesystem::exists(dir + "/tmp")) << "no backup files, pages or boot time in the save folder";
}

namespace
{

// Each file counts its own loads; at its 120th tick the game writes what it counted, how many
// steps its tick was skipped in by its 60th tick and by its 120th, and the longest reload
// history of a file, and quits.
const char *const COUNTING_MAIN = "$loads ||= Hash.new(0)\n"
                                  "$loads[:main] += 1\n";
const char *const COUNTING_TICK =
    "def tick args\n"
    "  TICK_BODY\n"
    "  skipped = Kernel.global_tick_count - args.state.tick_count\n"
    "  args.state.skipped_by_60 = skipped if args.state.tick_count == 60\n"
    "  return unless args.state.tick_count == 120\n"
    "  longest = $vyr.reload_list_history.values.map { |e| e[:history].length }.max\n"
    "  $vyr.ffi_file.write('result.txt', \"main=#{$loads[:main]} a=#{$loads[:a]} b=#{$loads[:b]} \" \\\n"
    "                     \"skipped=#{args.state.skipped_by_60}/#{skipped} history=#{longest}\")\n"
    "  $vyr.request_quit\n"
    "end\n";

std::string counting_main(const std::string &required, const std::string &tick_body)
{
    std::string tick = COUNTING_TICK;
    tick.replace(tick.find("TICK_BODY"), 9, tick_body);
    return COUNTING_MAIN + required + tick;
}

struct RequireCase
{
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;
    const char *result; // a regular expression
};

void PrintTo(const RequireCase &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace

// A require of a file that has loaded does nothing, as Ruby's does: files that require each
// other load once each and the game starts, and a require in tick loads its file once, so the
// game ticks in every step after.
class RequireOnceTest : public E2eTest, public ::testing::WithParamInterface<std::tuple<RequireCase, bool>>
{
};

TEST_P(RequireOnceTest, EachFileLoadsOnceAndTheGameTicks)
{
    const RequireCase &c = std::get<0>(GetParam());
    bool production = std::get<1>(GetParam());
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    if (production) {
        o.args.push_back("--production");
    }
    o.files = c.files;
    // A hang guard: ends a game that never reaches its 120th tick.
    o.timeout_s = 60;
    run = e2e_run(o);
    std::string dir = production ? production_write_dir(run, "result.txt") : run.game_dir;
    std::string result = e2e_read_file(dir + "/result.txt");
    EXPECT_TRUE(std::regex_match(result, std::regex(c.result))) << result << "\ntimed out: " << run.timed_out;
    EXPECT_EQ(run.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requires, RequireOnceTest,
    ::testing::Combine(
        ::testing::Values(
            RequireCase{ "TwoFilesRequireEachOther",
                         { { "app/main.rb", counting_main("require 'app/a.rb'\n", "") },
                           { "app/a.rb", "$loads[:a] += 1\nrequire 'app/b.rb'\n" },
                           { "app/b.rb", "$loads[:b] += 1\nrequire 'app/a.rb'\n" } },
                         "main=1 a=1 b=1 skipped=0/0 history=4" },
            RequireCase{ "AFileRequiresTheMainFile",
                         { { "app/main.rb", counting_main("require 'app/a.rb'\n", "") },
                           { "app/a.rb", "$loads[:a] += 1\nrequire 'app/main.rb'\n" } },
                         "main=1 a=1 b=0 skipped=0/0 history=4" },
            // The first require queues the file, whose load skips the tick of the step it falls
            // in: one step, or none when it falls in an engine tick that runs no step (a quick one
            // after a late one, on a loaded machine). Never one after.
            RequireCase{ "ARequireInTick",
                         { { "app/main.rb", counting_main("", "require 'app/a.rb'") },
                           { "app/a.rb", "$loads[:a] += 1\n" } },
                         "main=1 a=1 b=0 skipped=([01])/\\1 history=4" }),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<RequireCase, bool>> &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "InProduction" : "");
    });

// A circle made while the game runs: a.rb, changed to require a new b.rb that requires a.rb,
// loads once and b.rb once, and the game goes on; saving b.rb again loads b.rb alone.
TEST_F(HotloadTest, ACircleOfRequiresMadeDuringPlayLoadsEachFileOnce)
{
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.timeout_s = 120;
    o.files = { { "app/main.rb", "$loads ||= Hash.new(0)\n$loads[:main] += 1\nrequire 'app/a.rb'\n"
                                 "def tick args\n"
                                 "  $vyr.ffi_file.write('ticks.txt', \"#{args.state.tick_count} main=#{$loads[:main]} \" \\\n"
                                 "                      \"a=#{$loads[:a]} b=#{$loads[:b]}\")\n"
                                 "end\n" },
                { "app/a.rb", "$loads[:a] += 1\n" } };
    std::string *fail = &failure;
    std::string seen;
    o.while_running = [fail, &seen](pid_t pid, const E2eRun &r) {
        // Loads counted over the 120 ticks after the line shows want; a game that stops ticking
        // fails the wait.
        auto settle = [&](const char *what, const std::string &want) {
            if (!fail->empty()) {
                return;
            }
            if (!e2e_wait_for(r.game_dir + "/ticks.txt", want, 20000)) {
                *fail = std::string(what) + ": ticks.txt holds \"" + e2e_ticks_line(r) + "\"";
                return;
            }
            long from = e2e_ticks(r);
            if (!e2e_wait_for_ticks(r, from + 120, 30000)) {
                *fail = std::string(what) + ": the game stopped at \"" + e2e_ticks_line(r) + "\"";
                return;
            }
            std::string line = e2e_ticks_line(r);
            seen += line.substr(line.find(' ') + 1) + "\n";
        };
        settle("start", " a=1 ");
        write_now(r.game_dir + "/app/b.rb", "$loads[:b] += 1\nrequire 'app/a.rb'\n");
        write_at(r.game_dir + "/app/a.rb", "$loads[:a] += 1\nrequire 'app/b.rb'\n", time(nullptr) + 5, 0);
        settle("the circle", " b=1");
        write_at(r.game_dir + "/app/b.rb", "$loads[:b] += 1\nrequire 'app/a.rb' # saved again\n", time(nullptr) + 10, 0);
        settle("b.rb saved again", " b=2");
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(seen, "main=1 a=1 b=0\n"
                    "main=1 a=2 b=1\n"
                    "main=1 a=2 b=2\n");
}

namespace
{

// The game of a trace across reloads: trace! at the top of tick, as its hint says, and one
// method whose argument tells the versions of the file apart in the trace.
std::string traced_game(int version)
{
    return "class Game\n"
           "  def step(version)\n"
           "    version\n"
           "  end\n"
           "end\n"
           "\n"
           "def tick args\n"
           "  $game ||= Game.new\n"
           "  trace! $game\n"
           "  $vyr.ffi_file.write('version.txt', $game.step(" +
           std::to_string(version) + ").to_s)\n" + "end\n";
}

} // namespace

// Each reload takes the tracing off and the next tick's trace! puts it back on the reloaded
// methods: the calls of every version of the file reach logs/trace.txt.
TEST_F(HotloadTest, TracingFromTickGoesOnAfterEveryReload)
{
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.timeout_s = 90;
    o.files = { { "app/main.rb", traced_game(1) } };
    std::string *fail = &failure;
    o.while_running = [fail](pid_t pid, const E2eRun &r) {
        std::string trace = r.install_dir + "/logs/trace.txt";
        for (int version = 1; version <= 3 && fail->empty(); version++) {
            if (version > 1) {
                write_at(r.game_dir + "/app/main.rb", traced_game(version), time(nullptr) + 10 * version, 0);
            }
            std::string call = "step(" + std::to_string(version) + ")";
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (e2e_count_of(e2e_read_file(trace), call) < 10 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            size_t seen = e2e_count_of(e2e_read_file(trace), call);
            if (seen < 10) {
                *fail = "version " + std::to_string(version) + ": " + std::to_string(seen) + " traced calls of " +
                        call + "; version.txt holds \"" + e2e_read_file(r.game_dir + "/version.txt") + "\"";
            }
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/version.txt"), "3");
}
