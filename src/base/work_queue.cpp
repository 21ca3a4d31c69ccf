// work_queue.cpp - the loading queue's threads (see work_queue.h). One lock guards the queue and
// every inbox's lists and counts; a thread holds it only to take or hand back a job.
#include "base/work_queue.h"

#include "base/quit_watch.h"

struct WorkQueue
{
    SDL_Thread *threads[WORK_QUEUE_THREADS];
    SDL_mutex *lock;     // guards queue, the inboxes' lists and counts, and stopped
    SDL_cond *wake;      // a job was queued, or the threads are to end
    SDL_cond *ran;       // a job was handed to its inbox
    WorkJob *queue;      // cheapest first
    bool stopped;        // work_queue_stop has run: nothing is taken
    SDL_atomic_t ending; // the threads are to end, stopping their jobs
};

static WorkQueue work;
static SDL_SpinLock work_init_lock;

static const uint64_t thread_most_cost[WORK_QUEUE_THREADS] = { UINT64_MAX, UINT64_MAX, WORK_QUICK_COST };

// The lock and conditions, made on first use by whichever thread comes first.
static bool queue_ready()
{
    if (work.lock) {
        return true;
    }
    SDL_AtomicLock(&work_init_lock);
    if (!work.lock) {
        SDL_cond *wake = SDL_CreateCond();
        SDL_cond *ran = SDL_CreateCond();
        SDL_mutex *lock = wake && ran ? SDL_CreateMutex() : nullptr;
        if (lock) {
            work.wake = wake;
            work.ran = ran;
            work.lock = lock;
        } else {
            SDL_DestroyCond(wake);
            SDL_DestroyCond(ran);
        }
    }
    SDL_AtomicUnlock(&work_init_lock);
    return work.lock != nullptr;
}

bool work_job_stopping(const WorkJob *job)
{
    return quit_watch_requested() || SDL_AtomicGet(&work.ending) != 0 ||
           (job && job->inbox && SDL_AtomicGet(&job->inbox->closing) != 0);
}

// The first queued job this thread may take, unlinked; NULL when there is none. Under the lock.
static WorkJob *take_job(uint64_t most_cost)
{
    for (WorkJob **at = &work.queue; *at; at = &(*at)->next) {
        if ((*at)->cost <= most_cost) {
            WorkJob *job = *at;
            *at = job->next;
            job->next = nullptr;
            return job;
        }
        if (most_cost != UINT64_MAX) {
            return nullptr; // cheapest first: nothing after this one is cheaper
        }
    }
    return nullptr;
}

static int SDLCALL run(void *most_cost_arg)
{
    const uint64_t most_cost = *(const uint64_t *)most_cost_arg;
    SDL_LockMutex(work.lock);
    for (;;) {
        WorkJob *job = nullptr;
        while (!SDL_AtomicGet(&work.ending) && !(job = quit_watch_requested() ? nullptr : take_job(most_cost))) {
            // A quit starts no more jobs; the wait ends with work_queue_stop.
            SDL_CondWaitTimeout(work.wake, work.lock, quit_watch_requested() ? 100 : 1000);
        }
        if (!job) {
            break;
        }
        job->inbox->running++;
        SDL_UnlockMutex(work.lock);

        job->run(job);

        SDL_LockMutex(work.lock);
        WorkInbox *inbox = job->inbox;
        inbox->running--;
        job->next = inbox->done;
        inbox->done = job;
        SDL_AtomicSet(&inbox->has_done, 1);
        SDL_CondBroadcast(work.ran);
    }
    SDL_UnlockMutex(work.lock);
    return 0;
}

// Under the lock.
static int start_threads()
{
    if (work.threads[0]) {
        return 0;
    }
    for (int i = 0; i < WORK_QUEUE_THREADS; i++) {
        work.threads[i] = SDL_CreateThread(run, "loader", (void *)&thread_most_cost[i]);
    }
    // Without the later threads the first takes every job.
    return work.threads[0] ? 0 : -1;
}

void work_inbox_init(WorkInbox *inbox, int max_pending)
{
    inbox->done = nullptr;
    inbox->pending = 0;
    inbox->running = 0;
    inbox->max_pending = max_pending;
    SDL_AtomicSet(&inbox->has_done, 0);
    SDL_AtomicSet(&inbox->closing, 0);
}

int work_queue_submit(WorkJob *job)
{
    if (!job || !job->run || !job->discard || !job->inbox) {
        return SDL_InvalidParamError("job");
    }
    if (quit_watch_requested()) {
        return SDL_SetError("the game is quitting");
    }
    if (!queue_ready()) {
        return -1;
    }
    SDL_LockMutex(work.lock);
    int result = 0;
    if (work.stopped) {
        result = SDL_SetError("the loading queue has stopped");
    } else if (job->inbox->pending >= job->inbox->max_pending) {
        result = SDL_SetError("%d files are being loaded already", job->inbox->pending);
    } else if (start_threads() < 0) {
        result = -1;
    } else {
        WorkJob **at = &work.queue;
        while (*at && (*at)->cost <= job->cost) {
            at = &(*at)->next;
        }
        job->next = *at;
        *at = job;
        job->inbox->pending++;
        SDL_CondBroadcast(work.wake); // the quick thread may not take it: wake them all
    }
    SDL_UnlockMutex(work.lock);
    return result;
}

// Reverses a newest-first list.
static WorkJob *oldest_first(WorkJob *list)
{
    WorkJob *ordered = nullptr;
    while (list) {
        WorkJob *next = list->next;
        list->next = ordered;
        ordered = list;
        list = next;
    }
    return ordered;
}

WorkJob *work_inbox_take(WorkInbox *inbox)
{
    if (!inbox || !SDL_AtomicGet(&inbox->has_done) || !work.lock) {
        return nullptr;
    }
    SDL_LockMutex(work.lock);
    WorkJob *done = inbox->done;
    inbox->done = nullptr;
    SDL_AtomicSet(&inbox->has_done, 0);
    for (WorkJob *j = done; j; j = j->next) {
        inbox->pending--;
    }
    SDL_UnlockMutex(work.lock);
    return oldest_first(done);
}

int work_inbox_pending(WorkInbox *inbox)
{
    if (!inbox || !work.lock) {
        return 0;
    }
    SDL_LockMutex(work.lock);
    int pending = inbox->pending;
    SDL_UnlockMutex(work.lock);
    return pending;
}

static void discard_all(WorkJob *job)
{
    while (job) {
        WorkJob *next = job->next;
        job->discard(job);
        job = next;
    }
}

// Unlinks the queued jobs of one inbox (every inbox for NULL). Under the lock.
static WorkJob *unqueue(WorkInbox *inbox)
{
    WorkJob *taken = nullptr;
    for (WorkJob **at = &work.queue; *at;) {
        WorkJob *job = *at;
        if (!inbox || job->inbox == inbox) {
            *at = job->next;
            job->inbox->pending--;
            job->next = taken;
            taken = job;
        } else {
            at = &job->next;
        }
    }
    return taken;
}

void work_inbox_close(WorkInbox *inbox)
{
    if (!inbox || !work.lock) {
        return;
    }
    SDL_AtomicSet(&inbox->closing, 1);
    SDL_LockMutex(work.lock);
    WorkJob *queued = unqueue(inbox);
    while (inbox->running > 0) {
        SDL_CondWait(work.ran, work.lock);
    }
    WorkJob *done = inbox->done;
    inbox->done = nullptr;
    inbox->pending = 0;
    SDL_AtomicSet(&inbox->has_done, 0);
    SDL_UnlockMutex(work.lock);
    discard_all(queued);
    discard_all(done);
    SDL_AtomicSet(&inbox->closing, 0);
}

void work_queue_stop()
{
    if (!work.lock) {
        return;
    }
    SDL_LockMutex(work.lock);
    work.stopped = true;
    SDL_AtomicSet(&work.ending, 1);
    WorkJob *queued = unqueue(nullptr);
    SDL_CondBroadcast(work.wake);
    SDL_UnlockMutex(work.lock);
    discard_all(queued);
    for (SDL_Thread *&thread : work.threads) {
        if (thread) {
            SDL_WaitThread(thread, nullptr);
            thread = nullptr;
        }
    }
    // Tests start and stop the queue many times in one process.
    SDL_LockMutex(work.lock);
    work.stopped = false;
    SDL_AtomicSet(&work.ending, 0);
    SDL_UnlockMutex(work.lock);
}
