// The engine's command line and the command-line text handed to the runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cmdline.h"

// Filled by the callback passed to argv_text_build; each test clears it first.
static std::vector<std::string> warned;

static void record_warning(const char *arg)
{
    warned.push_back(arg);
}

TEST(ArgvText, LeavesOutArgumentsPastTheLimitAndEveryLaterOne)
{
    // 50 + 1 + 150 = 201 fits, but adding " " and the 60 b's gives 262, over the limit. The
    // one-character "c" would fit, yet it is left out as well.
    std::string exe(50, 'e'), first(150, 'a'), second(60, 'b'), third = "c";
    char *argv[] = { exe.data(), first.data(), second.data(), third.data() };
    char text[ARGV_TEXT_SIZE];
    warned.clear();
    argv_text_build(4, argv, text, record_warning);
    // Each kept argument is followed by a space, including the last one.
    EXPECT_EQ(std::string(text), exe + " " + first + " ");
    EXPECT_EQ(warned, (std::vector<std::string>{ second, third })) << "once one is left out, all later ones are";
    for (int i = (int)strlen(text); i < ARGV_TEXT_SIZE; i++) {
        ASSERT_EQ(text[i], '\0') << "zero-filled after the text";
    }
}

TEST(ArgvText, ExactLimitIsKept)
{
    std::string exe(100, 'e'), arg(153, 'a'); // 100 + 1 + 153 = 254 > 253: left out
    std::string fits(152, 'f');               // 100 + 1 + 152 = 253: kept
    char *argv1[] = { exe.data(), arg.data() };
    char *argv2[] = { exe.data(), fits.data() };
    char text[ARGV_TEXT_SIZE];
    warned.clear();
    argv_text_build(2, argv1, text, record_warning);
    EXPECT_EQ(warned.size(), 1u);
    warned.clear();
    argv_text_build(2, argv2, text, record_warning);
    EXPECT_TRUE(warned.empty());
    // 100 + 1 + 152 = 253, plus the trailing space, makes 254.
    EXPECT_EQ(strlen(text), 254u) << "never more than 254 characters";
}

TEST(CommandLine, GameDirectoryAndFatalOptions)
{
    // The first non-option argument is the game directory and "-" is skipped. "--eval" or "--test"
    // before a game directory is fatal, but after one it is not. "--set" takes the two arguments
    // after it, so "game" after "a b" is the directory, and "--set name" with no value after the
    // directory is not fatal.
    struct Case { std::vector<const char *> args; const char *game_dir; bool production; bool fatal; } cases[] = {
        { { "x", "game", "other" }, "game", false, false },
        { { "x", "---production", "game" }, "game", true, false },
        { { "x", "-", "game" }, "game", false, false },
        { { "x", "--eval", "a.rb" }, nullptr, false, true },
        { { "x", "game", "--eval", "a.rb" }, "game", false, false },
        { { "x", "--test" }, nullptr, false, true },
        { { "x", "game", "--set", "name" }, "game", false, false },
        { { "x", "--set", "a", "b", "game" }, "game", false, false },
    };
    for (const Case &c : cases) {
        std::vector<char *> argv;
        for (const char *a : c.args) {
            argv.push_back((char *)a);
        }
        CommandLine cl = cmdline_parse((int)argv.size(), argv.data());
        EXPECT_STREQ(cl.game_dir, c.game_dir) << c.args[1];
        EXPECT_EQ(cl.production, c.production) << c.args[1];
        EXPECT_EQ(cl.fatal != nullptr, c.fatal) << c.args[1];
    }
}
