// frame_budget.cpp - a frame's budget of deferrable work (see frame_budget.h).
#include "render/frame_budget.h"

bool frame_budget_take(FrameBudget *budget, uint64_t frame, int64_t per_frame, int64_t cost)
{
    if (budget->frame != frame) {
        budget->frame = frame;
        budget->spent = 0;
    }
    if (cost < 0 || cost > per_frame - budget->spent) {
        return false;
    }
    budget->spent += cost;
    return true;
}
