// engine.h - the program's start: the whole start-up sequence and its failure exit. The
// engine-wide records these fill are the script layer's (script/script.h).
#pragma once

#include <SDL.h> // for SDL_PRINTF_FORMAT_STRING

// Runs the whole start-up on the main thread; returns only on success (a failure ends the
// process through startup_failure).
void engine_start(int argc, char **argv);
// Finishes logging, reports "Startup failure!" with the reason on stderr (and in a message
// box when a display is available) and exits with status 1. Main thread; never returns.
[[noreturn]] void startup_failure(SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(1);
