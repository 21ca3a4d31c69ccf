// A render thread stuck in the window system (its X server stopped) while the game's ticks go
// on: a quit asked for then still ends the run, and the log names the render thread as the one
// that held it, not the game's tick. Skipped when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "x_display.h"

class RenderStallE2e : public XWindowTest
{
};

// Lets a stopped X server go on when the test ends, however it ends: the server is ended with
// SIGTERM, which a stopped process only receives once it goes on.
struct ContinueOnExit
{
    pid_t pid;
    ~ContinueOnExit() { kill(pid, SIGCONT); }
};

TEST_F(RenderStallE2e, AQuitHeldByAStuckRenderThreadNamesTheRenderThread)
{
    E2eOptions o = window_game("render_stall");
    o.env.push_back("SDL_AUDIODRIVER=dummy");
    ContinueOnExit resume = { x.pid };
    long ticks_at_quit = -1;
    std::string stage;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!e2e_wait_for_ticks(r, 30, 30000)) {
            stage = "the game never ticked";
            return;
        }
        kill(x.pid, SIGSTOP);
        // The render thread's next frame waits on the server for good; the ticks don't.
        usleep(1000 * 1000);
        ticks_at_quit = e2e_ticks(r);
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    kill(x.pid, SIGCONT);
    ASSERT_EQ(stage, "");
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_GT(e2e_ticks(run), ticks_at_quit) << "the ticks went on after the quit was asked for";
    std::string log = e2e_read_file(run.install_dir + "/logs/render_stall.log");
    EXPECT_NE(log.find("Quitting: the render thread did not end its loop within 5 seconds."), std::string::npos) << log;
    EXPECT_EQ(log.find("the game's tick did not return"), std::string::npos) << log;
}
