// work_queue.h - the one queue of loading work that the render and simulation threads may not do
// in line: decoding images, cursors and the icon, reading their headers, parsing fonts,
// reckoning and decoding sounds. One protocol for every kind: a job is a record that embeds a
// WorkJob, queued with its cost; the queue's threads run jobs cheapest first (the first of
// equal cost first), and one of them takes only jobs of at most WORK_QUICK_COST, so a small
// job never waits behind a long one. A job done goes to the inbox it names, from which its
// owner takes it in on its own thread (the render thread at the start of a frame, the
// simulation thread in its tick), at the cost of one atomic read when there is nothing.
// A quit ends it all: no queued job starts once a quit is asked for (quit_watch_requested), a
// job under way stops at its next check (work_job_stopping), and work_queue_stop, at shutdown,
// frees every job that was not taken in. The threads start with the first job.
#pragma once

#include <SDL.h>

#include <cstdint>

struct WorkJob;
struct WorkInbox;

typedef void (*WorkFunction)(WorkJob *job);

struct WorkJob
{
    WorkFunction run;     // on a queue thread: does the work, stopping early at work_job_stopping
    WorkFunction discard; // frees the job and whatever it made, when its owner won't take it in
    WorkInbox *inbox;     // where it goes once run
    uint64_t cost;        // about the bytes it reads and makes: the order it is run in
    WorkJob *next;        // the queue's, then the inbox's
};

// Where an owner's jobs come back. Made with work_inbox_init, ended with work_inbox_close.
struct WorkInbox
{
    WorkJob *done;         // newest first; guarded by the queue's lock
    int pending;           // queued, running or done and not yet taken; guarded by the queue's lock
    int running;           // jobs of this inbox a thread runs now; guarded by the queue's lock
    int max_pending;       // past it, work_queue_submit refuses
    SDL_atomic_t has_done; // done is not empty: the owner's look takes no lock
    SDL_atomic_t closing;  // the owner is going: its jobs stop
};

// The queue's threads; the last takes only jobs of at most WORK_QUICK_COST.
constexpr int WORK_QUEUE_THREADS = 3;
// About 23 s of 44.1 kHz stereo as floats, or a 1448 x 1448 image: decoded in a few frames.
constexpr uint64_t WORK_QUICK_COST = 8 * 1024 * 1024;

// Owner's thread, before its first job: an empty inbox taking at most max_pending jobs at once.
void work_inbox_init(WorkInbox *inbox, int max_pending);
// Owner's thread, as the owner goes: jobs of the inbox still queued are discarded, those under
// way are stopped and waited for, and what is done but not taken in is discarded. The inbox
// can be used again afterwards.
void work_inbox_close(WorkInbox *inbox);

// Queues a job (run, discard, inbox and cost set by the caller), starting the threads if need
// be. -1 with the reason in SDL_GetError() when its inbox is full, no thread can be had or a
// quit has begun: the caller keeps the job.
int work_queue_submit(WorkJob *job);
// The jobs of the inbox done since the last call, in the order they were finished (each the
// caller's to free), or NULL. Owner's thread.
WorkJob *work_inbox_take(WorkInbox *inbox);
// Whether the inbox has jobs queued, running or done and not taken.
int work_inbox_pending(WorkInbox *inbox);

// Any thread running a job: whether it should stop now (a quit, the queue's end, or its owner
// going). A stopped job still goes to its inbox, and should say it did not finish.
bool work_job_stopping(const WorkJob *job);

// Main thread at shutdown, before the owners go: no job starts from now on, those under way
// stop at their next check and are waited for, and queued jobs are discarded. Their inboxes
// keep what was done; work_inbox_close frees it. A later submit starts the threads again
// (tests run many engines in one process).
void work_queue_stop();
