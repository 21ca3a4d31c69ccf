// frame_sync_test.cpp - the start-up handshake between the simulation thread and the render
// loop: the first tick waits for the render loop's first frame, not for the one after it, and
// the render side never waits for a handshake that isn't coming.
#include <SDL.h>
#include <gtest/gtest.h>

#include "base/frame_sync.h"

static int SDLCALL handshake_thread(void *)
{
    frame_sync_pause_handshake();
    return 0;
}

// Waits up to limit_ms for the handshake to end; answers whether it did.
static bool handshake_ended(uint32_t limit_ms)
{
    uint32_t start = SDL_GetTicks();
    while (SDL_AtomicGet(&frame_sync.pause_request) == 1) {
        if (SDL_GetTicks() - start >= limit_ms) {
            return false;
        }
        SDL_Delay(1);
    }
    return true;
}

// As start-up leaves it: a handshake due, and the flag set by the frame drawn before the
// simulation thread starts. The render loop then begins one frame, which must be the one the
// handshake takes (before, a frame begun ahead of the thread was lost, and with vsync the
// first tick waited a whole refresh more).
TEST(FrameSyncTest, TheHandshakeTakesTheRenderLoopsFirstFrame)
{
    SDL_AtomicSet(&engine_quit_flag, 0);
    SDL_AtomicSet(&frame_sync.pause_request, 1);
    SDL_AtomicSet(&frame_sync.frame_presented, 1);
    SDL_Thread *simulation = SDL_CreateThread(handshake_thread, "simulation", nullptr);
    ASSERT_NE(simulation, nullptr);

    EXPECT_TRUE(frame_sync_await_handshake(5000));
    SDL_AtomicSet(&frame_sync.frame_presented, 1); // the render loop's first frame

    bool ended = handshake_ended(2000);
    SDL_AtomicSet(&engine_quit_flag, 1); // releases a handshake still waiting
    SDL_WaitThread(simulation, nullptr);
    SDL_AtomicSet(&engine_quit_flag, 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(SDL_AtomicGet(&frame_sync.pause_request), 0);
}

TEST(FrameSyncTest, TheRenderSideNeverWaitsLongForAHandshakeThatIsNotComing)
{
    SDL_AtomicSet(&frame_sync.pause_request, 0);
    EXPECT_TRUE(frame_sync_await_handshake(5000)); // none due: at once
    SDL_AtomicSet(&frame_sync.pause_request, 1);
    EXPECT_FALSE(frame_sync_await_handshake(20)); // due, but no thread makes it
    SDL_AtomicSet(&frame_sync.pause_request, 0);
}
