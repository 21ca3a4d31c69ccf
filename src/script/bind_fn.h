// bind_fn.h - the native iteration functions: the class Fn (each_send, each_with_index_send,
// each, each_with_index, map) and Array#a_map / Array#a_each.
#pragma once

#include <mruby.h>

struct EngineContext;

// Fn, the context's record for this file (engine_classes<FnClasses>(ctx)).
struct FnClasses
{
    RClass *fn;
};

// Array#a_map and Array#a_each, which bind_ffi defines on Array itself, after the math
// bindings. An exception raised by the block propagates to the caller's script.
mrb_value array_a_each(mrb_state *mrb, mrb_value self);
mrb_value array_a_map(mrb_state *mrb, mrb_value self);

// Creates the top-level class Fn with its five class methods and keeps it in ctx's FnClasses.
// Main thread, at start-up, from bind_ffi.
void bind_fn(EngineContext *ctx);
