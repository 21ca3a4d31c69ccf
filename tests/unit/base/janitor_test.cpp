// The janitor: workers by CPU count and the priority they run at, where slot -1 and
// out-of-range slots go, job order, the render loop's run of the shared slot, and shutdown.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <thread>
#include <vector>

#include "base/janitor.h"
#include "unit/sdl_alloc_fail.h"

struct Recorder
{
    SDL_threadID thread = 0;
    int nice = -100; // the running thread's scheduling niceness (per thread on Linux)
    SDL_sem *done = SDL_CreateSemaphore(0);
    ~Recorder() { SDL_DestroySemaphore(done); }
};

static void record_thread(void *arg)
{
    Recorder *r = (Recorder *)arg;
    r->thread = SDL_ThreadID();
    r->nice = getpriority(PRIO_PROCESS, 0);
    SDL_SemPost(r->done);
}

static void append_index(void *arg)
{
    std::pair<std::vector<int> *, int> *p = (std::pair<std::vector<int> *, int> *)arg;
    p->first->push_back(p->second);
}

static void noop(void *) {}

class JanitorTest : public ::testing::Test
{
protected:
    void start(int cpus)
    {
        janitor_set_cpu_count(cpus);
        ASSERT_TRUE(janitor_init());
        janitor_set_cpu_count(0);
    }
    void TearDown() override { janitor_shutdown(); }
};

// The worker that writes the log batches runs at the priority of the thread that started it: at
// the lowest one it got almost no processor beside busy processes, and the quit waited for it.
TEST_F(JanitorTest, WorkersFollowTheCpuCountAndSlotMinusOneIsTheLastAtNormalPriority)
{
    int own_nice = getpriority(PRIO_PROCESS, 0);
    struct Case { int cpus; int workers; } cases[] = {
        { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 1 }, { 5, 2 }, { 6, 3 }, { 7, 4 }, { 8, 4 }, { 64, 4 },
    };
    for (const Case &c : cases) {
        start(c.cpus);
        ASSERT_EQ(janitor_thread_count(), c.workers) << c.cpus << " CPUs";
        for (int slot = 1; slot <= c.workers; slot++) {
            const char *name;
            ASSERT_TRUE(janitor_slot_thread(slot, nullptr, &name));
            EXPECT_EQ(std::string(name), "janitor" + std::to_string(slot));
        }
        EXPECT_FALSE(janitor_slot_thread(c.workers + 1, nullptr, nullptr));

        Recorder r;
        ASSERT_TRUE(janitor_submit(record_thread, &r, -1, false));
        if (c.workers == 0) {
            // The job waits for the render loop's run of the shared slot.
            SDL_Delay(5);
            EXPECT_EQ(r.thread, 0u);
            janitor_run_pending();
            EXPECT_EQ(r.thread, SDL_ThreadID());
        } else {
            ASSERT_EQ(SDL_SemWaitTimeout(r.done, 30000), 0);
            SDL_threadID last;
            ASSERT_TRUE(janitor_slot_thread(c.workers, &last, nullptr));
            EXPECT_EQ(r.thread, last) << c.cpus << " CPUs";
            EXPECT_EQ(r.nice, own_nice) << c.cpus << " CPUs";
        }
        janitor_shutdown();
    }
}

TEST_F(JanitorTest, OutOfRangeSlotGoesToTheSharedSlotAndAWorkerRunsIt)
{
    start(5);
    Recorder r;
    ASSERT_TRUE(janitor_submit(record_thread, &r, 7, false));
    ASSERT_EQ(SDL_SemWaitTimeout(r.done, 30000), 0);
    SDL_threadID w1, w2;
    ASSERT_TRUE(janitor_slot_thread(1, &w1, nullptr));
    ASSERT_TRUE(janitor_slot_thread(2, &w2, nullptr));
    EXPECT_TRUE(r.thread == w1 || r.thread == w2);
}

TEST_F(JanitorTest, SharedSlotRunsInOrderWithFrontSubmissionsFirst)
{
    start(3);
    std::vector<int> order;
    std::pair<std::vector<int> *, int> a{ &order, 1 }, b{ &order, 2 }, c{ &order, 3 };
    ASSERT_TRUE(janitor_submit(append_index, &a, -1, false));
    ASSERT_TRUE(janitor_submit(append_index, &b, 0, false));
    ASSERT_TRUE(janitor_submit(append_index, &c, 0, true));
    janitor_run_pending();
    EXPECT_EQ(order, (std::vector<int>{ 3, 1, 2 }));
    janitor_run_pending();
    EXPECT_EQ(order.size(), 3u);

    // Shutdown with no workers runs what is still queued, then refuses more.
    std::pair<std::vector<int> *, int> d{ &order, 4 };
    ASSERT_TRUE(janitor_submit(append_index, &d, -1, false));
    janitor_shutdown();
    EXPECT_EQ(order.back(), 4);
    EXPECT_FALSE(janitor_submit(noop, nullptr, -1, false));
}

static void wait_for_gate(void *gate)
{
    SDL_SemWait((SDL_sem *)gate);
}

TEST_F(JanitorTest, ShutdownRefusesSharedJobsAndDrainsTheLastWorker)
{
    start(5);
    SDL_sem *gate = SDL_CreateSemaphore(0);
    std::vector<int> order;
    std::vector<std::pair<std::vector<int> *, int>> args;
    for (int i = 0; i < 100; i++) {
        args.push_back({ &order, i });
    }
    ASSERT_TRUE(janitor_submit(wait_for_gate, gate, -1, false)); // holds the worker busy
    for (auto &a : args) {
        ASSERT_TRUE(janitor_submit(append_index, &a, -1, false));
    }

    std::thread stopper(janitor_shutdown);
    bool refused = false;
    for (int tries = 0; tries < 5000 && !refused; tries++) {
        refused = !janitor_submit(noop, nullptr, 0, false);
        if (!refused) {
            SDL_Delay(1);
        }
    }
    EXPECT_TRUE(refused);
    SDL_SemPost(gate);
    stopper.join();
    SDL_DestroySemaphore(gate);

    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(janitor_thread_count(), 0);
}

TEST_F(JanitorTest, WithoutMemoryThereAreNoWorkersAndSubmissionsAreRefused)
{
    SDL_ClearError(); // SDL allocates this thread's error slot on first use: not while failing
    {
        SdlAllocFailure fail;
        start(8);
    }
    EXPECT_EQ(janitor_thread_count(), 0);
    EXPECT_FALSE(janitor_submit(noop, nullptr, -1, false));
}
