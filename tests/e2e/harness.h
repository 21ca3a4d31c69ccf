// harness.h - runs the real tessaroven headless on a small game directory and lets a test
// look at what it left: exit status, standard streams, log files, written files and the
// pixels of its PNG screenshots.
//
// Each run gets a fresh temporary directory holding a copy of the executable (SDL's base
// path follows /proc/self/exe, so the copy's directory is the installation directory), a
// copy of the fixture as the game directory, and an empty HOME and XDG_DATA_HOME.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct E2eRun
{
    std::string root;        // the temporary directory
    std::string install_dir; // root/install: the executable's copy, logs during development
    std::string game_dir;    // root/game: the fixture's copy
    std::string home;        // root/home: HOME and XDG_DATA_HOME below it
    int exit_code = -1;      // exit status when it exited
    int signal = 0;          // the signal that ended it, if any
    bool timed_out = false;
    std::string out, err;    // what it wrote to stdout and stderr
};

struct E2eOptions
{
    std::string fixture;            // a folder under tests/e2e, or "" for no game directory
    std::vector<std::string> args;  // after the executable; "{game}" and "{install}" are replaced
    std::vector<std::string> env;   // NAME=VALUE pairs, replacing the harness's own
    int timeout_s = 60;
    bool copy_fixture_into_install = false; // the fixture becomes the installation directory
    std::string fixture_subdir;    // or: the fixture goes to install/<fixture_subdir>
    std::string game_dir_name = "game";       // root/<this> is the game directory
    std::string install_dir_name = "install"; // root/<this> holds the executable's copy
    // Files copied into the installation directory beside the executable, keeping their
    // permissions (the packaging tool, say).
    std::vector<std::string> install_files;
    // Extra files written into the game directory before the run: path, content.
    std::vector<std::pair<std::string, std::string>> files;
    // The same for the installation directory (what a development build wrote in earlier runs).
    std::vector<std::pair<std::string, std::string>> install_written;
    // Files written into the game directory whose content is followed by a hole up to a size
    // (ftruncate): gigabytes of zeros that take no room on disk. Path, content, size.
    struct Hole
    {
        std::string path, content;
        uint64_t size;
    };
    std::vector<Hole> holes;
    // Named pipes made in the game directory before the run; nothing ever writes to them.
    std::vector<std::string> fifos;
    // Symbolic links made in the game directory before the run: path, target ("{root}" in the
    // target is replaced by the run's temporary directory).
    std::vector<std::pair<std::string, std::string>> links;
    // Called once the directories are made and the files above written, before the process
    // starts: for what the lists can't make (a tree nested deeper than a path may name).
    std::function<void(const E2eRun &)> before_start;
    // Called once the process runs, with its pid, while the harness waits for it.
    std::function<void(pid_t, const E2eRun &)> while_running;
    // An earlier run's root: run again there, with what that run left (a restart); the
    // fixture is not copied again.
    std::string restart_in;
};

// Runs to completion (or the timeout, which kills it). The directory stays for inspection;
// e2e_cleanup removes it.
E2eRun e2e_run(const E2eOptions &options);
void e2e_cleanup(const E2eRun &run);

std::string e2e_read_file(const std::string &path); // "" when missing
bool e2e_file_exists(const std::string &path);
// How many times what (not empty) occurs in text, each occurrence after the one before.
size_t e2e_count_of(const std::string &text, const std::string &what);
// Polls until the file exists and contains the text (any content when text is empty).
bool e2e_wait_for(const std::string &path, const std::string &text, int timeout_ms);
// The line the tick-counting games keep in their folder's ticks.txt, its first number their tick
// count: they rewrite it as they step, so a read that meets it between the truncation and the
// write is tried again. e2e_wait_for_ticks polls until the count reaches at_least; false once
// timeout_ms have passed, a guard against a game that stands still.
std::string e2e_ticks_line(const E2eRun &run);
long e2e_ticks(const E2eRun &run);
bool e2e_wait_for_ticks(const E2eRun &run, long at_least, int timeout_ms);

struct E2ePng
{
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgba; // empty when the file could not be decoded
};
E2ePng e2e_load_png(const std::string &path);
// The bytes of a PNG of w x h RGBA pixels, row by row from the top.
std::string e2e_png(unsigned w, unsigned h, const std::vector<uint8_t> &rgba);
// The pixel at (x, y) from the top-left, as 0xRRGGBBAA.
uint32_t e2e_pixel(const E2ePng &png, unsigned x, unsigned y);

// The resident memory (VmRSS) of a running process in KiB, or -1 once it has ended.
long e2e_rss_kib(pid_t pid);

// A loopback port the system has just called free, or 0.
int e2e_free_port();

// A GET or POST to a local URL; answers the status (0 when no answer) and fills body. A POST
// without a content type goes as a form, as a browser's simple POST does.
int e2e_http(const std::string &method, const std::string &url, const std::string &data, std::string *body,
             const std::string &content_type = "");

// A test that runs the engine: its run's directory is removed when the test passed, and kept
// with the run's standard streams printed when it failed, to be looked at.
class E2eTest : public ::testing::Test
{
protected:
    E2eRun run;
    void TearDown() override;
};
