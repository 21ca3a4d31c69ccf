// quit_watch.h - makes sure a quit that was asked for ends the process even when the game's
// tick never returns, or the render thread never ends its loop: SIGTERM and SIGINT become a
// quit event, and a second such signal, or a quit not honoured within 5 seconds, logs which
// thread held it, flushes the log and ends the process with status 1.
#pragma once

#include <cstdint>

// Main thread, once, after SDL's event subsystem is up: takes over SIGTERM and SIGINT, ignores
// SIGPIPE and starts the watching thread. False (SDL_GetError) when the thread can't start.
bool quit_watch_start();
// Main thread, once the simulation thread has finished: the quit is being honoured.
void quit_watch_stop();
// Main thread, when start-up has failed and its reason is written out: from now on SIGTERM and
// SIGINT end the process at once with status 1, so a failure message box that nobody closes
// can still be ended; one of them that arrived already ends it here.
void quit_watch_exit_on_signal();

// Any thread: whether a quit was asked for (a quit event, a signal) since quit_watch_start. Work
// that need not finish, decoding an image, stops early for it.
bool quit_watch_requested();

// Simulation thread, around each tick: a tick has begun, and it has returned. The watch tells
// a tick that never returns from a render thread that never ends its loop (the window system
// stopped, say), which holds the quit as well: the simulation learns of a quit event only
// through the frames' event batches.
void quit_watch_tick_begins();
void quit_watch_tick_returned();

// Which thread keeps the process from quitting.
enum QuitHolder
{
    QUIT_HELD_BY_TICK,   // the game's tick has not returned
    QUIT_HELD_BY_RENDER, // the render thread has not ended its loop while ticks went on
};

// The holder at now_ms of a quit asked for at requested_ms (0: not noted yet, taken as now),
// given when the tick in progress began (0: no tick in progress). A tick that began before the
// quit, or that has run for a second or more, holds it; otherwise ticks go on and the render
// thread holds it. Pure.
QuitHolder quit_watch_holder(uint32_t tick_began_ms, uint32_t requested_ms, uint32_t now_ms);

// The line logged when the holder has not let go within 5 seconds (signal_number 0), or when a
// second signal_number arrived. Returns the static text; pure, for tests.
const char *quit_watch_reason(int signal_number, QuitHolder holder);

// Whether a quit asked for at requested_ms (0: none yet) is overdue at now_ms. Pure.
bool quit_watch_overdue(uint32_t requested_ms, uint32_t now_ms);
