// Numbers, texts, Arrays and the coerced nil as a game sees them in its ticks: the fixture
// writes the answers of a table of calls, the test compares the file.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"

TEST(CoreExtTest, AGameSeesTheCoreExtensionsAnswers)
{
    E2eOptions o;
    o.fixture = "core_ext";
    o.args = { "{game}" };
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string answers = e2e_read_file(run.game_dir + "/answers.txt");
    const char *expected =
        "frame_index 10: 2\n"
        "frame_index 30: 1\n"
        "frame_index 23: 5\n"
        "frame_index 24: nil\n"
        "idiv: [-3, 3]\n"
        "clamp_wrap: [2, 9, 5]\n"
        "numbers: [0, 1, 2, 3]\n"
        "towards: [7, 10]\n"
        "1.5.pos?: raised * ERROR:\n"
        "2.pos?: true\n"
        "4.round(2): 4\n"
        "10.from_top: 710\n"
        "percentage_of: 1\n"
        "wrap: \"hello world\\nfoo\"\n"
        "indent_lines: \"a\\n  b\"\n"
        "characters: [\"hXéllo\", \"hllo\", \"héll\", 104]\n"
        "array plus hash: [1, 2, [:a, 1]]\n"
        "array plus 5: raised * ERROR:\n"
        "product: [[1, 1], [1, 2], [2, 1], [2, 2]]\n"
        "map_2d: [[0, 0, 1], [0, 1, 2], [1, 0, 3], [1, 1, 4]]\n"
        "to_a_pairs: [[1, 2], [3, 4], [5]]\n"
        "copy: [true, false, false]\n"
        "map without a block: Enumerator\n";
    // Only the first strlen(expected) bytes must match, exactly and in this order; if the file is
    // shorter, the shorter prefix fails too, and the ASSERT then skips the looser checks below.
    ASSERT_EQ(answers.substr(0, strlen(expected)), expected) << answers << run.err;
    // What follows the fixed prefix is checked by search only, so the order of these lines and any
    // text after "raised" may vary.
    std::string rest = answers.substr(strlen(expected));
    EXPECT_NE(rest.find("x ||= 0 then nil + 1: raised"), std::string::npos) << rest;
    EXPECT_NE(rest.find("false property then nil.foo: raised"), std::string::npos) << rest;
    EXPECT_NE(rest.find("flag=false\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("player.x = 10: Vyr::OpenEntity 10\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("items[0]: raised"), std::string::npos) << rest;
    EXPECT_NE(rest.find("items[:a]: nil Vyr::OpenEntity\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("next step nil.foo: raised"), std::string::npos) << rest;
    EXPECT_NE(rest.find("late_read=nil\n"), std::string::npos) << rest;
    // The engine's own log must hold the warning for an ambiguous index call, which the answers
    // file cannot show.
    std::string log = e2e_read_file(run.install_dir + "/logs/core_ext.log");
    EXPECT_NE(log.find("Ambiguous indexor invocation."), std::string::npos) << log;
    // Cleanup runs only when no expectation above failed, so a failing run's files stay in place
    // for a maintainer to inspect.
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}
