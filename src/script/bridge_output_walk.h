// bridge_output_walk.h - turns a pass's output collections into drawing commands when the
// runtime does not take the pass over itself.
#pragma once

#include <mruby.h>

struct EngineContext;

// Writes the pass's drawing commands into current_cmdbuf. Simulation thread, inside a tick.
void output_walk_pass(EngineContext *ctx, mrb_value pass);
