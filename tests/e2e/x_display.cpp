// x_display.cpp - starts and stops the private X server and runs X clients (xdotool) on it.
#include "x_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

bool x_display_installed(const char *program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

bool x_display_tools_installed()
{
    return x_display_installed("Xvfb") && x_display_installed("xdotool");
}

// Xvfb given -displayfd writes the display number it picked, then a line feed, to that descriptor,
// and the pipe carries it back to this process. The child closes the read end, sends its error
// stream to /dev/null and execs. If the exec fails, _exit(127) ends the child without running any
// of the test's code.
bool XDisplay::start()
{
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        FILE *null_out = freopen("/dev/null", "w", stderr);
        (void)null_out;
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               (char *)nullptr);
        _exit(127);
    }
    // Closing the write end here makes read see end of file if the child dies without writing,
    // rather than block.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    char text[16] = {};
    ssize_t n = 0, got;
    // Reads at most 15 bytes, so text stays NUL-terminated for atoi. The loop stops at a line
    // feed, at end of file or on an error.
    while (n < (ssize_t)sizeof text - 1 && (got = read(fds[0], text + n, sizeof text - 1 - n)) > 0) {
        n += got;
        if (text[n - 1] == '\n') {
            break;
        }
    }
    close(fds[0]);
    // Nothing came back. pid stays set, so the destructor still ends and reaps the child.
    if (n <= 0) {
        return false;
    }
    // atoi stops at the line feed: "99\n" gives display 99.
    display = atoi(text);
    return true;
}

XDisplay::~XDisplay()
{
    // Only a real child is signalled. waitpid leaves no zombie and makes sure the server has
    // exited before this object is gone.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::string x_display_run(int display, const std::string &command)
{
    // DISPLAY is set for this one command only, and timeout caps it at 10 s. 2>&1 brings its
    // errors back in the answer.
    std::string line = "DISPLAY=:" + std::to_string(display) + " timeout 10 " + command + " 2>&1";
    std::string out;
    // If popen fails, the answer is empty.
    if (FILE *p = popen(line.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) {
            out += buf;
        }
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string x_display_xdotool(int display, const std::string &args)
{
    return x_display_run(display, "xdotool " + args);
}

std::vector<std::string> x_display_env(const XDisplay &x)
{
    return { "DISPLAY=:" + std::to_string(x.display), "SDL_VIDEODRIVER=x11" };
}

std::string x_display_find_window(int display, const std::string &title)
{
    std::string window;
    // The loop tries up to 6 times while the answer is empty or does not start with a digit, as
    // happens with an error message. The title goes inside single quotes, anchored by ^ and $, so
    // xdotool reads any regex characters in it as a pattern.
    for (int i = 0; i < 6 && (window.empty() || !isdigit((unsigned char)window[0])); i++) {
        window = x_display_xdotool(display, "search --sync --onlyvisible --name '^" + title + "$'");
    }
    // When several windows match, only the first id is kept. On an empty answer, window[0] is the
    // terminating '\0', so empty is returned.
    window = window.substr(0, window.find('\n'));
    return isdigit((unsigned char)window[0]) ? window : std::string();
}

void XWindowTest::SetUp()
{
    // GTEST_SKIP ends SetUp and marks the test skipped, not failed.
    if (!x_display_tools_installed()) {
        GTEST_SKIP() << "Xvfb and xdotool are needed for real window input";
    }
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
}

E2eOptions XWindowTest::window_game(const char *fixture)
{
    E2eOptions o;
    o.fixture = fixture;
    o.args = { "{game}" };
    o.env = x_display_env(x);
    o.timeout_s = 90;
    return o;
}

bool XWindowTest::focus_when_ready(const E2eRun &r, const std::string &title, std::string *driven)
{
    // If no window is found, window is empty and windowfocus gets no id. The method still returns
    // true, and xdotool's complaint ends up in *driven.
    if (!e2e_wait_for(r.game_dir + "/ready.txt", "yes", 30000)) {
        return false;
    }
    window = x_display_find_window(x.display, title);
    *driven += x_display_xdotool(x.display, "windowfocus --sync " + window);
    return true;
}
