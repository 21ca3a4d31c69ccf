// The colour methods of game logging in the real executable: on a coloured standard output the
// line itself takes the colour; the log files never hold an escape.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

// The line of text that holds part, without its line feed; "" when none does.
static std::string line_with(const std::string &text, const std::string &part)
{
    size_t at = text.find(part);
    if (at == std::string::npos) {
        return "";
    }
    size_t start = text.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, text.find('\n', at) - start);
}

TEST_F(E2eTest, ColouredLinesAreColouredWholeOnStdoutAndPlainInTheLogFiles)
{
    for (bool coloured : { true, false }) {
        E2eOptions o;
        o.fixture = "empty_app";
        // Standard output here is a pipe: the colour switch stands in for a terminal.
        o.args = { "{game}", "--set", "log.stdout_color", coloured ? "true" : "false" };
        o.files = { { "app/main.rb", "def tick args\n"
                                     "  return unless Kernel.tick_count == 1\n"
                                     "  log_red 'a red line'\n"
                                     "  log_bright_green 'a bright green line'\n"
                                     "  log 'a plain line'\n"
                                     "  $vyr.request_quit\n"
                                     "end\n" } };
        run = e2e_run(o);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string red = line_with(run.out, "a red line");
        std::string green = line_with(run.out, "a bright green line");
        if (coloured) {
            EXPECT_EQ(red.rfind("\33[31m", 0), 0u) << red;
            EXPECT_EQ(green.rfind("\33[32;1m", 0), 0u) << green;
            EXPECT_EQ(line_with(run.out, "a plain line").rfind("\33[97m", 0), 0u) << run.out;
            for (const std::string &line : { red, green }) {
                EXPECT_EQ(line.substr(line.size() - 3), "\33[m") << line;
                EXPECT_EQ(line.find('\33', 1), line.size() - 3) << "one colour, ended once: " << line;
            }
        } else {
            EXPECT_EQ(run.out.find('\33'), std::string::npos) << run.out;
        }
        for (const char *file : { "/logs/log.txt", "/logs/hello-SDL.log" }) {
            std::string text = e2e_read_file(run.install_dir + file);
            EXPECT_NE(text.find("a red line"), std::string::npos) << file;
            EXPECT_EQ(text.find('\33'), std::string::npos) << file << ":\n" << text;
        }
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}
