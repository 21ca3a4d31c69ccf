// frame_sync.cpp - the process-wide FrameSync flags and the quit flag, and the one-shot
// start-up handshake that makes the first tick wait for a frame of the render loop.
#include "base/frame_sync.h"

#include <SDL_timer.h>

FrameSync frame_sync;
SDL_atomic_t engine_quit_flag;

// 1 from the moment the handshake has cleared frame_presented until it ends.
static SDL_atomic_t handshake_begun;

void frame_sync_pause_handshake()
{
    SDL_AtomicSet(&frame_sync.frame_presented, 0);
    SDL_AtomicSet(&handshake_begun, 1);
    while (SDL_AtomicGet(&frame_sync.frame_presented) == 0 && SDL_AtomicGet(&engine_quit_flag) == 0) {
        SDL_Delay(1);
    }
    SDL_AtomicSet(&frame_sync.pause_request, 0);
    SDL_AtomicSet(&handshake_begun, 0);
    SDL_Delay(1);
}

bool frame_sync_await_handshake(uint32_t timeout_ms)
{
    uint32_t start = SDL_GetTicks();
    while (SDL_AtomicGet(&handshake_begun) == 0 && SDL_AtomicGet(&frame_sync.pause_request) == 1) {
        if (SDL_GetTicks() - start >= timeout_ms) {
            return false;
        }
        SDL_Delay(1);
    }
    return true;
}
