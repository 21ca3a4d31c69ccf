// bridge_output_walk.h - turns a pass's output collections into drawing commands when the
// runtime does not take the pass over itself.
#pragma once

#include <mruby.h>

#include <cstdint>

struct CommandBuffer;
struct EngineContext;

// The runtime library's entity classes, whose instances the walk reads directly: the context's
// record for this file (engine_classes<EntityClasses>(ctx)), filled by output_walk_init.
struct EntityClasses
{
    RClass *open_entity, *strict_entity;
};

// Fills ctx's EntityClasses from ctx->vyr_module (a class the runtime library did not define
// stays empty, and the walk then reads no instance of it directly). Main thread, at start-up,
// once the runtime library has run.
void output_walk_init(EngineContext *ctx);

// Writes the pass's drawing commands into buf (nothing for NULL), sprites encoded for the
// render scale percentage scale_percentage. Simulation thread, inside a tick.
void output_walk_pass(EngineContext *ctx, CommandBuffer *buf, int32_t scale_percentage, mrb_value pass);
