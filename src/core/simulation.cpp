// simulation.cpp - simulation_tick, the engine's side of one simulation frame: hot reloads,
// frame rates, events, the runtime's step, the frame's draw-command stream, sounds and log
// publishing, in that order. Simulation thread only; the one place where the engine calls
// into script code between start-up and shutdown.
#include "core/simulation.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/hash.h>
#include <mruby/irep.h>
#include <mruby/string.h>

#include "audio/bridge_audio.h"
#include "core/bridge.h"
#include "core/bridge_cmdbuf.h"
#include "core/bridge_events.h"
#include "core/bridge_output_walk.h"
#include "core/bridge_runtime.h"
#include "core/controller.h"
#include "core/convert.h"
#include "core/engine.h"
#include "core/file.h"
#include "core/fps_counter.h"
#include "core/frame_sync.h"
#include "core/janitor.h"
#include "core/log.h"
#include "core/metadata.h"
#include "devtools/bridge_httpd.h"
#include "render/draw_stream.h"
#include "render/render_context.h"
#include "services/http_client.h"

constexpr int RELOAD_ERROR_TEXT_MAX = 2999;

// Set by simulation_tick from cmdbuf_acquire and set back to NULL by hand_over_frame, whether the
// buffer was queued for the render thread or released.
CommandBuffer *current_cmdbuf;

static FpsCounter simulation_fps;
// The first spam report of frame rates comes once SDL_GetTicks reaches 1000 ms; fps_log_due then
// moves this deadline on by 1000 each time it fires.
static uint32_t fps_log_deadline_ms = 1000;

// Indexed as player * 4 + axis, in the same axis order as EngineContext::axes, so
// send_controller_state can walk both with one counter.
static const char *const analog_methods[16] = {
    "left_analog_x_player_1", "left_analog_y_player_1", "right_analog_x_player_1", "right_analog_y_player_1",
    "left_analog_x_player_2", "left_analog_y_player_2", "right_analog_x_player_2", "right_analog_y_player_2",
    "left_analog_x_player_3", "left_analog_y_player_3", "right_analog_x_player_3", "right_analog_y_player_3",
    "left_analog_x_player_4", "left_analog_y_player_4", "right_analog_x_player_4", "right_analog_y_player_4",
};

static const char *const position_methods[3] = {
    "left_controller_position", "right_controller_position", "headset_position",
};

static mrb_value call(const char *name, mrb_int argc = 0, const mrb_value *argv = nullptr)
{
    return bridge_call(engine.mrb, engine.runtime, name, argc, argv);
}

struct FrameRates
{
    unsigned simulation, render;
};

static FrameRates measure_frame_rates()
{
    // The render rate is an atomic that the render thread keeps up to date; this thread only reads
    // it.
    FrameRates r = { fps_counter_update(&simulation_fps), (unsigned)SDL_AtomicGet(&engine_render_context->render_fps) };
    if (fps_log_due(&fps_log_deadline_ms, SDL_GetTicks(), 1000)) {
        log_spam("Engine", "Simulation fps: %u", r.simulation);
        log_spam("Render", "Render fps: %u", r.render);
    }
    return r;
}

static bool ends_with_rbc(const char *path)
{
    // Only the last dot counts, and case is ignored: "a.b.RBC" is bytecode, while "a.rbc.rb" is
    // source.
    const char *dot = SDL_strrchr(path, '.');
    return dot && SDL_strcasecmp(dot, ".rbc") == 0;
}

// Bytecode is accepted only when it is this interpreter's format and its declared size fits
// what was read; the loader copies it, so the buffer is freed afterwards.
static void run_bytecode(mrb_state *mrb, const char *data, size_t len)
{
    // The first 8 bytes must match the identifier exactly; bytes 8 to 11 hold a big-endian size. A
    // file shorter than 12 bytes, or one whose declared size is larger than what was read, is
    // skipped without any message.
    if (len < 12 || SDL_memcmp(data, "RITE0300", 8) != 0) {
        return;
    }
    const uint8_t *p = (const uint8_t *)data;
    uint32_t declared = ((uint32_t)p[8] << 24) | ((uint32_t)p[9] << 16) | ((uint32_t)p[10] << 8) | p[11];
    if (declared > len) {
        return;
    }
    mrb_load_irep_buf(mrb, data, len);
}

static void run_source(mrb_state *mrb, const char *path, const char *text, size_t len)
{
    mrbc_context *cxt = mrbc_context_new(mrb);
    mrbc_filename(mrb, cxt, path);
    // With errors captured, a syntax error fills parser->error_buffer instead of raising, so the
    // whole list can be logged below.
    cxt->capture_errors = TRUE;
    mrb_parser_state *parser = mrb_parse_nstring(mrb, text, (size_t)len, cxt);
    if (!parser) {
        mrbc_context_free(mrb, cxt);
        return;
    }
    if (parser->nerr > 0) {
        // Each error line is at most 254 characters. SDL_strlcat stops at 2999, so a long error
        // list is cut short rather than overflowing.
        char errors[RELOAD_ERROR_TEXT_MAX + 1] = "";
        for (size_t i = 0; i < parser->nerr; i++) {
            char line[255];
            SDL_snprintf(line, sizeof line, "line %d:%d: %s\n", parser->error_buffer[i].lineno,
                         parser->error_buffer[i].column, parser->error_buffer[i].message);
            SDL_strlcat(errors, line, sizeof errors);
        }
        SDL_Log("* Failed to reload %s\n%s", path, errors);
    } else {
        RProc *proc = mrb_generate_code(mrb, parser);
        if (proc) {
            // Runs the file at top level, so its definitions replace the current ones in the
            // running interpreter.
            mrb_top_run(mrb, proc, mrb_top_self(mrb), 0);
        }
    }
    mrb_parser_free(parser);
    mrbc_context_free(mrb, cxt);
}

static void reload_file(mrb_state *mrb, mrb_value path_value)
{
    const char *path = mrb_string_value_cstr(mrb, &path_value);
    size_t len = 0;
    char *data = file_read_all(path, &len);
    if (!data) {
        return;
    }
    if (ends_with_rbc(path)) {
        run_bytecode(mrb, data, len);
    } else {
        run_source(mrb, path, data, len);
    }
    // Both loaders are done with the buffer when they return, so the file's bytes are freed in
    // every branch.
    SDL_free(data);
}

struct ReloadState
{
    mrb_value list;
};

// Pops and loads each queued path; protected as a whole so a bad element can't escape.
static mrb_value reload_body(mrb_state *mrb, void *data)
{
    ReloadState *r = (ReloadState *)data;
    while (RARRAY_LEN(r->list) > 0) {
        // Each path gets its own arena window, so a long reload list does not pin every temporary
        // string until the tick ends.
        int ai = mrb_gc_arena_save(mrb);
        // Shifting removes the path from the runtime's own array, so a path that raises is not
        // tried again on the next tick.
        mrb_value item = mrb_ary_shift(mrb, r->list);
        mrb_value path = mrb_obj_as_string(mrb, item);
        reload_file(mrb, path);
        if (mrb->exc) {
            return mrb_nil_value(); // the exception is reported by the next check
        }
        mrb_gc_arena_restore(mrb, ai);
    }
    return mrb_nil_value();
}

static mrb_int hot_reload(mrb_state *mrb)
{
    mrb_value list = call("get_ruby_reload_list");
    if (!mrb_array_p(list)) {
        return 0;
    }
    // Counted before loading: even a reload that fails or raises still makes simulation_tick call
    // reload_complete.
    mrb_int n = RARRAY_LEN(list);
    ReloadState r = { list };
    bridge_protect(mrb, reload_body, &r);
    return n;
}

static void send_controller_state(mrb_state *mrb)
{
    for (int player = 1; player <= ENGINE_PLAYERS; player++) {
        // Key transitions sampled on the previous tick are sent first, then queued events, and
        // only then are the controllers sampled for the next tick.
        controller_dispatch_keys(&engine, player);
    }
    events_dispatch_queued(&engine, engine_render_context);
    for (int player = 1; player <= ENGINE_PLAYERS; player++) {
        controller_poll_keys(&engine, player);
    }
    for (int i = 0; i < 16; i++) {
        // i / 4 picks the player and i % 4 the axis. For example, i = 6 reads axes[1][2], which is
        // player 2's right x, the same entry as analog_methods[6].
        mrb_value axis = mrb_int_value(mrb, engine.axes[i / 4][i % 4]);
        call(analog_methods[i], 1, &axis);
    }
    mrb_value zeros[6];
    for (mrb_value &z : zeros) {
        z = mrb_float_value(mrb, 0.0);
    }
    // Each of the three position methods gets six float zeros.
    for (const char *m : position_methods) {
        call(m, 6, zeros);
    }
}

// A size in renderer pixels divided by the render scale, truncated toward zero. A window with
// no area gives a scale of 0: a scale that isn't positive counts as 1, as it does for input.
static mrb_int per_scale(int32_t value, float scale)
{
    // Using !(scale > 0) instead of scale <= 0 also catches NaN. Example: 1920 pixels at scale 1.5
    // gives 1280, and 100 at scale 0 gives 100.
    if (!(scale > 0.0f)) {
        scale = 1.0f;
    }
    return convert_double_to_int32_saturate((double)((float)value / scale));
}

static void report_sizes(mrb_state *mrb)
{
    // Static, so render_sizes_get can compare serials across ticks.
    static uint32_t seen_serial;
    RenderSizes s;
    // Nothing is reported before the render thread has run the grid's first origin command.
    if (!render_sizes_get(engine_render_context, &s, &seen_serial) || !s.origin_set) {
        return;
    }
    mrb_int lx = per_scale(s.letterbox_x, s.render_scale);
    mrb_int ly = per_scale(s.letterbox_y, s.render_scale);
    // c is 1 only when the grid origin is at x = 640. With allscreen on, lx = 80 and c = 1, the
    // first value is -640 - 80 = -720; with c = 0 it is -80.
    mrb_int c = s.origin_x == 640 ? 1 : 0;
    bool all = cvar_read_bool(&game_metadata.allscreen);
    // The order and count of these 12 values must match what device_and_render_sizes expects. With
    // allscreen off, the first eight are the fixed 1280×720 values and zero offsets.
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
    call("device_and_render_sizes", 12, v);
}

static mrb_value pass_call(mrb_value pass, const char *name)
{
    return bridge_call(engine.mrb, pass, name, 0, nullptr);
}

static void write_pass_header(mrb_state *mrb, mrb_value pass)
{
    CommandBuffer *buf = current_cmdbuf;
    mrb_value target = call("target", 1, &pass);
    mrb_value transient = call("render_transient", 1, &pass);
    mrb_value width = call("render_width", 1, &pass);
    mrb_value height = call("render_height", 1, &pass);
    mrb_value color = pass_call(pass, "background_color");
    mrb_value clear = pass_call(pass, "clear_before_render");
    // Always exactly four colour ints. A missing array or a short one is padded with 0, so the
    // reader's layout stays fixed.
    for (mrb_int i = 0; i < 4; i++) {
        mrb_value c = mrb_array_p(color) && i < RARRAY_LEN(color) ? RARRAY_PTR(color)[i] : mrb_int_value(mrb, 0);
        cmdbuf_write_value_int(buf, c);
    }
    if (mrb_string_p(target)) {
        cmdbuf_write_value_string(buf, target);
    } else {
        // An empty byte run stands in for a non-string target, so every pass header has the same
        // fields in the same order.
        cmdbuf_write_bytes(buf, nullptr, 0);
    }
    cmdbuf_write_value_int(buf, width);
    cmdbuf_write_value_int(buf, height);
    cmdbuf_write_int(buf, bridge_truthy(transient) ? 1 : 0);
    cmdbuf_write_int(buf, bridge_truthy(clear) ? 1 : 0);
}

static void write_passes(mrb_state *mrb)
{
    cmdbuf_write_int(current_cmdbuf, DRAW_OP_PASSES);
    mrb_value passes = call("passes");
    // The count is written before the passes are walked, so every header below must still be
    // written, even for a pass that has since gone.
    mrb_int count = mrb_array_p(passes) ? RARRAY_LEN(passes) : 0;
    cmdbuf_write_int(current_cmdbuf, (int32_t)count);
    bool shot = bridge_truthy(call("take_screenshot"));
    cmdbuf_write_int(current_cmdbuf, shot ? 1 : 0);
    // Decided once per frame: if the runtime defines primitives, it writes every pass itself;
    // otherwise the engine walks the pass's output.
    bool runtime_draws = mrb_respond_to(mrb, engine.runtime, mrb_intern_lit(mrb, "primitives"));
    for (mrb_int i = 0; i < count; i++) {
        int ai = mrb_gc_arena_save(mrb);
        // Indexed again each time, because the script calls made for earlier passes may have
        // shrunk the array. A missing entry becomes nil.
        mrb_value pass = mrb_array_p(passes) && i < RARRAY_LEN(passes) ? RARRAY_PTR(passes)[i] : mrb_nil_value();
        write_pass_header(mrb, pass);
        if (runtime_draws) {
            call("primitives", 1, &pass);
        } else {
            output_walk_pass(&engine, pass);
        }
        cmdbuf_write_int(current_cmdbuf, DRAW_OP_END_PASS);
        mrb_gc_arena_restore(mrb, ai);
    }
    if (shot) {
        call("draw_screenshots");
    }
}

static void hand_over_frame()
{
    if (current_cmdbuf->failed) {
        cmdbuf_release(current_cmdbuf);
    } else {
        // Overwrites the placeholder int that simulation_tick wrote first, giving the render
        // thread milliseconds since start-up.
        int32_t stamp = (int32_t)(SDL_GetTicks() - start_ticks_get());
        SDL_memcpy(current_cmdbuf->data, &stamp, 4);
        cmdqueue_push(engine_render_context->frames, current_cmdbuf);
    }
    current_cmdbuf = nullptr;
}

static void publish_log_entries(mrb_state *mrb)
{
    LogEntry *list = log_take_pending();
    if (!list) {
        return;
    }
    for (LogEntry *e = list; e; e = e->next) {
        int ai = mrb_gc_arena_save(mrb);
        mrb_value argv[4] = {
            mrb_int_value(mrb, e->level),
            mrb_int_value(mrb, e->ticks),
            mrb_str_new_cstr(mrb, e->subsystem ? e->subsystem : ""),
            mrb_str_new_cstr(mrb, e->text ? e->text : ""),
        };
        call("new_log_entry", 4, argv);
        mrb_gc_arena_restore(mrb, ai);
    }
    // Handed on only after the runtime has seen every entry; this function never frees the list.
    log_publish(list);
}

int simulation_tick()
{
    // While paused in the background, the tick still returns 1 (keep running) but skips
    // everything, including the script step.
    if (SDL_AtomicGet(&frame_sync.background_paused)) {
        return 1;
    }
    current_cmdbuf = cmdbuf_acquire();
    if (!current_cmdbuf) {
        // Returning 0 ends the loop, just as a quit does.
        return 0;
    }
    // The first int is replaced by the time stamp in hand_over_frame; both ints come before the
    // FrameRates measurement and any script call can add to the stream.
    cmdbuf_write_int(current_cmdbuf, 0);
    cmdbuf_write_int(current_cmdbuf, 1);
    FrameRates rates = measure_frame_rates();
    mrb_state *mrb = engine.mrb;
    int ai = mrb_gc_arena_save(mrb);

    // Reloads come first, so this tick's inputs and step already use the reloaded code.
    mrb_int reloads = hot_reload(mrb);
    mrb_value fps[2] = { mrb_int_value(mrb, rates.simulation), mrb_int_value(mrb, rates.render) };
    call("current_fps", 2, fps);
    send_controller_state(mrb);
    httpd_deliver_requests(&engine);
    report_sizes(mrb);
    mrb_value resized = mrb_bool_value(SDL_AtomicGet(&frame_sync.window_resized) == 1);
    call("set_resize_occurred", 1, &resized);
    // Cleared only after the flag is read, so one resize is reported exactly once.
    SDL_AtomicSet(&frame_sync.window_resized, 0);

    runtime_send_tick(&engine);
    if (reloads > 0) {
        call("reload_complete");
    }
    call("pixel_arrays");
    write_passes(mrb);
    // The frame is handed over before audio, HTTP replies and the quit check, so the script calls
    // below cannot write to a stream that has already been queued.
    hand_over_frame();

    audio_walk(mrb, call("audio"));
    http_drain_messages(&engine);
    bool quit = bridge_truthy(call("quit_requested?"));
    publish_log_entries(mrb);
    mrb_gc_arena_restore(mrb, ai);
    // A quit from either the event queue or the runtime returns 0 only after this tick's frame and
    // logs are out.
    return events_quit_requested() || quit ? 0 : 1;
}
