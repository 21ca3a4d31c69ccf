// bridge_runtime.h - connects the engine to the script runtime library once it is loaded:
// the command line for the scripts, the one Vyr::Runtime object, and the $cvars mirror.
#pragma once

#include <mruby.h>

#include "base/cvar.h"

struct EngineContext;
struct LogEntry;

// Main thread, once, before the render context exists.
void engine_set_args(EngineContext *ctx, int argc, char **argv);
// Main thread, once: creates Vyr::Runtime (an exception there prints its inspect text to
// stdout and exits with status -1, after flushing the log) and installs the cvar mirror.
void runtime_create(EngineContext *ctx, int argc, char **argv, int logical_width, int logical_height, bool landscape);
// The registration hook: $cvars[name] = VYRCvar.new(name, description, type name).
void cvar_mirror_update(void *user, const char *name, const char *description, CvarType type);
// new_log_entry(level, ticks, subsystem, text) on the runtime object for each entry of the
// list, oldest first (a list from log_take_pending). Exceptions are logged and cleared.
void runtime_publish_log(EngineContext *ctx, const LogEntry *list);
// __sdl_tick__(SDL_GetTicks()) on the runtime object.
void runtime_send_tick(EngineContext *ctx);
