// quit_watch.cpp - the quit watchdog (see quit_watch.h). The signal handler only counts; the
// watching thread turns the first signal into SDL_QUIT and ends the process when the quit is
// overdue, since nothing else runs while the simulation thread is stuck in a script or the
// render thread in the window system.
#include "base/quit_watch.h"

#include <SDL.h>

#include <csignal>
#include <unistd.h>

#include "base/log.h"

static const uint32_t QUIT_GRACE_MS = 5000;
// A tick this long is stuck, whenever it began: a game's tick takes milliseconds.
static const uint32_t QUIT_TICK_STUCK_MS = 1000;

static volatile sig_atomic_t signals_seen = 0;
static volatile sig_atomic_t last_signal = 0;
static SDL_atomic_t quit_requested_ms;     // SDL_GetTicks() of the first quit, 0 while none
static SDL_atomic_t current_tick_began_ms; // SDL_GetTicks() as the tick in progress began, 0 between ticks
static SDL_atomic_t stopping;
static SDL_sem *wake = nullptr; // posted by quit_watch_stop, so the quit never waits out a poll
static SDL_Thread *watcher = nullptr;

static void on_signal(int sig)
{
    last_signal = sig;
    signals_seen = signals_seen + 1;
}

// SDL_GetTicks(), with 0 kept to mean "none".
static uint32_t nonzero_ticks()
{
    uint32_t now = SDL_GetTicks();
    return now ? now : 1;
}

static int SDLCALL on_event(void *, SDL_Event *event)
{
    if (event->type == SDL_QUIT) {
        SDL_AtomicCAS(&quit_requested_ms, 0, (int)nonzero_ticks());
    }
    return 1;
}

void quit_watch_tick_begins()
{
    SDL_AtomicSet(&current_tick_began_ms, (int)nonzero_ticks());
}

void quit_watch_tick_returned()
{
    SDL_AtomicSet(&current_tick_began_ms, 0);
}

QuitHolder quit_watch_holder(uint32_t tick_began_ms, uint32_t requested_ms, uint32_t now_ms)
{
    if (tick_began_ms == 0) {
        return QUIT_HELD_BY_RENDER;
    }
    uint32_t asked = requested_ms ? requested_ms : now_ms;
    // Differences, not comparisons, so the 32-bit clock's wrap changes nothing.
    bool began_before_the_quit = (int32_t)(asked - tick_began_ms) >= 0;
    bool stuck = now_ms - tick_began_ms >= QUIT_TICK_STUCK_MS;
    return began_before_the_quit || stuck ? QUIT_HELD_BY_TICK : QUIT_HELD_BY_RENDER;
}

const char *quit_watch_reason(int signal_number, QuitHolder holder)
{
    bool tick = holder == QUIT_HELD_BY_TICK;
    switch (signal_number) {
    case 0:
        return tick ? "Quitting: the game's tick did not return within 5 seconds."
                    : "Quitting: the render thread did not end its loop within 5 seconds.";
    case SIGINT:
        return tick ? "Quitting: a second SIGINT arrived before the game's tick returned."
                    : "Quitting: a second SIGINT arrived before the render thread ended its loop.";
    case SIGTERM:
        return tick ? "Quitting: a second SIGTERM arrived before the game's tick returned."
                    : "Quitting: a second SIGTERM arrived before the render thread ended its loop.";
    default:
        return tick ? "Quitting: a second signal arrived before the game's tick returned."
                    : "Quitting: a second signal arrived before the render thread ended its loop.";
    }
}

bool quit_watch_requested()
{
    return SDL_AtomicGet(&quit_requested_ms) != 0;
}

bool quit_watch_overdue(uint32_t requested_ms, uint32_t now_ms)
{
    return requested_ms != 0 && now_ms - requested_ms >= QUIT_GRACE_MS;
}

[[noreturn]] static void quit_now(int signal_number)
{
    QuitHolder holder = quit_watch_holder((uint32_t)SDL_AtomicGet(&current_tick_began_ms),
                                          (uint32_t)SDL_AtomicGet(&quit_requested_ms), SDL_GetTicks());
    log_unfiltered("Engine", "%s", quit_watch_reason(signal_number, holder));
    log_shutdown_for_exit();
    fflush(stdout);
    _exit(1);
}

static int SDLCALL watch_main(void *)
{
    int handled = 0;
    while (SDL_AtomicGet(&stopping) == 0) {
        int seen = signals_seen;
        if (seen >= 2) {
            quit_now(last_signal);
        }
        if (seen == 1 && handled == 0) {
            handled = 1;
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            quit.quit.timestamp = SDL_GetTicks();
            SDL_PushEvent(&quit); // the event watch notes the time
        }
        if (quit_watch_overdue((uint32_t)SDL_AtomicGet(&quit_requested_ms), SDL_GetTicks())) {
            quit_now(0);
        }
        SDL_SemWaitTimeout(wake, 20);
    }
    return 0;
}

bool quit_watch_start()
{
    SDL_AtomicSet(&quit_requested_ms, 0);
    SDL_AtomicSet(&current_tick_began_ms, 0);
    SDL_AtomicSet(&stopping, 0);
    // A closed standard output must not end the process: writes to it fail instead.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    SDL_AddEventWatch(on_event, nullptr);
    wake = SDL_CreateSemaphore(0);
    watcher = wake ? SDL_CreateThread(watch_main, "quit watch", nullptr) : nullptr;
    return watcher != nullptr;
}

static void exit_on_signal(int)
{
    _exit(1);
}

void quit_watch_exit_on_signal()
{
    struct sigaction action = {};
    action.sa_handler = exit_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (signals_seen > 0) {
        _exit(1);
    }
}

void quit_watch_stop()
{
    if (!watcher) {
        return;
    }
    SDL_AtomicSet(&stopping, 1);
    SDL_SemPost(wake);
    SDL_WaitThread(watcher, nullptr);
    watcher = nullptr;
    SDL_DestroySemaphore(wake);
    wake = nullptr;
    SDL_DelEventWatch(on_event, nullptr);
}
