// inline_budget.cpp - a thread's budget of in-line loading work (see inline_budget.h).
#include "base/inline_budget.h"

static void begin(InlineBudget *budget, uint64_t epoch)
{
    if (budget->epoch != epoch) {
        budget->epoch = epoch;
        budget->spent = 0;
    }
}

bool inline_budget_take(InlineBudget *budget, uint64_t epoch, int64_t per_epoch, int64_t cost)
{
    begin(budget, epoch);
    if (cost < 0 || cost > per_epoch - budget->spent) {
        return false;
    }
    budget->spent += cost;
    return true;
}

void inline_budget_spend(InlineBudget *budget, uint64_t epoch, int64_t cost)
{
    begin(budget, epoch);
    if (cost > 0) {
        budget->spent += cost;
    }
}

// The simulation thread's: one thread runs every tick, whichever engine it serves.
static InlineBudget tick_budget;
static uint64_t tick_epoch;

void inline_budget_tick_begin()
{
    tick_epoch++;
}

bool inline_budget_tick_take(int64_t cost)
{
    return inline_budget_take(&tick_budget, tick_epoch, INLINE_BUDGET_UNITS, cost);
}

void inline_budget_tick_spend(int64_t cost)
{
    inline_budget_spend(&tick_budget, tick_epoch, cost);
}
