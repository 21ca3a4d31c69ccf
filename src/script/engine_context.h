// engine_context.h - EngineContext, the one engine-wide record that the script bindings and
// the script half of each frame reach: the interpreter, the runtime object, the two namespaces
// the bindings define under (FFI, Vyr), each binding component's own record of class handles,
// the render context, the frame's draw-command buffers and render scale, the symbols the
// drawing side shares, the controller key states and the game's paths. Filled on the main
// thread during start-up; afterwards the simulation thread uses it. Script layer only: the
// program's top never sees it (script/script.h).
//
// Class handles belong to the component that defines or reads them, not to this header: each
// component declares a small record in its own header (bind_matrix.h: struct MatrixClasses),
// fills it itself when it binds, and reaches it as engine_classes<MatrixClasses>(ctx). The
// symbols a component interns for its methods go into the same record: a Symbol's number,
// like a class, is its interpreter's; so does what a component keeps between calls for its
// interpreter (bridge_events.h: the touch fingers down). The symbols the drawing side shares
// (draw_symbols.h: the sprite keys the encoders and the output walk read), too large for a
// slot, are a field of their own (draw_symbols), which the walk fetches once per pass.
//
// The context keeps a fixed row of zero-filled slots; a record type takes the next free slot
// the first time any context is asked for it, and keeps that slot for every context of the
// process. So a binding that adds a class edits its own header, a new component adds its own
// record, and this file changes only if the row runs out (ENGINE_CLASS_SLOTS; start-up stops
// with a message naming it).
//
// How code reaches it, one way everywhere: from what it was handed. A function the engine
// calls takes the context as its first parameter. A bound method is called by the interpreter
// with nothing but the interpreter, so it asks that: engine_context(mrb) answers the context
// the interpreter was attached to when it was opened. No file keeps a copy of the pointer, so
// a test can give each interpreter a context of its own, and the one process-wide instance,
// `engine`, is named only by script.h's functions, where the program's top comes in.
#pragma once

#include <mruby.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "base/cmdbuf.h"
#include "input/controller.h"
#include "script/bridge_methods.h"
#include "script/draw_symbols.h"
#include "script/script.h"

constexpr int ENGINE_PLAYERS = CONTROLLER_PLAYERS;
constexpr int ENGINE_CONTROLLER_KEYS = CONTROLLER_KEYS;
constexpr int ENGINE_CLASS_SLOTS = 16;          // binding records a context can hold
constexpr size_t ENGINE_CLASS_SLOT_BYTES = 272; // the largest record (FileClasses, 272 bytes)

// One binding record's room: zero bytes until its component fills them.
struct EngineClassSlot
{
    alignas(void *) unsigned char bytes[ENGINE_CLASS_SLOT_BYTES];
};

// The frame's draw-command buffers, which FFI::Draw's methods write into, and the render scale
// its sprites are encoded for. All empty outside a frame. Simulation thread (the main thread
// while start-up writes the first frame).
struct EngineFrame
{
    CommandBuffer *stream;       // the frame's draw-command stream, NULL outside a frame
    CommandBuffer *passes;       // the buffer the passes are being written into, or NULL
    CommandBuffer *after_passes; // top-level commands written while passes is set
    int32_t scale_percentage;    // the render scale when the frame began (100 without a render context)
};

struct EngineContext
{
    int32_t key_states[ENGINE_PLAYERS][ENGINE_CONTROLLER_KEYS]; // 0 none, 1 down, 2 held, 3 up
    int32_t axes[ENGINE_PLAYERS][4];                            // left x, left y, right x, right y
    mrb_state *mrb;
    mrb_value runtime;  // the Vyr::Runtime instance
    mrb_value ffi_draw; // the runtime's FFI::Draw instance, handed to draw_override
    // FFI, under which the bindings define their classes, and Vyr, the runtime library's.
    RClass *ffi_module, *vyr_module;
    // Each binding component's record of its class handles (engine_classes below).
    EngineClassSlot class_slots[ENGINE_CLASS_SLOTS];
    RenderContext *render; // what scripts draw for, NULL without one (script_bind)
    EngineFrame frame;
    DrawSymbols draw_symbols; // zero until draw_intern_symbols(ctx)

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

// The next free slot of the row, for a record type asking the first time; stops the program
// when the row is full. Any thread.
int engine_class_slot_take(const char *record);

// ctx's record of type Record (a component's class handles, declared in its own header): all
// null until the component fills it. Any thread that may use ctx.
template <class Record>
Record *engine_classes(EngineContext *ctx)
{
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_default_constructible_v<Record>,
                  "a binding record holds plain handles, valid when zero-filled");
    static_assert(sizeof(Record) <= ENGINE_CLASS_SLOT_BYTES && alignof(Record) <= alignof(EngineClassSlot),
                  "a binding record fits one slot");
    static const int slot = engine_class_slot_take(__PRETTY_FUNCTION__);
    // The slot's bytes hold a Record from the start: a plain record of pointers begins its life
    // in zero-filled storage of unsigned char without a constructor call.
    return std::launder(reinterpret_cast<Record *>(ctx->class_slots[slot].bytes));
}

// The frame's buffers (ctx->frame). Top-level commands (grid, cursor, window, URL, texture,
// pixel-array and screenshot commands) that a script writes while the passes are being written,
// a draw_override calling set_cursor say, wait in a buffer of their own and follow the last
// pass: inside a pass the reader would stop at them. Simulation thread.
//
// The frame's drawing goes into buf from now on (NULL: nowhere, the frame is handed over), its
// sprites encoded for ctx->render's scale as it is now.
void engine_frame_draw_into(EngineContext *ctx, CommandBuffer *buf);

// The buffer FFI::Draw's drawing commands go to, its bindings' one way to it: the buffer the
// passes are being written into, else the frame's. NULL outside a frame.
inline CommandBuffer *engine_draw_cmdbuf(EngineContext *ctx)
{
    return ctx->frame.passes ? ctx->frame.passes : ctx->frame.stream;
}

// The buffer a top-level command goes to: the frame's, or while the passes are written the one
// that follows them (acquired on first use). NULL when none can be had; the passes' buffer is
// then marked failed, as any writer's failed allocation marks it.
CommandBuffer *engine_toplevel_cmdbuf(EngineContext *ctx);
// The passes are being written into buf from now on: drawing commands go there too.
void engine_passes_begin(EngineContext *ctx, CommandBuffer *buf);
// The passes are written: the commands that waited follow them in buf.
void engine_passes_end(EngineContext *ctx, CommandBuffer *buf);
