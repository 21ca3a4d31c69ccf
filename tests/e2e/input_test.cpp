// Real input into the real executable: an X server of its own (Xvfb), a window on it, and
// xdotool moving the mouse and typing a key; the game writes what args.inputs saw.
// Skipped when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "harness.h"

static bool installed(const char *program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

// An Xvfb on a display number it picks itself (-displayfd), killed at the end of the test.
class XServer
{
public:
    pid_t pid = -1;
    int display = -1;

    bool start()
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
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        char text[16] = {};
        ssize_t n = 0, got;
        while (n < (ssize_t)sizeof text - 1 && (got = read(fds[0], text + n, sizeof text - 1 - n)) > 0) {
            n += got;
            if (text[n - 1] == '\n') {
                break;
            }
        }
        close(fds[0]);
        if (n <= 0) {
            return false;
        }
        display = atoi(text);
        return true;
    }

    ~XServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Runs xdotool on that display; answers its standard output without the last line feed.
static std::string xdotool(int display, const std::string &args)
{
    std::string command = "DISPLAY=:" + std::to_string(display) + " timeout 10 xdotool " + args + " 2>&1";
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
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

TEST(InputE2e, TheGameSeesAKeyTypedAndTheMouseMovedInItsWindow)
{
    if (!installed("Xvfb") || !installed("xdotool")) {
        GTEST_SKIP() << "Xvfb and xdotool are needed for real window input";
    }
    XServer x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";

    E2eOptions o;
    o.fixture = "input";
    o.args = { "{game}" };
    o.env = { "DISPLAY=:" + std::to_string(x.display), "SDL_VIDEODRIVER=x11" };
    o.timeout_s = 90;
    std::string driven;
    o.while_running = [&](pid_t, const E2eRun &r) {
        if (!e2e_wait_for(r.game_dir + "/ready.txt", "yes", 30000)) {
            driven = "the game never got ready";
            return;
        }
        std::string window = xdotool(x.display, "search --sync --onlyvisible --name '^Input Test$'");
        window = window.substr(0, window.find('\n'));
        // The 1280x720 window sits in the middle of the 1920x1080 screen; no window manager
        // moves it, so window coordinates are canvas coordinates.
        driven += xdotool(x.display, "mousemove --sync --window " + window + " 300 200");
        driven += xdotool(x.display, "windowfocus --sync " + window);
        // Held for a while, so the press and the release fall into different ticks.
        driven += xdotool(x.display, "keydown a sleep 0.3 keyup a");
        e2e_wait_for(r.game_dir + "/seen.txt", "released=a", 10000);
    };
    E2eRun run = e2e_run(o);
    std::string seen = e2e_read_file(run.game_dir + "/seen.txt");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(seen.find("mouse=300.0,520.0\n"), std::string::npos)
        << "window (300, 200) is canvas (300, 200), grid (0.0 + 300, 720 - 200.0)\n" << seen << driven;
    EXPECT_NE(seen.find("key=a\nchar=a\n"), std::string::npos) << seen << driven;
    EXPECT_NE(seen.find("released=a\n"), std::string::npos) << seen << driven;
    EXPECT_NE(seen.find("text=a\n"), std::string::npos) << seen << driven;
    if (!HasFailure()) {
        e2e_cleanup(run);
    } else {
        fprintf(stderr, "kept %s\nstderr:\n%s\n", run.root.c_str(), run.err.c_str());
    }
}
