// The loading queue: cheapest first, a small job never behind a long one, and an owner's going
// or the queue's stop ending every job, queued or under way.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/work_queue.h"

namespace
{

struct TestJob
{
    WorkJob job;
    int id;
    SDL_atomic_t *gate; // while it is 0 the job waits (stopping when asked)
    bool stopped;       // the job saw work_job_stopping
    std::vector<int> *discarded;
};

void run_test_job(WorkJob *job)
{
    TestJob *t = (TestJob *)job;
    while (t->gate && SDL_AtomicGet(t->gate) == 0) {
        if (work_job_stopping(job)) {
            t->stopped = true;
            return;
        }
        SDL_Delay(1);
    }
}

void discard_test_job(WorkJob *job)
{
    TestJob *t = (TestJob *)job;
    if (t->discarded) {
        t->discarded->push_back(t->id);
    }
    delete t;
}

TestJob *make_job(WorkInbox *inbox, int id, uint64_t cost, SDL_atomic_t *gate = nullptr,
                  std::vector<int> *discarded = nullptr)
{
    TestJob *t = new TestJob{};
    t->job.run = run_test_job;
    t->job.discard = discard_test_job;
    t->job.inbox = inbox;
    t->job.cost = cost;
    t->id = id;
    t->gate = gate;
    t->discarded = discarded;
    return t;
}

// Takes jobs in until `count` have come back (a hang guard of 60 s), appending their ids.
void take_until(WorkInbox *inbox, size_t count, std::vector<int> *ids, std::vector<bool> *stopped = nullptr)
{
    for (int waited = 0; ids->size() < count && waited < 60000; waited++) {
        for (WorkJob *j = work_inbox_take(inbox); j;) {
            WorkJob *next = j->next;
            ids->push_back(((TestJob *)j)->id);
            if (stopped) {
                stopped->push_back(((TestJob *)j)->stopped);
            }
            delete (TestJob *)j;
            j = next;
        }
        SDL_Delay(1);
    }
}

class WorkQueueTest : public ::testing::Test
{
protected:
    WorkInbox inbox;
    void SetUp() override { work_inbox_init(&inbox, 64); }
    void TearDown() override
    {
        work_inbox_close(&inbox);
        work_queue_stop();
    }
};

} // namespace

TEST_F(WorkQueueTest, JobsRunCheapestFirstAndASmallOneNeverWaitsBehindLongOnes)
{
    // Both threads that take any job are held by long jobs; a small job queued after them is
    // still run, by the thread for small jobs.
    SDL_atomic_t hold_first, hold_second;
    SDL_AtomicSet(&hold_first, 0);
    SDL_AtomicSet(&hold_second, 0);
    uint64_t big = WORK_QUICK_COST * 4;
    ASSERT_EQ(work_queue_submit(&make_job(&inbox, 1, big, &hold_first)->job), 0);
    ASSERT_EQ(work_queue_submit(&make_job(&inbox, 2, big, &hold_second)->job), 0);
    ASSERT_EQ(work_queue_submit(&make_job(&inbox, 3, 100)->job), 0);
    std::vector<int> ids;
    take_until(&inbox, 1, &ids);
    EXPECT_EQ(ids, std::vector<int>{ 3 });

    // Queued in the wrong order while one long job still holds its thread: the other thread,
    // freed, runs them one at a time, cheapest first.
    ASSERT_EQ(work_queue_submit(&make_job(&inbox, 30, big + 3)->job), 0);
    ASSERT_EQ(work_queue_submit(&make_job(&inbox, 10, big + 1)->job), 0);
    ASSERT_EQ(work_queue_submit(&make_job(&inbox, 20, big + 2)->job), 0);
    SDL_AtomicSet(&hold_second, 1);
    take_until(&inbox, 5, &ids);
    EXPECT_EQ(ids, (std::vector<int>{ 3, 2, 10, 20, 30 }));
    SDL_AtomicSet(&hold_first, 1);
    take_until(&inbox, 6, &ids);
    EXPECT_EQ(ids.back(), 1);
    EXPECT_EQ(work_inbox_pending(&inbox), 0);
}

TEST_F(WorkQueueTest, AnOwnerGoingStopsItsJobsAndDiscardsWhatItDidNotTake)
{
    SDL_atomic_t never;
    SDL_AtomicSet(&never, 0);
    std::vector<int> discarded;
    for (int i = 0; i < 8; i++) {
        ASSERT_EQ(work_queue_submit(&make_job(&inbox, i, WORK_QUICK_COST * 2, &never, &discarded)->job), 0);
    }
    WorkInbox other;
    work_inbox_init(&other, 4);
    ASSERT_EQ(work_queue_submit(&make_job(&other, 100, 10)->job), 0);
    // Every job of the inbox is discarded: those under way stopped, the rest never started.
    work_inbox_close(&inbox);
    EXPECT_EQ(discarded.size(), 8u);
    EXPECT_EQ(work_inbox_pending(&inbox), 0);
    // Another owner's job is untouched.
    std::vector<int> ids;
    take_until(&other, 1, &ids);
    EXPECT_EQ(ids, std::vector<int>{ 100 });
    work_inbox_close(&other);
}

TEST_F(WorkQueueTest, AFullInboxRefusesAndTheQueuesStopDiscardsWhatWasQueued)
{
    SDL_atomic_t never;
    SDL_AtomicSet(&never, 0);
    std::vector<int> discarded;
    WorkInbox small;
    work_inbox_init(&small, 5);
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(work_queue_submit(&make_job(&small, i, WORK_QUICK_COST * 2, &never, &discarded)->job), 0);
    }
    TestJob *refused = make_job(&small, 99, 1);
    EXPECT_EQ(work_queue_submit(&refused->job), -1) << "five are pending";
    delete refused;
    // The stop ends the jobs under way (they go to their inbox, stopped) and discards the rest.
    work_queue_stop();
    std::vector<int> ids;
    std::vector<bool> stopped;
    take_until(&small, 5 - discarded.size(), &ids, &stopped);
    EXPECT_EQ(ids.size() + discarded.size(), 5u);
    EXPECT_EQ(discarded.size(), 5u - ids.size());
    for (bool s : stopped) {
        EXPECT_TRUE(s);
    }
    work_inbox_close(&small);
}
