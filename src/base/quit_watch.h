// quit_watch.h - makes sure a quit that was asked for ends the process even when the game's
// tick never returns: SIGTERM and SIGINT become a quit event, and a second such signal, or a
// quit the simulation thread has not answered within 5 seconds, logs why, flushes the log and
// ends the process with status 1.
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

// The line logged when the tick has not returned, or when a second signal_number arrived (0
// means the timeout). Returns the static text; pure, for tests.
const char *quit_watch_reason(int signal_number);

// Whether a quit asked for at requested_ms (0: none yet) is overdue at now_ms. Pure.
bool quit_watch_overdue(uint32_t requested_ms, uint32_t now_ms);
