// fps_counter.cpp - the simulation and render frame-rate counters.
#include "base/fps_counter.h"

#include <SDL.h>

// Each call counts one frame, and once the open window reaches 125 ms it closes into ring slot
// ring_index. The rate is all frames in the eight closed windows plus the open one, divided by
// their combined time.
unsigned fps_counter_update_at(FpsCounter *c, uint32_t now_ms)
{
    uint32_t elapsed = now_ms - c->open_start_ms;
    c->open_frames += 1;
    if (elapsed >= 125) {
        uint32_t i = c->ring_index;
        // Slot i holds the oldest window, so its time and frames leave the sums as the new
        // window's enter, keeping both sums over the last eight closed windows.
        c->closed_ms += elapsed - c->window_ms[i];
        c->closed_frames += c->open_frames - c->window_frames[i];
        c->window_ms[i] = elapsed;
        c->window_frames[i] = c->open_frames;
        c->open_start_ms = now_ms;
        c->open_frames = 0;
        c->ring_index = i == 7 ? 0 : i + 1;
        elapsed = 0;
    }
    uint32_t total = elapsed + c->closed_ms;
    if (total == 0) {
        return 0;
    }
    // Example: 59 closed frames plus 1 open frame over 1000 + 20 ms give 60 / 1.02 = 58.8,
    // returned as 59.
    double rate = (double)(c->open_frames + c->closed_frames) / (total / 1000.0);
    return (unsigned)(rate + 0.5);
}

unsigned fps_counter_update(FpsCounter *counter)
{
    return fps_counter_update_at(counter, SDL_GetTicks());
}

bool fps_log_due(uint32_t *deadline_ms, uint32_t now_ms, uint32_t period_ms)
{
    if ((int32_t)(*deadline_ms - now_ms) > 0) {
        return false;
    }
    *deadline_ms += period_ms;
    return true;
}
