// inline_budget.h - what loading work the render thread may do in line in one frame, and the
// simulation thread in one tick, summed over every kind of file (images, their headers,
// cursors, fonts, sounds): a thread takes from its budget while it lasts, the work that doesn't
// fit goes to the loading queue (work_queue.h), and the next frame or tick starts with the whole
// budget again. Costs are in the units the queue orders by: about the bytes a piece of work
// reads and makes (load_cost.h has each kind's). Plain data, no lock: one thread uses each.
#pragma once

#include <cstdint>

// A frame's or a tick's in-line work: a 2048 x 2048 image decoded from a file of up to 8 MB,
// or many smaller files; about 30 ms of an ordinary machine at the most costly kinds.
constexpr int64_t INLINE_BUDGET_UNITS = (int64_t)24 << 20;

struct InlineBudget
{
    uint64_t epoch; // the frame or tick the amount below was spent in
    int64_t spent;
};

// True, counting cost as spent, when cost fits in what is left of per_epoch in epoch (an epoch
// other than the last one asked about starts afresh); false, spending nothing, otherwise. A
// cost above per_epoch never fits.
bool inline_budget_take(InlineBudget *budget, uint64_t epoch, int64_t per_epoch, int64_t cost);
// Counts work done in line that could not wait (an answer a script needs now), so that later
// work of the same epoch goes to the queue.
void inline_budget_spend(InlineBudget *budget, uint64_t epoch, int64_t cost);

// The simulation thread's budget, which every kind it loads in line (sounds, image headers and
// pictures for scripts, fonts it measures with) shares: the per-frame function begins a tick's
// with inline_budget_tick_begin, and the loaders take from it and spend it. Simulation thread only.
void inline_budget_tick_begin();
bool inline_budget_tick_take(int64_t cost);
void inline_budget_tick_spend(int64_t cost);
