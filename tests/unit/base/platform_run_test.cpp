// platform_run: argument lists reach the program untouched, output of both streams is
// captured in order, exit statuses come back, and programs that can't start are errors.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform_run.h"

namespace fs = std::filesystem;

// Fixture that gives each test a fresh temporary directory, removed again in TearDown, with
// helpers that write shell scripts into it and run a command line through platform_run.
class PlatformRunTest : public ::testing::Test
{
protected:
    fs::path dir;
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array and not a
        // literal; a null return fails SetUp, and the test body is not run.
        char pattern[] = "/tmp/tessaroven-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes a /bin/sh script into dir and returns its full path; the mode defaults to executable,
    // and 0644 gives a file that exists but cannot be run.
    std::string script(const char *name, const std::string &body, mode_t mode = 0755)
    {
        fs::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << body;
        chmod(p.c_str(), mode);
        return p.string();
    }
    // Runs and answers the output; status gets the exit status.
    std::string run(const std::vector<const char *> &args, const char *cwd, int *status)
    {
        // platform_run takes a null-terminated argv, so the list is copied and the terminator
        // added here rather than by every caller.
        std::vector<const char *> argv = args;
        argv.push_back(nullptr);
        PlatformRunResult r;
        EXPECT_EQ(platform_run(argv.data(), cwd, &r), 0) << SDL_GetError();
        *status = r.exit_status;
        // output may be null with a length of zero; the std::string copy is made before SDL_free
        // releases the buffer the result owns.
        std::string out(r.output ? r.output : "", r.output_len);
        SDL_free(r.output);
        return out;
    }
};

TEST_F(PlatformRunTest, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween)
{
    std::string echo = script("args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf ' %s' \"$PWD\"\n");
    int status = -1;
    // Quotes, command substitution and backticks: if any shell parsed this argument, a file named
    // pwned would appear in dir or the bracketed echo would differ.
    const char *tricky = "\"; touch pwned; echo \"$(id)` '";
    std::string out = run({ echo.c_str(), "--only-package", tricky, "" }, dir.c_str(), &status);
    // The empty argument must still arrive as its own "[]", and the script's $PWD shows that cwd
    // was applied.
    EXPECT_EQ(out, "[--only-package][" + std::string(tricky) + "][] " + dir.string());
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(PlatformRunTest, BothStreamsAreCapturedInOrderWithTheExitStatus)
{
    // Stderr lines must be interleaved with stdout in the order written; a script ended by SIGTERM
    // is expected to report 128 + 15 = 143.
    struct Case
    {
        const char *body;
        const char *output;
        int status;
    } cases[] = {
        { "echo one; echo two >&2; echo three\n", "one\ntwo\nthree\n", 0 },
        { "echo failed >&2; exit 3\n", "failed\n", 3 },
        { "kill -TERM $$\n", "", 128 + 15 },
        { "if read line; then echo got; else echo eof; fi\n", "eof\n", 0 }, // stdin is empty, never a terminal
    };
    for (const Case &c : cases) {
        // Every case rewrites the same file, so the cases must run one after another.
        std::string prog = script("case", c.body);
        int status = -1;
        EXPECT_EQ(run({ prog.c_str() }, nullptr, &status), c.output) << c.body;
        EXPECT_EQ(status, c.status) << c.body;
    }
}

TEST_F(PlatformRunTest, ProgramsThatCannotStartAreErrors)
{
    std::string missing = (dir / "missing").string();
    std::string plain = script("plain", "echo no\n", 0644);
    std::string fine = script("fine", "echo yes\n");
    std::string nowhere = (dir / "nowhere").string();
    // A missing file, a file without execute permission, a name found nowhere on PATH, a working
    // script given a nonexistent cwd, and an empty name; each must return -1, leave output null
    // and set an SDL error.
    struct Case
    {
        const char *program;
        const char *cwd;
    } cases[] = {
        { missing.c_str(), nullptr },
        { plain.c_str(), nullptr },
        { "tessaroven-no-such-program-on-path", nullptr },
        { fine.c_str(), nowhere.c_str() },
        { "", nullptr },
    };
    for (const Case &c : cases) {
        const char *argv[] = { c.program, nullptr };
        PlatformRunResult r;
        EXPECT_EQ(platform_run(argv, c.cwd, &r), -1) << c.program;
        EXPECT_EQ(r.output, nullptr);
        EXPECT_STRNE(SDL_GetError(), "") << c.program;
    }
}

TEST_F(PlatformRunTest, LongOutputIsKeptUpToTheCapAndTheProgramStillEnds)
{
    // The script writes 20000000 bytes; only the first PLATFORM_RUN_MAX_OUTPUT are kept, all of
    // them x, and exit status 7 must still come back after the excess.
    std::string prog = script("long", "head -c 20000000 /dev/zero | tr '\\0' x; exit 7\n");
    int status = -1;
    std::string out = run({ prog.c_str() }, nullptr, &status);
    EXPECT_EQ(out.size(), PLATFORM_RUN_MAX_OUTPUT);
    EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);
    EXPECT_EQ(status, 7);
}
