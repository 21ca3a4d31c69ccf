// frame_sync.h - the atomic flags that couple the simulation thread and the render thread, and
// their one-shot start-up handshake. The flags are read and written only with SDL's atomic get
// and set, from either thread.
#pragma once

#include <SDL_atomic.h>

#include <cstdint>

struct FrameSync
{
    SDL_atomic_t timing_reset;      // render: restart the tick deadline from now
    SDL_atomic_t background_paused; // render: the application is in the background
    SDL_atomic_t frame_presented;   // render: the render loop ran since the handshake began
    SDL_atomic_t pause_request;     // start-up: make the next tick wait for a rendered frame
    SDL_atomic_t window_resized;    // render: report a resize to the script runtime
};

extern FrameSync frame_sync;
extern SDL_atomic_t engine_quit_flag; // set only by the simulation thread

// Simulation thread, before its first tick while pause_request is 1: clears frame_presented,
// then sleeps 1 ms at a time until the render thread has begun a frame (or quit is set),
// clears pause_request and sleeps 1 ms more.
void frame_sync_pause_handshake();

// Render thread, once it has started the simulation thread: waits, 1 ms at a time and at most
// timeout_ms, until that thread has begun its handshake (or has none to make). A render-loop
// frame begun earlier would set frame_presented before the handshake clears it, and the first
// tick would wait for the frame after: a whole display refresh with vsync. Answers false on
// timeout.
bool frame_sync_await_handshake(uint32_t timeout_ms);
