// bind_draw.h - the FFI::Draw class, whose methods write draw commands into the stream of the
// tick in progress.
#pragma once

#include <mruby.h>

struct EngineContext;

// Interns the Symbols the draw bindings read (sprite attribute keys). Main thread, at start-up.
void draw_intern_symbols(mrb_state *mrb);
// Defines FFI::Draw and binds its methods. Main thread, at start-up.
void bind_draw(EngineContext *ctx);
