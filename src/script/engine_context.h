// engine_context.h - EngineContext, the one engine-wide record that the script bindings and
// the script half of each frame reach: the interpreter, the runtime object, the classes the
// bindings define, the controller key states and the game's paths. Filled on the main thread
// during start-up; afterwards the simulation thread uses it. Script layer only: the program's
// top never sees it (script/script.h).
//
// How code reaches it, one way everywhere: from what it was handed. A function the engine
// calls takes the context as its first parameter. A bound method is called by the interpreter
// with nothing but the interpreter, so it asks that: engine_context(mrb) answers the context
// the interpreter was attached to when it was opened. No file keeps a copy of the pointer, so
// a test can give each interpreter a context of its own, and the one process-wide instance,
// `engine`, is named only by script.h's functions, where the program's top comes in.
#pragma once

#include <mruby.h>

#include <cstdint>

#include "base/cmdbuf.h"
#include "input/controller.h"
#include "script/bridge_methods.h"
#include "script/script.h"

constexpr int ENGINE_PLAYERS = CONTROLLER_PLAYERS;
constexpr int ENGINE_CONTROLLER_KEYS = CONTROLLER_KEYS;

struct EngineContext
{
    int32_t key_states[ENGINE_PLAYERS][ENGINE_CONTROLLER_KEYS]; // 0 none, 1 down, 2 held, 3 up
    int32_t axes[ENGINE_PLAYERS][4];                            // left x, left y, right x, right y
    mrb_state *mrb;
    mrb_value runtime; // the Vyr::Runtime instance
    RClass *ffi_module;
    RClass *ffi_file_class;
    RClass *ffi_misc_class;
    RClass *ffi_mrb_class;
    RClass *ffi_draw_class;
    mrb_value ffi_draw;
    RClass *ffi_compiler_class;
    RClass *fn_class;
    RClass *hash_class;
    RClass *vyr_module;
    RClass *open_entity_class;
    RClass *strict_entity_class;
    RClass *geometry_module;
    RClass *vec2_class, *mat2_class, *vec3_class, *mat3_class, *vec4_class, *mat4_class;
    RClass *value_type_module;
    RClass *struct_class;
    RClass *enumerable_module;
    RClass *array_class;
    mrb_value argv_text; // the command line for the runtime: 255 bytes, zero-filled
    mrb_value argv0;
    char *game_dir; // native paths (see start-up)
    char *base_dir;
    int32_t production;
    mrb_sym methods[RUNTIME_METHOD_COUNT]; // the runtime's methods (bridge_methods.h)
    mrb_state *methods_interned_for;       // the interpreter methods[] belong to
};

// The process's one context, filled by start-up (bridge_start.cpp).
extern EngineContext engine;

// Sets ctx->mrb and attaches ctx to that interpreter (nothing more for NULL). Whoever opens
// an interpreter for a context calls this once, before any bind_* runs on it.
inline void engine_context_attach(EngineContext *ctx, mrb_state *mrb)
{
    ctx->mrb = mrb;
    if (mrb) {
        mrb->ud = ctx;
    }
}

// The context mrb was attached to. Any thread that may run mrb.
inline EngineContext *engine_context(mrb_state *mrb)
{
    return (EngineContext *)mrb->ud;
}

// Top-level commands (grid, cursor, window, URL, texture, pixel-array and screenshot commands)
// that a script writes while the passes are being written, a draw_override calling set_cursor
// say, wait in a buffer of their own and follow the last pass: inside a pass the reader would
// stop at them. Simulation thread.
// The buffer FFI::Draw's drawing commands go to, its bindings' one way to it: the buffer the
// passes are being written into, else the tick's (current_cmdbuf). NULL outside a tick.
CommandBuffer *engine_draw_cmdbuf();
// The buffer a top-level command goes to: current_cmdbuf, or while the passes are written the
// one that follows them (acquired on first use). NULL when none can be had; the passes' buffer
// is then marked failed, as any writer's failed allocation marks it.
CommandBuffer *engine_toplevel_cmdbuf();
// The passes are being written into buf from now on: drawing commands go there too.
void engine_passes_begin(CommandBuffer *buf);
// The passes are written: the commands that waited follow them in buf.
void engine_passes_end(CommandBuffer *buf);
