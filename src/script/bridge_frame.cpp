// bridge_frame.cpp - the script half of one simulation frame: what the per-frame function
// (app/simulation.cpp) asks of the runtime object, from hot reloads and input to the frame's
// passes, sounds and log entries. Simulation thread only.
#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/hash.h>
#include <mruby/irep.h>
#include <mruby/string.h>

#include "base/cmdbuf.h"
#include "base/convert.h"
#include "base/file.h"
#include "base/game_file.h"
#include "base/log.h"
#include "base/metadata.h"
#include "input/controller.h"
#include "render/draw_stream.h"
#include "render/render_context.h"
#include "script/bridge.h"
#include "script/bridge_audio.h"
#include "script/bridge_cmdbuf.h"
#include "script/bridge_controller.h"
#include "script/bridge_draw.h"
#include "script/bridge_events.h"
#include "script/bridge_methods.h"
#include "script/bridge_output_walk.h"
#include "script/bridge_runtime.h"
#include "script/engine_context.h"
#include "script/script.h"
#include "services/http_client.h"

constexpr int RELOAD_ERROR_TEXT_MAX = 2999;

static mrb_value call(RuntimeMethod method, mrb_int argc = 0, const mrb_value *argv = nullptr)
{
    return runtime_call(&engine, method, argc, argv);
}

static bool ends_with_rbc(const char *path)
{
    const char *dot = SDL_strrchr(path, '.');
    return dot && SDL_strcasecmp(dot, ".rbc") == 0;
}

// Bytecode is accepted only when it is this interpreter's format and its declared size fits
// what was read; the loader copies it, so the buffer is freed afterwards.
static bool run_bytecode(mrb_state *mrb, const char *data, size_t len)
{
    if (len < 12 || SDL_memcmp(data, "RITE0300", 8) != 0) {
        return false;
    }
    const uint8_t *p = (const uint8_t *)data;
    uint32_t declared = ((uint32_t)p[8] << 24) | ((uint32_t)p[9] << 16) | ((uint32_t)p[10] << 8) | p[11];
    if (declared > len) {
        return false;
    }
    mrb_load_irep_buf(mrb, data, len);
    return true;
}

// Parses and runs the text. Answers false when it doesn't parse; errors then holds the
// parser's report, one "line L:C: message" line per error.
static bool run_source(mrb_state *mrb, const char *path, const char *text, size_t len, char *errors, size_t errors_size)
{
    errors[0] = '\0';
    mrbc_context *cxt = mrbc_context_new(mrb);
    mrbc_filename(mrb, cxt, path);
    cxt->capture_errors = TRUE;
    mrb_parser_state *parser = mrb_parse_nstring(mrb, text, (size_t)len, cxt);
    if (!parser) {
        mrbc_context_free(mrb, cxt);
        SDL_strlcpy(errors, "line 0:0: out of memory\n", errors_size);
        return false;
    }
    bool parsed = parser->nerr == 0;
    if (!parsed) {
        for (size_t i = 0; i < parser->nerr; i++) {
            char line[255];
            SDL_snprintf(line, sizeof line, "line %d:%d: %s\n", parser->error_buffer[i].lineno,
                         parser->error_buffer[i].column, parser->error_buffer[i].message);
            SDL_strlcat(errors, line, errors_size);
        }
        SDL_Log("* Failed to reload %s\n%s", path, errors);
    } else {
        RProc *proc = mrb_generate_code(mrb, parser);
        if (proc) {
            mrb_top_run(mrb, proc, mrb_top_self(mrb), 0);
        }
    }
    mrb_parser_free(parser);
    mrbc_context_free(mrb, cxt);
    return parsed;
}

// Loads one file. Answers false when it didn't run: missing, not bytecode this interpreter
// takes, or source that doesn't parse (errors says why). An exception raised while the file
// runs is left pending in mrb->exc.
static bool reload_file(mrb_state *mrb, mrb_value path_value, char *errors, size_t errors_size)
{
    errors[0] = '\0';
    const char *path = mrb_string_value_cstr(mrb, &path_value);
    size_t len = 0;
    GameFileStatus status = GAME_FILE_OK;
    char *data = game_file_read_all(path, GAME_FILE_SCRIPT, &len, &status, nullptr);
    if (!data) {
        if (status == GAME_FILE_MISSING || status == GAME_FILE_NOT_REGULAR) {
            SDL_strlcpy(errors, "File not found.", errors_size);
        } else {
            SDL_snprintf(errors, errors_size, "The file is not loaded (%s).",
                         game_file_status_text(status, GAME_FILE_SCRIPT));
        }
        return false;
    }
    bool ran = true;
    if (ends_with_rbc(path)) {
        ran = run_bytecode(mrb, data, len);
        if (!ran) {
            SDL_strlcpy(errors, "The file is not bytecode of this engine's format.", errors_size);
        }
    } else {
        ran = run_source(mrb, path, data, len, errors, errors_size);
    }
    SDL_free(data);
    return ran;
}

struct ReloadState
{
    mrb_value list;
};

// Pops and loads each queued path. A file that doesn't parse or raises is handed to the
// runtime, which reports it as it reports a tick's exception, and the rest of the list still
// loads; each file that ran cleanly is named to the runtime too.
static mrb_value reload_body(mrb_state *mrb, void *data)
{
    ReloadState *r = (ReloadState *)data;
    char errors[RELOAD_ERROR_TEXT_MAX + 1];
    while (RARRAY_LEN(r->list) > 0) {
        int ai = mrb_gc_arena_save(mrb);
        mrb_value item = mrb_ary_shift(mrb, r->list);
        mrb_value path = mrb_obj_as_string(mrb, item);
        bool ran = reload_file(mrb, path, errors, sizeof errors);
        bridge_forget_top_frame(mrb);
        if (mrb->exc || !ran) {
            mrb_value failure[2] = { path, mrb_nil_value() };
            if (mrb->exc) {
                failure[1] = mrb_obj_value(mrb->exc);
                mrb->exc = nullptr;
                mrb_gc_protect(mrb, failure[1]);
            } else {
                failure[1] = mrb_str_new_cstr(mrb, errors);
            }
            call(RUNTIME_FILE_LOAD_FAILED, 2, failure);
        } else {
            call(RUNTIME_FILE_LOADED, 1, &path);
        }
        mrb_gc_arena_restore(mrb, ai);
    }
    return mrb_nil_value();
}

void script_draw_into(CommandBuffer *buf)
{
    engine_frame_draw_into(&engine, buf);
}

int script_frame_begin()
{
    return mrb_gc_arena_save(engine.mrb);
}

void script_frame_end(int arena)
{
    mrb_gc_arena_restore(engine.mrb, arena);
}

int64_t script_hot_reload()
{
    mrb_value list = call(RUNTIME_GET_RUBY_RELOAD_LIST);
    if (!mrb_array_p(list)) {
        return 0;
    }
    mrb_int n = RARRAY_LEN(list);
    ReloadState r = { list };
    bridge_protect(engine.mrb, reload_body, &r);
    return n;
}

void script_send_frame_rates(unsigned simulation_fps, unsigned render_fps)
{
    mrb_value fps[2] = { mrb_int_value(engine.mrb, simulation_fps), mrb_int_value(engine.mrb, render_fps) };
    call(RUNTIME_CURRENT_FPS, 2, fps);
}

void script_send_input(RenderContext *render)
{
    mrb_state *mrb = engine.mrb;
    for (int player = 1; player <= ENGINE_PLAYERS; player++) {
        controller_dispatch_keys(&engine, player);
    }
    events_dispatch_queued(&engine, render);
    for (int player = 1; player <= ENGINE_PLAYERS; player++) {
        controller_poll_keys(player, engine.key_states[player - 1], engine.axes[player - 1]);
    }
    for (int i = 0; i < 16; i++) {
        mrb_value axis = mrb_int_value(mrb, engine.axes[i / 4][i % 4]);
        call((RuntimeMethod)(RUNTIME_ANALOG_FIRST + i), 1, &axis);
    }
    mrb_value zeros[6];
    for (mrb_value &z : zeros) {
        z = mrb_float_value(mrb, 0.0);
    }
    for (int i = 0; i < 3; i++) {
        call((RuntimeMethod)(RUNTIME_POSITION_FIRST + i), 6, zeros);
    }
}

// A size in renderer pixels divided by the render scale, truncated toward zero. A window with
// no area gives a scale of 0: a scale that isn't positive counts as 1, as it does for input.
static mrb_int per_scale(int32_t value, float scale)
{
    if (!(scale > 0.0f)) {
        scale = 1.0f;
    }
    return convert_double_to_int32_saturate((double)((float)value / scale));
}

void script_send_sizes(RenderContext *render)
{
    static uint32_t seen_serial;
    mrb_state *mrb = engine.mrb;
    RenderSizes s;
    // Nothing is reported before the render thread has run the grid's first origin command.
    if (!render_sizes_get(render, &s, &seen_serial) || !s.origin_set) {
        return;
    }
    mrb_int lx = per_scale(s.letterbox_x, s.render_scale);
    mrb_int ly = per_scale(s.letterbox_y, s.render_scale);
    mrb_int c = s.origin_x == 640 ? 1 : 0;
    bool all = cvar_read_bool(&game_metadata.allscreen);
    mrb_value v[12] = {
        mrb_int_value(mrb, all ? -640 * c - lx : 0),
        mrb_int_value(mrb, all ? lx + 1280 : 1280),
        mrb_int_value(mrb, all ? ly + 720 : 720),
        mrb_int_value(mrb, all ? -360 * c - ly : 0),
        mrb_int_value(mrb, all ? per_scale(s.game_width, s.render_scale) : 1280),
        mrb_int_value(mrb, all ? per_scale(s.game_height, s.render_scale) : 720),
        mrb_int_value(mrb, all ? lx : 0),
        mrb_int_value(mrb, all ? ly : 0),
        mrb_int_value(mrb, s.output_width),
        mrb_int_value(mrb, s.output_height),
        mrb_float_value(mrb, s.render_scale),
        mrb_int_value(mrb, s.scale_percentage),
    };
    call(RUNTIME_DEVICE_AND_RENDER_SIZES, 12, v);
}

void script_send_resized(bool resized)
{
    mrb_value v = mrb_bool_value(resized);
    call(RUNTIME_SET_RESIZE_OCCURRED, 1, &v);
}

void script_send_tick()
{
    runtime_send_tick(&engine);
}

void script_send_reload_complete()
{
    call(RUNTIME_RELOAD_COMPLETE);
}

static mrb_value pass_call(mrb_value pass, RuntimeMethod method)
{
    return runtime_call_on(&engine, pass, method);
}

static int32_t color_part(mrb_value color, mrb_int i)
{
    return mrb_array_p(color) && i < RARRAY_LEN(color) ? value_to_int32_or(RARRAY_PTR(color)[i], 0) : 0;
}

static void write_pass_header(CommandBuffer *buf, mrb_value pass)
{
    mrb_value target = call(RUNTIME_TARGET, 1, &pass);
    mrb_value transient = call(RUNTIME_RENDER_TRANSIENT, 1, &pass);
    mrb_value width = call(RUNTIME_RENDER_WIDTH, 1, &pass);
    mrb_value height = call(RUNTIME_RENDER_HEIGHT, 1, &pass);
    mrb_value color = pass_call(pass, RUNTIME_BACKGROUND_COLOR);
    mrb_value clear = pass_call(pass, RUNTIME_CLEAR_BEFORE_RENDER);
    const char *name = nullptr;
    uint32_t name_len = 0;
    if (mrb_string_p(target)) {
        if (RSTRING_LEN(target) > INT32_MAX) {
            buf->failed = 1; // as the string writer does with a text the stream can't carry
        }
        name = RSTRING_PTR(target);
        name_len = (uint32_t)SDL_min(RSTRING_LEN(target), (mrb_int)INT32_MAX);
    }
    draw_write_pass_header(buf, color_part(color, 0), color_part(color, 1), color_part(color, 2), color_part(color, 3),
                           name, name_len, value_to_int32_or(width, 0), value_to_int32_or(height, 0),
                           bridge_truthy(transient) ? 1 : 0, bridge_truthy(clear) ? 1 : 0);
}

void script_write_passes(CommandBuffer *buf)
{
    mrb_state *mrb = engine.mrb;
    call(RUNTIME_PIXEL_ARRAYS);
    mrb_value passes = call(RUNTIME_PASSES);
    mrb_int count = mrb_array_p(passes) ? RARRAY_LEN(passes) : 0;
    bool shot = bridge_truthy(call(RUNTIME_TAKE_SCREENSHOT));
    draw_write_passes(buf, (int32_t)count, shot ? 1 : 0);
    engine_passes_begin(&engine, buf);
    bool runtime_draws = mrb_respond_to(mrb, engine.runtime, runtime_method_symbol(&engine, RUNTIME_PRIMITIVES));
    for (mrb_int i = 0; i < count; i++) {
        int ai = mrb_gc_arena_save(mrb);
        mrb_value pass = mrb_array_p(passes) && i < RARRAY_LEN(passes) ? RARRAY_PTR(passes)[i] : mrb_nil_value();
        write_pass_header(buf, pass);
        if (runtime_draws) {
            call(RUNTIME_PRIMITIVES, 1, &pass);
        } else {
            output_walk_pass(&engine, buf, engine.frame.scale_percentage, pass);
        }
        draw_write_end_pass(buf);
        mrb_gc_arena_restore(mrb, ai);
    }
    engine_passes_end(&engine, buf);
    if (shot) {
        call(RUNTIME_DRAW_SCREENSHOTS);
    }
}

void script_walk_audio()
{
    audio_walk(engine.mrb, call(RUNTIME_AUDIO));
}

void script_drain_http()
{
    http_drain_messages();
}

bool script_quit_requested()
{
    return bridge_truthy(call(RUNTIME_QUIT_REQUESTED));
}

void script_publish_log(const LogEntry *list)
{
    runtime_publish_log(&engine, list);
}
