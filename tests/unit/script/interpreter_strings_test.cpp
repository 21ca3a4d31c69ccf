// The interpreter's String methods on long and non-ASCII text, in a bare interpreter: a table of
// calls answers what the interpreter answered before its character walks changed, and gsub, sub,
// split, index from a position, slicing, each_line and each_char cost work in proportion to the
// text. Work is what the interpreter counts (mrb->str_walked: the bytes its character walks and
// searches step over), which no load on the machine changes: walking character positions from the
// start of the text at every step made it grow with the square of the text.
#include <gtest/gtest.h>

#include "unit/bare_interpreter.h"

TEST(InterpreterStrings, EveryCaseAnswersWhatItAnsweredBeforeTheWalksChanged)
{
    mrb_state *mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    std::string expected = bare_interpreter_data("strings/string_cases_expected.txt");
    ASSERT_GT(expected.size(), 50000u) << "tests/data/strings/string_cases_expected.txt";
    std::istringstream want(expected), got(bare_interpreter_run(mrb, bare_interpreter_data("strings/string_cases.rb")));
    std::string w, g;
    int lines = 0, differing = 0;
    while (std::getline(want, w)) {
        lines++;
        if (!std::getline(got, g)) {
            ADD_FAILURE() << "the answers end at line " << lines << ", before " << w;
            break;
        }
        if (g != w && ++differing <= 20) {
            ADD_FAILURE() << "expected " << w << "\n     got " << g;
        }
    }
    EXPECT_EQ(differing, 0) << "of " << lines << " cases";
    EXPECT_FALSE(std::getline(got, g)) << "more answers than expected, from " << g;
    mrb_close(mrb);
}

struct WalkCase
{
    const char *name;
    const char *setup; // makes $s from $n
    const char *work;  // what is counted
};

// The bytes walked by the case's work on the text made for n.
static uint64_t walked(mrb_state *mrb, const WalkCase &c, long n)
{
    std::string setup = "$n = " + std::to_string(n) + "; " + c.setup + "; nil";
    EXPECT_EQ(bare_interpreter_run(mrb, setup), "") << c.name;
    uint64_t before = mrb->str_walked;
    std::string answer = bare_interpreter_run(mrb, std::string(c.work) + "; nil");
    EXPECT_EQ(answer, "") << c.name;
    return mrb->str_walked - before;
}

// Work in proportion to the text: twice the text, at most a little over twice the work, and no
// more than a few bytes walked per byte of text.
static void expect_linear(mrb_state *mrb, const WalkCase &c, long n, long bytes_per_n)
{
    uint64_t once = walked(mrb, c, n), twice = walked(mrb, c, 2 * n);
    EXPECT_LE(twice, once * 21 / 10 + 64) << c.name << ": " << once << " bytes walked for n = " << n << ", " << twice
                                          << " for twice that";
    EXPECT_LE(once, (uint64_t)(8 * bytes_per_n * n)) << c.name << " walked " << once << " bytes";
}

// The request text that froze the development server, and games' own long texts: 1 MB with
// 100,000 matches.
TEST(InterpreterStrings, GsubOverAMegabyteWithAHundredThousandMatchesCostsItsLength)
{
    mrb_state *mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    const WalkCase cases[] = {
        { "ASCII", "$s = '123456789&' * $n", "$t = $s.gsub('&', '&amp;')" },
        { "UTF-8", "$s = '1234567é&' * $n", "$t = $s.gsub('&', '&amp;')" },
    };
    for (const WalkCase &c : cases) {
        expect_linear(mrb, c, 100000, 10);
    }
    EXPECT_EQ(bare_interpreter_run(mrb, "$t.bytesize"), "2800000"); // the last, twice 100,000 pieces of 14 bytes
    EXPECT_EQ(bare_interpreter_run(mrb, "$t[-13..-1]"), "1234567é&amp;");
    mrb_close(mrb);
}

TEST(InterpreterStrings, LongTextsCostTheirLengthNotItsSquare)
{
    mrb_state *mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    // $s is about 10 * $n bytes in each
    const WalkCase cases[] = {
        { "gsub with a block", "$s = 'é234567,' * $n", "$s.gsub(',') { |m| m + m }" },
        { "gsub with \\` and \\0", "$s = 'é234567,' * ($n / 100)", "$s.gsub(',', '\\\\0\\\\`')" },
        { "gsub of the empty string", "$s = 'é' * (5 * $n)", "$s.gsub('', '-')" },
        { "sub near the end", "$s = 'é' * (5 * $n) + ','", "$s.sub(',', ';')" },
        { "split", "$s = 'é234567,' * $n", "$s.split(',')" },
        { "split into characters", "$s = 'é' * (5 * $n)", "$s.split('')" },
        { "index from a position", "$s = '123456789,' * $n", "i = 0; i += 1 while (i = $s.index(',', i))" },
        { "index from the end", "$s = '1234567é,' * $n", "$s.index(',', -5)" },
        { "peeling characters off the front, as s[1..-1]", "$s = '/' * (10 * $n) + 'é'",
          "s = $s; s = s[1..-1] while s.start_with?('/')" },
        { "peeling characters off the back, as s[0...-1], then a long s[0, len]", "$s = 'é' + '/' * (10 * $n)",
          "s = $s; s = s[0...-1] while s.end_with?('/'); $s[0, 2 * $n]" },
        { "s[i] through ASCII text", "$s = 'a' * (10 * $n)", "i = 0; i += 1 while $s[i]" },
        { "s[-i] and s[-i, 2] near the end", "$s = 'é' * (5 * $n)", "$n.times { |i| $s[-1 - i % 8]; $s[-1 - i % 8, 2] }" },
        { "s[a..b] near both ends", "$s = 'é' * (5 * $n)", "$n.times { |i| $s[i % 8..-1 - i % 8]; $s[-1 - i % 8..-1] }" },
        { "each_line", "$s = ('é' * 4 + \"\\n\") * $n", "$s.each_line { |l| l }" },
        { "each_char", "$s = 'é' * (5 * $n)", "$s.each_char { |c| c }" },
    };
    for (const WalkCase &c : cases) {
        expect_linear(mrb, c, 20000, 10);
    }
    mrb_close(mrb);
}
