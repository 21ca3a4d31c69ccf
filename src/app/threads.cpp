// threads.cpp - the simulation thread's 60 Hz loop, the render loop and the ordered shutdown.
#include "app/threads.h"

#include <SDL.h>
#include <physfs.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "app/engine.h"
#include "app/simulation.h"
#include "audio/audio.h"
#include "base/cvar.h"
#include "base/frame_sync.h"
#include "base/janitor.h"
#include "base/log.h"
#include "base/quit_watch.h"
#include "base/sim_clock.h"
#include "base/work_queue.h"
#include "devtools/httpd.h"
#include "input/controller.h"
#include "platform/platform_display.h"
#include "render/render_context.h"
#include "render/render_frame.h"
#include "script/script.h"
#include "services/http_client.h"

static int64_t counter_now(void *)
{
    return (int64_t)SDL_GetPerformanceCounter();
}

static void delay_ms(void *, uint32_t ms)
{
    SDL_Delay(ms);
}

// The simulation thread starts within a fraction of a millisecond; the bound only keeps a
// thread that never gets there from holding up the render loop.
constexpr uint32_t HANDSHAKE_WAIT_MS = 100;

// Posted by the simulation thread once the runtime's quit! has run: from then on that thread
// only closes the sound device, so the main thread takes down what sound doesn't use meanwhile.
static SDL_sem *script_done;

static int simulation_thread_main(void *)
{
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    SimClock clock;
    sim_clock_init(&clock, SDL_GetPerformanceFrequency(), counter_now(nullptr));
    const SimClockSource source = { counter_now, delay_ms, nullptr };
    while (SDL_AtomicGet(&engine_quit_flag) == 0) {
        if (SDL_AtomicGet(&frame_sync.pause_request) == 1) {
            frame_sync_pause_handshake();
        }
        quit_watch_tick_begins();
        int go_on = simulation_tick();
        quit_watch_tick_returned();
        if (!go_on) {
            break;
        }
        bool reset = SDL_AtomicGet(&frame_sync.timing_reset) != 0;
        if (reset) {
            SDL_AtomicSet(&frame_sync.timing_reset, 0);
        }
        sim_clock_advance(&clock, counter_now(nullptr), reset);
        sim_clock_wait(&clock, &source);
    }
    SDL_AtomicSet(&engine_quit_flag, 1);
    // The ticks are over, so this thread still runs the script alone: the runtime's quit!
    // (the console history, a recording being made) and the closing of the sound device,
    // which waits for the device's thread to play out two buffers, happen here while the
    // render thread draws the last frame and then shuts down the rest. The shutdown's
    // audio_quit then finds the device closed.
    script_send_quit();
    if (script_done) {
        SDL_SemPost(script_done);
    }
    audio_quit();
    return 0;
}

// The ordered shutdown, once the last frame is drawn. What the sound device doesn't use goes
// down as soon as the runtime's quit! has run, while the simulation thread may still be
// closing the device (two buffers played out); the media layer as a whole, the log's last
// line and the file system once that thread has ended. Answers the runtime's exit status.
static int engine_shutdown(SDL_Thread *simulation)
{
    if (script_done) {
        SDL_SemWait(script_done);
    } else {
        SDL_WaitThread(simulation, nullptr);
        simulation = nullptr;
    }
    // No loading job starts once a quit is asked for; those under way stop at their next check.
    work_queue_stop();
    http_client_shutdown();
    render_context_destroy(engine_render_context);
    engine_render_context = nullptr;
    httpd_shutdown();
    controller_close_all();
    events_shutdown();
    janitor_shutdown();
    cmdbuf_pool_shutdown();

    SDL_WaitThread(simulation, nullptr);
    int status = script_exit_status();
    audio_quit();
    if (script_done) {
        SDL_DestroySemaphore(script_done);
        script_done = nullptr;
    }
    cvar_shutdown();
    log_shutdown();
    // A window another program destroyed would be destroyed again here, and the error that
    // meets ends the process; nothing SDL holds outlives the _exit that follows.
    if (!platform_display_lost()) {
        SDL_Quit();
    }
    if (PHYSFS_isInit()) {
        PHYSFS_deinit();
    }
    return status;
}

void run_threads()
{
    SDL_AtomicSet(&frame_sync.timing_reset, 0);
    SDL_AtomicSet(&frame_sync.background_paused, 0);
    SDL_AtomicSet(&frame_sync.window_resized, 0);
    SDL_AtomicSet(&engine_quit_flag, 0);
    render_frame(engine_render_context);
    script_done = SDL_CreateSemaphore(0);
    SDL_Thread *simulation = SDL_CreateThread(simulation_thread_main, "simulation", engine_render_context);
    if (!simulation) {
        startup_failure("Couldn't create simulation thread: %s", SDL_GetError());
    }
    frame_sync_await_handshake(HANDSHAKE_WAIT_MS);
    while (SDL_AtomicGet(&engine_quit_flag) == 0) {
        render_frame(engine_render_context);
        if (janitor_thread_count() == 0) {
            janitor_run_pending();
        }
    }
    // The flag is the simulation thread's last word on frames: the last frame is drawn while
    // that thread finishes (quit!, the sound device).
    quit_watch_stop();
    render_frame_last(engine_render_context);
    cmdbuf_release_frame(engine_render_context->kept_frame);
    engine_render_context->kept_frame = nullptr;
    int status = engine_shutdown(simulation);
    // Everything of ours is written and closed. What exit() would add is the libraries' own
    // teardown at exit (the GL driver's and its compiler's, a second X connection's), tens of
    // milliseconds that change nothing on disk or on screen; buffered output is flushed first.
    fflush(nullptr);
    _exit(status);
}
