// fps_counter.h - frames per second over about the last second: eight closed windows of at
// least 125 ms each plus the open one. A zero-filled counter is valid. One thread per counter.
#pragma once

#include <cstdint>

struct FpsCounter
{
    uint32_t closed_ms;
    uint32_t closed_frames;
    uint32_t open_start_ms;
    uint32_t open_frames;
    uint32_t window_ms[8];
    uint32_t window_frames[8];
    uint32_t ring_index;
};

// Counts one frame at SDL_GetTicks() and returns the current rate, rounded half up.
unsigned fps_counter_update(FpsCounter *counter);
// The same with the clock given, for callers with their own clock and for tests.
unsigned fps_counter_update_at(FpsCounter *counter, uint32_t now_ms);

// The once-a-second log of the frame rates: true when *deadline_ms has come at now_ms, and
// then the deadline moves on by period_ms (not to now, so a late caller catches up one period
// per call). Compared as a signed 32-bit difference: the millisecond clock may wrap.
bool fps_log_due(uint32_t *deadline_ms, uint32_t now_ms, uint32_t period_ms);
