// engine.h - EngineContext, the one engine-wide record that the script bindings, the
// per-frame function and the controller code reach, and the process-wide values start-up sets.
// Filled on the main thread during start-up; afterwards the simulation thread uses it.
#pragma once

#include <mruby.h>

#include <cstdint>

#include "core/cmdbuf.h"

struct RenderContext;

constexpr int ENGINE_PLAYERS = 4;
constexpr int ENGINE_CONTROLLER_KEYS = 30;

struct EngineContext
{
    int32_t key_states[ENGINE_PLAYERS][ENGINE_CONTROLLER_KEYS]; // 0 none, 1 down, 2 held, 3 up
    int32_t axes[ENGINE_PLAYERS][4]; // left x, left y, right x, right y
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
};

extern EngineContext engine;
extern RenderContext *engine_render_context;
// The draw-command stream of the tick in progress; NULL outside a tick (simulation thread).
extern CommandBuffer *current_cmdbuf;

// Runs the whole start-up on the main thread; returns only on success (a failure ends the
// process through startup_failure).
void engine_start(int argc, char **argv);
// Finishes logging, reports "Startup failure!" with the reason on stderr (and in a message
// box when a display is available) and exits with status 1. Main thread; never returns.
[[noreturn]] void startup_failure(SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(1);
