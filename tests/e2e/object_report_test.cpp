// The method-missing reports seen from outside: what a game author finds in
// logs/exceptions/current.txt when a tick calls a method that doesn't exist, and log_once's
// notification staying away from recorded runs, and backtraces that hold only the frames an
// error passed through.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "harness.h"

class ObjectReportTest : public E2eTest
{
protected:
    // Runs main.rb until logs/exceptions/current.txt appears, then a little longer.
    void run_until_exception(const std::string &main_rb,
                             const std::vector<std::pair<std::string, std::string>> &more = {})
    {
        E2eOptions o;
        o.fixture = "empty_app";
        o.args = { "{game}" };
        o.files = { { "app/main.rb", main_rb } };
        o.files.insert(o.files.end(), more.begin(), more.end());
        o.while_running = [](pid_t pid, const E2eRun &r) {
            if (e2e_wait_for(r.install_dir + "/logs/exceptions/current.txt", "", 20000)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500)); // ~30 more engine ticks
            }
            kill(pid, SIGTERM);
        };
        run = e2e_run(o);
    }
};

TEST_F(ObjectReportTest, AnUndefinedMethodInATickIsReportedAndPausesTheGame)
{
    run_until_exception("def tick args\n"
                        "  args.state.count ||= 0\n"
                        "  args.state.count += 1\n"
                        "  args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 0, g: 200, b: 0 }\n"
                        "  $vyr.ffi_file.write('count.txt', args.state.count.to_s)\n"
                        "  foo if args.state.count == 2\n"
                        "end\n");
    EXPECT_EQ(run.exit_code, 0) << "the engine kept running until stopped";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/count.txt"), "2") << "the game's tick stopped after the report";
    std::string current = e2e_read_file(run.install_dir + "/logs/exceptions/current.txt");
    // The export writes the report as comment lines.
    EXPECT_NE(current.find("# * ERROR:\n# Undefined method foo for main.\n"), std::string::npos) << current;
    EXPECT_EQ(current.find("NoMethodError"), std::string::npos) << current;
}

TEST_F(ObjectReportTest, CallingArgsFromAHelperAsksWhetherArgsWasPassedIn)
{
    run_until_exception("def draw_player\n"
                        "  args.outputs.solids << { x: 0, y: 0, w: 10, h: 10 }\n"
                        "end\n"
                        "\n"
                        "def tick args\n"
                        "  draw_player\n"
                        "end\n");
    std::string current = e2e_read_file(run.install_dir + "/logs/exceptions/current.txt");
    EXPECT_NE(current.find("Undefined method args for main. Did you forget to pass in args as a parameter?"),
              std::string::npos)
        << current;
}

// The text from the report's "** Backtrace:" line to the first blank line after it.
static std::string backtrace_of(const std::string &report)
{
    size_t at = report.find("** Backtrace:");
    if (at == std::string::npos) {
        return "";
    }
    size_t end = report.find("\n\n", at);
    return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// app/entities.rb is the last file loaded and no error passes through it: neither the tick's
// report nor a console command's names it.
TEST_F(ObjectReportTest, BacktracesNameOnlyTheFramesTheErrorPassedThrough)
{
    run_until_exception("require 'app/entities.rb'\n"
                        "\n"
                        "def tick args\n"
                        "  if Kernel.tick_count == 2\n"
                        "    $vyr.console.prompt.current_input_str = 'helper'\n"
                        "    $vyr.console.eval_the_set_command\n"
                        "  end\n"
                        "  helper if Kernel.tick_count == 4\n"
                        "end\n"
                        "\n"
                        "def helper\n"
                        "  raise 'boom in helper'\n"
                        "end\n",
                        { { "app/entities.rb", "class Entity\n  def x\n    1\n  end\nend\n" } });
    std::string tick = backtrace_of(e2e_read_file(run.install_dir + "/logs/exceptions/current.txt"));
    std::string console = backtrace_of(e2e_read_file(run.install_dir + "/logs/puts.txt") + "\n\n");
    for (const std::string &trace : { tick, console }) {
        EXPECT_NE(trace.find("*** app/main.rb:12:in helper\n"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("entities.rb"), std::string::npos) << trace;
    }
    // The tick's report ends at the engine's call into the runtime.
    EXPECT_NE(tick.substr(tick.rfind('\n') + 1).find("in __sdl_tick__"), std::string::npos) << tick;
}

// A misspelt method's report, as the console shows it: the backtrace starts at the game's line,
// the receiver takes one line, and a core class lacking a method other Rubies have says which
// Ruby runs here.
TEST_F(ObjectReportTest, AMisspeltMethodsReportStartsAtTheGamesLine)
{
    const std::string note = "# ** NOTE: This engine runs mruby 3.1, which lacks some methods other Rubies have: "
                             "see the manual's \"The Ruby Here\" (~Vyr::ReadMe.docs_the_ruby_here~).";
    struct Case
    {
        const char *call;     // on line 3 of the tick's file
        const char *heading;  // the report's line under "* EXCEPTION:"
        const char *receiver; // a text of the receiver's line, or ""
        bool noted;
        const char *holds; // a text the report holds besides
    } cases[] = {
        { "args.inputs.keybard", "# * ERROR - :keybard method missing on ~Vyr::Inputs~.", "# #<Vyr::Inputs:0x", false,
          "# ** Did you mean?\n" },
        { "(0...2560).step(160)", "# * ERROR - :step method missing on ~Range~.", "# 0...2560 (Range)", true, "" },
        { "score_lable", "# * ERROR:", "", false, "# Undefined method score_lable for main.\n" },
    };
    for (const Case &c : cases) {
        run_until_exception(std::string("def tick args\n  args.state.x ||= 1\n  ") + c.call + "\nend\n");
        std::string report = e2e_read_file(run.install_dir + "/logs/exceptions/current.txt");
        size_t second = report.find('\n') + 1;
        EXPECT_EQ(report.substr(second, report.find('\n', second) - second), c.heading) << report;
        std::string trace = backtrace_of(report);
        size_t first = trace.find('\n');
        EXPECT_EQ(trace.substr(first + 1, trace.find('\n', first + 1) - first - 1), "# *** app/main.rb:3:in tick")
            << trace;
        EXPECT_EQ(trace.find("method_missing"), std::string::npos) << trace;
        EXPECT_EQ(report.find(note) != std::string::npos, c.noted) << report;
        EXPECT_NE(report.find(c.holds), std::string::npos) << report;
        if (*c.receiver) {
            size_t at = report.find(c.receiver);
            ASSERT_NE(at, std::string::npos) << report;
            size_t start = report.rfind('\n', at) + 1;
            std::string line = report.substr(start, report.find('\n', at) - start);
            EXPECT_LE(line.size(), 2 + 200 + std::string(" (Range)").size()) << line;
            EXPECT_EQ(report.find("#+end_src", start), report.find('\n', at) + 1 + 2) << "one line: " << report;
        }
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

TEST_F(ObjectReportTest, LogOnceNotifiesOnlyOutsideRecordedRuns)
{
    struct Case { std::vector<std::string> args; const char *notifications; } cases[] = {
        { { "{game}" }, "1" },
        { { "{game}", "--record" }, "0" },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.fixture = "empty_app";
        o.args = c.args;
        o.timeout_s = 30;
        o.files = { { "app/main.rb",
                      "def tick args\n"
                      "  $ticks = ($ticks || 0) + 1\n"
                      "  log_once(:e2e, 'shown once') if $ticks == 2\n"
                      "  if $ticks == 5\n"
                      "    log = $vyr.console.log\n"
                      // The console wraps the notice: its id may be on the next line.
                      "    notes = log.each_index.select { |i| log[i].include?('NOTIFY') && \"#{log[i]} #{log[i + 1]}\".include?('[:e2e]') }\n"
                      "    $vyr.ffi_file.write('notes.txt', notes.length.to_s)\n"
                      "    $vyr.request_quit\n"
                      "  end\n"
                      "end\n" } };
        run = e2e_run(o);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(e2e_read_file(run.game_dir + "/notes.txt"), c.notifications) << c.args.back();
        EXPECT_NE(e2e_read_file(run.install_dir + "/logs/log.txt").find("shown once"), std::string::npos);
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}
