// frame_budget.h - how much of some deferrable work (decoding images) one frame may do: a frame
// takes from its budget while it lasts, what doesn't fit waits or goes elsewhere, and the next
// frame starts with the whole budget again. Plain data, no lock: one thread uses each budget.
#pragma once

#include <cstdint>

struct FrameBudget
{
    uint64_t frame; // the frame the amount below was spent in
    int64_t spent;
};

// True, counting cost as spent, when cost fits in what is left of per_frame in frame (a frame
// other than the last one asked about starts afresh); false, spending nothing, otherwise. A
// cost above per_frame never fits.
bool frame_budget_take(FrameBudget *budget, uint64_t frame, int64_t per_frame, int64_t cost);
