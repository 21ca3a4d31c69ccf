// Method tracing in the real engine: a game that traces its player Hash at the top of every
// tick runs on with bounded memory and its calls in logs/trace.txt, and a call traced once is
// written by the end of its tick, with no later trace! or exception to flush it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "harness.h"

namespace
{

// The player as the manual writes one, a Hash, traced at the top of tick as the trace file's hint
// says; another Hash of the game's is used the same way and must stay untraced.
const char *const HASH_PLAYER_MAIN = "def tick args\n"
                                     "  args.state.player ||= { x: 0, hp: 3 }\n"
                                     "  trace!(args.state.player)\n"
                                     "  player = args.state.player\n"
                                     "  player.store(:x, player.fetch(:x) + 1)\n"
                                     "  other = { x: 0 }\n"
                                     "  other.store(:x, -1)\n"
                                     "  t = Kernel.tick_count\n"
                                     "  $vyr.ffi_file.write('ticks.txt', t.to_s) if t % 10 == 0\n"
                                     "  $vyr.request_quit if t >= 300\n"
                                     "end\n";

// One call on a game object traced at tick 0, made at tick 5; the game goes on without tracing
// or raising again.
const char *const OBJECT_MAIN = "class Mover\n"
                                "  def step(n)\n"
                                "    n\n"
                                "  end\n"
                                "end\n"
                                "\n"
                                "def tick args\n"
                                "  t = Kernel.tick_count\n"
                                "  if t == 0\n"
                                "    $mover = Mover.new\n"
                                "    trace!($mover)\n"
                                "  end\n"
                                "  $mover.step(t) if t == 5\n"
                                "  $vyr.ffi_file.write('ticks.txt', t.to_s)\n"
                                "end\n";

} // namespace

class TraceTest : public E2eTest
{
};

TEST_F(TraceTest, TracingAHashPlayerEveryTickKeepsTheGameRunningWithBoundedMemory)
{
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.timeout_s = 120;
    o.files = { { "app/main.rb", HASH_PLAYER_MAIN } };
    long baseline = -1, peak = -1;
    bool killed = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        // Memory is sampled from the tenth tick to the end of the run; an engine past 1.5 GiB
        // is stopped at once, so an unfixed one can't take the shared machine's memory.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        bool started = false;
        while (std::chrono::steady_clock::now() < deadline) {
            long rss = e2e_rss_kib(pid);
            if (rss < 0) {
                break;
            }
            if (!started && e2e_ticks(r) >= 10) {
                started = true;
                baseline = rss;
            }
            if (started) {
                peak = std::max(peak, rss);
            }
            if (rss > 1536L * 1024) {
                killed = true;
                kill(pid, SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    run = e2e_run(o);
    ASSERT_FALSE(killed) << "the engine grew past 1.5 GiB";
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_ticks(run), 300) << "the game stopped stepping";
    std::string trace = e2e_read_file(run.install_dir + "/logs/trace.txt");
    EXPECT_EQ(e2e_count_of(trace, "Tracing store on Hash."), 1u) << trace.substr(0, 2000);
    EXPECT_EQ(e2e_count_of(trace, "fetch(:x)"), 301u) << trace.substr(0, 2000);
    EXPECT_NE(trace.find("store(:x, 301)"), std::string::npos) << "the last tick's calls";
    EXPECT_EQ(e2e_count_of(trace, "store(:x, -1)"), 0u) << "another Hash was traced";
    // Bounded: the tracer keeps nothing per tick (the trace file is a few hundred KiB).
    ASSERT_GT(baseline, 0);
    RecordProperty("rss_baseline_kib", std::to_string(baseline));
    RecordProperty("rss_peak_kib", std::to_string(peak));
    EXPECT_LT(peak - baseline, 64L * 1024) << "RSS went from " << baseline << " KiB to " << peak << " KiB";
}

TEST_F(TraceTest, ATracedCallIsInTheTraceFileByTheEndOfItsTick)
{
    E2eOptions o;
    o.fixture = "empty_app";
    o.args = { "{game}" };
    o.timeout_s = 90;
    o.files = { { "app/main.rb", OBJECT_MAIN } };
    bool stepped = false, written = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        stepped = e2e_wait_for_ticks(r, 30, 60000);
        written = stepped && e2e_wait_for(r.install_dir + "/logs/trace.txt", "step(5)", 10000);
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    ASSERT_TRUE(stepped) << "the game did not reach tick 30";
    EXPECT_TRUE(written) << e2e_read_file(run.install_dir + "/logs/trace.txt");
    EXPECT_EQ(run.exit_code, 0) << run.err;
}
