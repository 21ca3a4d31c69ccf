// janitor.cpp - the janitor worker pool. Each slot's job list is guarded by its own mutex; a
// worker takes its own slot's jobs first and slot 0's second, never holding both locks, and
// sleeps on its semaphore when both are empty. Counts are SDL atomics that nothing waits on.
#include "base/janitor.h"

#include <SDL.h>

#include <cstdint>

constexpr int JANITOR_CPU_CAP = 7;
constexpr int JANITOR_KEPT_CPUS = 3; // the render and simulation threads, and the system

struct JanitorJob
{
    JanitorFunction function;
    void *argument;
    JanitorJob *next;
};

struct JanitorSlot
{
    SDL_atomic_t quit; // refuses jobs (slot 0) or ends the worker (slots 1-4)
    SDL_Thread *thread;
    JanitorJob *head; // head and tail guarded by mutex
    JanitorJob *tail;
    SDL_atomic_t count; // queued or running jobs from this slot
    SDL_mutex *mutex;
    SDL_sem *semaphore;
};

static JanitorSlot slots[JANITOR_MAX_SLOTS];
static int thread_count;
static int cpu_count_override;

// Takes the first job of the own slot, else of slot 0.
static JanitorJob *dequeue(int slot, JanitorSlot **out_from)
{
    int order[2] = { slot, 0 };
    for (int i = 0; i < (slot == 0 ? 1 : 2); i++) {
        JanitorSlot *s = &slots[order[i]];
        if (!s->mutex) {
            continue;
        }
        SDL_LockMutex(s->mutex);
        JanitorJob *job = s->head;
        if (job) {
            s->head = job->next;
            if (!s->head) {
                s->tail = nullptr;
            }
        }
        SDL_UnlockMutex(s->mutex);
        if (job) {
            *out_from = s;
            return job;
        }
    }
    return nullptr;
}

static void run_job(JanitorJob *job, JanitorSlot *from)
{
    job->function(job->argument);
    SDL_free(job);
    SDL_AtomicAdd(&from->count, -1);
}

static int worker(void *data)
{
    int slot = (int)(intptr_t)data;
    JanitorSlot *self = &slots[slot];
    for (;;) {
        JanitorSlot *from = nullptr;
        JanitorJob *job = dequeue(slot, &from);
        if (!job) {
            SDL_SemWait(self->semaphore);
            job = dequeue(slot, &from);
            if (!job) {
                // Only reached when the quit job could not be queued at shutdown.
                if (SDL_AtomicGet(&self->quit)) {
                    return 0;
                }
                continue;
            }
        }
        run_job(job, from);
        if (SDL_AtomicGet(&self->quit)) {
            return 0;
        }
    }
}

static void destroy_slot_locks(JanitorSlot *s)
{
    if (s->mutex) {
        SDL_DestroyMutex(s->mutex);
    }
    if (s->semaphore) {
        SDL_DestroySemaphore(s->semaphore);
    }
    s->mutex = nullptr;
    s->semaphore = nullptr;
}

// Runs slot 0's list on the calling thread.
static void run_shared_slot()
{
    JanitorSlot *s = &slots[0];
    if (!s->mutex) {
        return;
    }
    SDL_LockMutex(s->mutex);
    JanitorJob *job = s->head;
    s->head = s->tail = nullptr;
    SDL_UnlockMutex(s->mutex);
    while (job) {
        JanitorJob *next = job->next;
        run_job(job, s);
        job = next;
    }
}

bool janitor_init()
{
    SDL_memset(slots, 0, sizeof slots);
    thread_count = 0;
    int count = cpu_count_override > 0 ? cpu_count_override : SDL_GetCPUCount();
    if (count > JANITOR_CPU_CAP) {
        count = JANITOR_CPU_CAP;
    }
    int last = count - JANITOR_KEPT_CPUS;
    // Slot 0's lock exists even with no workers: the render loop and the simulation thread
    // share its list then.
    slots[0].mutex = SDL_CreateMutex();
    if (!slots[0].mutex) {
        return true;
    }
    // Every worker keeps the normal priority. At the lowest one (nice 19 on Linux) a worker got
    // almost no processor beside ordinary busy processes: the log batches fell behind without
    // bound, and the shutdown, which waits for them and for the worker to end, took seconds.
    // Writing a batch is short, and the simulation thread runs above normal.
    for (int i = 1; i <= last; i++) {
        JanitorSlot *s = &slots[i];
        s->mutex = SDL_CreateMutex();
        s->semaphore = s->mutex ? SDL_CreateSemaphore(0) : nullptr;
        if (s->semaphore) {
            char name[16];
            SDL_snprintf(name, sizeof name, "janitor%d", i);
            s->thread = SDL_CreateThread(worker, name, (void *)(intptr_t)i);
        }
        if (!s->thread) {
            destroy_slot_locks(s);
            break;
        }
        thread_count++;
    }
    return true;
}

int janitor_thread_count()
{
    return thread_count;
}

bool janitor_submit(JanitorFunction function, void *argument, int slot, bool at_front)
{
    if (slot == -1) {
        slot = thread_count;
    }
    if (slot < 0 || slot > thread_count) {
        slot = 0;
    }
    JanitorSlot *s = &slots[slot];
    if (SDL_AtomicGet(&s->quit) || !s->mutex) {
        return false;
    }
    JanitorJob *job = (JanitorJob *)SDL_calloc(1, sizeof(JanitorJob));
    if (!job) {
        return false;
    }
    job->function = function;
    job->argument = argument;
    SDL_LockMutex(s->mutex);
    if (at_front) {
        job->next = s->head;
        s->head = job;
        if (!s->tail) {
            s->tail = job;
        }
    } else {
        if (s->tail) {
            s->tail->next = job;
        } else {
            s->head = job;
        }
        s->tail = job;
    }
    SDL_AtomicAdd(&s->count, 1);
    SDL_UnlockMutex(s->mutex);
    if (slot > 0) {
        SDL_SemPost(s->semaphore);
    } else {
        for (int i = 1; i <= thread_count; i++) {
            SDL_SemPost(slots[i].semaphore);
        }
    }
    return true;
}

void janitor_run_pending()
{
    if (thread_count == 0) {
        run_shared_slot();
    }
}

void janitor_shutdown()
{
    SDL_AtomicSet(&slots[0].quit, 1);
    if (thread_count == 0) {
        run_shared_slot();
    }
    for (int i = 1; i <= thread_count; i++) {
        JanitorSlot *s = &slots[i];
        if (!s->thread) {
            continue;
        }
        if (!janitor_submit(janitor_quit_job, (void *)(intptr_t)i, i, false)) {
            // No memory for the quit job: the worker ends once it finds its list empty.
            SDL_AtomicSet(&s->quit, 1);
            SDL_SemPost(s->semaphore);
        }
        SDL_WaitThread(s->thread, nullptr);
        destroy_slot_locks(s);
    }
    // Jobs that reached slot 0 after every worker had looked still run, on this thread.
    run_shared_slot();
    destroy_slot_locks(&slots[0]);
    SDL_memset(slots, 0, sizeof slots);
    thread_count = 0;
}

void janitor_quit_job(void *slot)
{
    int i = (int)(intptr_t)slot;
    if (i >= 0 && i < JANITOR_MAX_SLOTS) {
        SDL_AtomicSet(&slots[i].quit, 1);
    }
}

void janitor_set_cpu_count(int count)
{
    cpu_count_override = count;
}

bool janitor_slot_thread(int slot, SDL_threadID *out_id, const char **out_name)
{
    if (slot < 0 || slot >= JANITOR_MAX_SLOTS || !slots[slot].thread) {
        return false;
    }
    if (out_id) {
        *out_id = SDL_GetThreadID(slots[slot].thread);
    }
    if (out_name) {
        *out_name = SDL_GetThreadName(slots[slot].thread);
    }
    return true;
}
