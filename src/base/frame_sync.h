// frame_sync.h - the atomic flags that couple the simulation thread and the render thread.
// Read and written only with SDL's atomic get and set, from either thread.
#pragma once

#include <SDL_atomic.h>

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
