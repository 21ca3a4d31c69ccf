// bridge_tessar.h - runs the script runtime library compiled into the executable.
#pragma once

#include <mruby.h>

// Runs every file of the library in load order. 0 on success; -1 when a file raises, with
// "<file>: <inspected exception>" in SDL_GetError() and the interpreter's exception cleared.
// Main thread at start-up (or any thread owning a fresh interpreter, in tests).
int tessar_load_library(mrb_state *mrb);

// The exception's inspect text, never raising (a failing inspect gives the class name).
// Writes at most size - 1 bytes and a NUL into out.
void bridge_exception_text(mrb_state *mrb, mrb_value exc, char *out, size_t size);
