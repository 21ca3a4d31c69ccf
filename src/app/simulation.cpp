// simulation.cpp - simulation_tick, the engine's side of one simulation frame: hot reloads,
// frame rates, input, the runtime's step, the frame's draw-command stream, sounds and log
// publishing, in that order. What each step asks of the runtime object is the script half
// (script/bridge_frame.cpp); this file holds the frame's order and the stream's hand-over.
// Simulation thread only.
#include "app/simulation.h"

#include <SDL.h>

#include "base/cmdbuf.h"
#include "base/fps_counter.h"
#include "base/frame_sync.h"
#include "base/inline_budget.h"
#include "base/log.h"
#include "render/draw_stream.h"
#include "render/render_context.h"
#include "script/script.h"

static FpsCounter simulation_fps;
// The size of the last frame's stream: the next frame asks the pool for a buffer that holds it.
static uint64_t last_frame_len;
static uint32_t fps_log_deadline_ms = 1000;

struct FrameRates
{
    unsigned simulation, render;
};

static FrameRates measure_frame_rates()
{
    FrameRates r = { fps_counter_update(&simulation_fps), (unsigned)SDL_AtomicGet(&engine_render_context->render_fps) };
    if (fps_log_due(&fps_log_deadline_ms, SDL_GetTicks(), 1000)) {
        log_spam("Engine", "Simulation fps: %u", r.simulation);
        log_spam("Render", "Render fps: %u", r.render);
    }
    return r;
}

// Scripts write nothing more into the frame once it is queued: the render thread reads it.
static void hand_over_frame(CommandBuffer *frame)
{
    script_draw_into(nullptr);
    if (frame->failed) {
        cmdbuf_release(frame);
    } else {
        draw_set_header_time(frame, (int32_t)(SDL_GetTicks() - start_ticks_get()));
        last_frame_len = frame->len;
        cmdqueue_push(engine_render_context->frames, frame);
    }
}

static void publish_log_entries()
{
    LogEntry *list = log_take_pending();
    if (list) {
        script_publish_log(list);
        log_publish(list);
    }
}

int simulation_tick()
{
    if (SDL_AtomicGet(&frame_sync.background_paused)) {
        return 1;
    }
    CommandBuffer *frame = cmdbuf_acquire_fit(last_frame_len);
    if (!frame) {
        return 0;
    }
    draw_write_header(frame);
    script_draw_into(frame);
    FrameRates rates = measure_frame_rates();
    int arena = script_frame_begin();
    inline_budget_tick_begin();

    int64_t reloads = script_hot_reload();
    script_send_frame_rates(rates.simulation, rates.render);
    script_send_input(engine_render_context);
    script_serve_http_requests();
    script_send_sizes(engine_render_context);
    script_send_resized(SDL_AtomicGet(&frame_sync.window_resized) == 1);
    SDL_AtomicSet(&frame_sync.window_resized, 0);

    script_send_tick();
    if (reloads > 0) {
        script_send_reload_complete();
    }
    script_write_passes(frame);
    hand_over_frame(frame);

    script_walk_audio();
    script_drain_http();
    bool quit = script_quit_requested();
    publish_log_entries();
    script_frame_end(arena);
    return events_quit_requested() || quit ? 0 : 1;
}
