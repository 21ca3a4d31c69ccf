// janitor.h - a small pool of background worker threads ("janitor1".."janitor4") running queued
// jobs, so slow housekeeping (writing log batches) never runs on the simulation thread. Slot 0
// is shared; slots 1 to 4 belong to one worker each, all at normal priority.
// With no workers the render loop runs slot 0's jobs itself (janitor_run_pending).
#pragma once

#include <SDL_thread.h> // for SDL_threadID

using JanitorFunction = void (*)(void *argument);

constexpr int JANITOR_MAX_SLOTS = 5;

// Main thread, in start-up. Starts min(CPU count, 7) - 3 workers; a slot that can't be set up
// ends the set-up with fewer workers. Slot 0's lock is made even with no workers; without it
// every submission is refused. Always true.
bool janitor_init();
int janitor_thread_count(); // any thread

// Queues a job: slot -1 is the last worker, or slot 0 with no workers; other
// slots out of range mean slot 0. False when the slot is quitting, has no lock or the job can't
// be allocated. Simulation thread; the main thread at shutdown.
bool janitor_submit(JanitorFunction function, void *argument, int slot, bool at_front);

// Render loop, after each frame, only when there are no workers: runs slot 0's jobs in order.
void janitor_run_pending();

// Main thread, after the simulation thread has ended: refuses further slot-0 jobs, lets each
// worker finish what was queued for it, joins the workers and runs what is left in slot 0.
void janitor_shutdown();

// The job that ends the worker of the slot given as its argument (an int cast to a pointer).
void janitor_quit_job(void *slot);

// Test seams. A CPU count above 0 replaces SDL_GetCPUCount at the next janitor_init; 0 restores
// it. janitor_slot_thread tells the worker thread's id and name, false for a slot without a
// thread.
void janitor_set_cpu_count(int count);
bool janitor_slot_thread(int slot, SDL_threadID *out_id, const char **out_name);
