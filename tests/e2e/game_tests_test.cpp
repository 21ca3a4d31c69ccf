// The games' test runner in the real executable: --test FILE loads the file, runs its tests,
// logs the summary to logs/log.txt and exits 1 when a test failed or was invalid, or when the
// file itself failed to load.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness.h"

// The runner's report for a test method taking one parameter instead of "args, assert". It is
// matched verbatim as a substring, so every line break and punctuation mark must stay exactly as
// the runner logs it.
static const char *SIGNATURE_TEXT =
    "TEST METHOD INVALID:\n"
    "I found a test method called :focus_test_one_parameter. But it needs to have\n"
    "the following method signature:\n"
    "#+begin_src\n"
    "def focus_test_one_parameter args, assert\n"
    "\n"
    "end\n"
    "#+end_src\n"
    "Please update the method signature to match the code above. If you\n"
    "did not intend this to be a test method. Rename the method so it does\n"
    "not start with \"test_\".\n";

// Logged in the summary's Inconclusive section; the tests/twice.rb case requires it to appear
// exactly once although that run produces two summaries.
static const char *NOTE_TEXT = "NOTE FOR INCONCLUSIVE TESTS: No assertion was performed in the test.\n"
                               "Add assert.ok! at the end of the test if you are using your own assertions.\n";

// Each case runs the game_tests fixture with --test FILE in a fresh root and checks the exit
// status, that every text is somewhere in install/logs/log.txt, and that every absent text is
// nowhere in it.
TEST(GameTestsE2e, TestRunsLogTheirOutcomesAndExitOneOnlyWhenATestFailed)
{
    struct Case
    {
        const char *file;
        int exit_code;
        // Each is looked up independently with find, so their order relative to one another is not
        // checked.
        std::vector<std::string> texts; // each appears in logs/log.txt
        // Substrings that must never appear; for tests/focused.rb the unfocused method's name must
        // be missing, so it was never run while focus_ methods exist.
        std::vector<std::string> absent;
    } cases[] = {
        { "tests/focused.rb",
          1,
          { "* TEST: vyr.test.start has been invoked.\n",
            "** Running: focus_test_one_parameter\n" + std::string(SIGNATURE_TEXT),
            "** Running: focus_test_asserts_nothing\nInconclusive.\n",
            "** Running: focus_test_fails\nFailed.\n",
            "** Running: focus_test_passes\nPassed.\n",
            "** Summary\n*** Passed\n1 test(s) passed.\n**** :focus_test_passes\n*** Inconclusive\n" +
                std::string(NOTE_TEXT) + "\n1 test(s) inconclusive.\n**** :focus_test_asserts_nothing\n"
                "*** Failed\n1 test(s) failed.\n**** Test name: :focus_test_fails\n"
                "actual:\n(nil)\n\ndid not equal\n\nexpected:\n1\nnothing there\n** Backtrace:\n*** " },
          { "test_not_focused" } },
        { "tests/passing.rb",
          0,
          { "** Summary\n*** Passed\n2 test(s) passed.\n", "*** Inconclusive\n0 test(s) inconclusive.\n*** Failed\n0 test(s) failed.\n" },
          { "NOTE FOR", "Failed." } },
        { "tests/none.rb",
          0,
          { "* TEST: vyr.test.start has been invoked.\nNo tests were found. To create a test. Define a method\n"
            "that begins with test_. For example:\n#+begin_src\ndef test_game_over args, assert\n\nend\n#+end_src\n" },
          { "** Summary" } },
        { "tests/twice.rb",
          0,
          { "*** Passed\n1 test(s) passed.\n",
            "*** Passed\n2 test(s) passed.\n**** :test_passes\n**** :test_passes\n*** Inconclusive\n"
            "2 test(s) inconclusive.\n**** :test_silent\n**** :test_silent\n*** Failed\n0 test(s) failed.\n" },
          {} },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.fixture = "game_tests";
        o.args = { "{game}", "--test", c.file };
        // restart_in stays empty, so each case gets its own fresh temporary root and log.
        E2eRun run = e2e_run(o);
        std::string log = e2e_read_file(run.install_dir + "/logs/log.txt");
        EXPECT_EQ(run.exit_code, c.exit_code) << c.file << "\n" << run.err;
        for (const std::string &text : c.texts) {
            EXPECT_NE(log.find(text), std::string::npos) << c.file << ": no\n" << text << "\nin\n" << log;
        }
        for (const std::string &text : c.absent) {
            EXPECT_EQ(log.find(text), std::string::npos) << c.file << ": " << text;
        }
        // tests/twice.rb runs the tests twice in one game: the second summary counts both rounds
        // (2 passed, :test_passes listed twice), yet the inconclusive note is logged only once
        // across both summaries.
        if (std::string(c.file) == "tests/twice.rb") {
            EXPECT_EQ(e2e_count_of(log, NOTE_TEXT), 1u) << log;
            EXPECT_EQ(e2e_count_of(log, "** Summary\n"), 2u) << log;
        }
        // HasFailure also reports failures from earlier cases, so once one case fails, every later
        // case keeps its directory too.
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

// A file that fails to parse or raises while loading, given to --test or to --eval with --no-tick,
// must be reported in install/logs/gametests.log and make the run exit with status 1 promptly
// instead of hanging.
TEST(GameTestsE2e, AStartUpFileThatFailsToLoadIsReportedAndEndsTheRunWithStatusOne)
{
    struct Case
    {
        std::vector<std::string> args;
        const char *report; // a text of the load failure's report in the engine's log
    } cases[] = {
        { { "--test", "tests/broken_syntax.rb" }, "** Failed to reload tests/broken_syntax.rb." },
        { { "--test", "tests/raises_at_load.rb" }, "raised while loading" },
        { { "--eval", "tests/broken_syntax.rb", "--no-tick" }, "** Failed to reload tests/broken_syntax.rb." },
        { { "--eval", "tests/raises_at_load.rb", "--no-tick" }, "raised while loading" },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.fixture = "game_tests";
        o.args = { "{game}" };
        o.args.insert(o.args.end(), c.args.begin(), c.args.end());
        // A hung run would be killed at 30 s and flagged timed_out; the 20 s bound on took_s
        // additionally demands an exit well before that kill.
        o.timeout_s = 30;
        auto started = std::chrono::steady_clock::now();
        E2eRun run = e2e_run(o);
        double took_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::string log = e2e_read_file(run.install_dir + "/logs/gametests.log");
        // c.args[1] is the file name, because every case's arguments start with the mode flag.
        EXPECT_FALSE(run.timed_out) << c.args[1];
        EXPECT_EQ(run.exit_code, 1) << c.args[1] << "\n" << run.err;
        EXPECT_LT(took_s, 20.0) << c.args[1];
        EXPECT_NE(log.find(c.report), std::string::npos) << c.args[1] << ":\n" << log;
        // A "** Summary" in log.txt would mean tests ran anyway, so its absence shows the load
        // failure stopped the run before any test.
        EXPECT_EQ(e2e_read_file(run.install_dir + "/logs/log.txt").find("** Summary"), std::string::npos)
            << "no tests run from a file that failed";
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}
