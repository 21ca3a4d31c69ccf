// render_frame.cpp - one iteration of the render loop: the event batch for the simulation
// thread, the frame queue's rules (which frames draw fully, partly or again), present,
// background sleep and the render frame rate.
#include "render/render_frame.h"

#include <SDL.h>

#include "base/event_batch.h"
#include "base/frame_sync.h"
#include "render/cursor_cache.h"
#include "render/font.h"
#include "render/image_loader.h"
#include "render/render_commands.h"
#include "render/render_context.h"
#include "render/texture_cache.h"
#include "render/window_icon.h"
#include "render/window_title.h"

// Renderer-side reactions to an event before it goes to the simulation thread.
static void event_observe(RenderContext *ctx, const SDL_Event *event)
{
    switch (event->type) {
    case SDL_APP_WILLENTERBACKGROUND:
        SDL_AtomicSet(&frame_sync.background_paused, 1);
        SDL_AtomicSet(&frame_sync.timing_reset, 0);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        SDL_AtomicSet(&frame_sync.background_paused, 0);
        SDL_AtomicSet(&frame_sync.timing_reset, 1);
        break;
    case SDL_WINDOWEVENT:
        if (event->window.windowID == ctx->window_id && event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            SDL_AtomicSet(&frame_sync.window_resized, 1);
            render_sync_size(ctx);
        }
        break;
    default:
        break;
    }
}

// Events are polled straight into the batch's buffer: no copy, no allocation per event once
// the recycled buffer is large enough.
static void events_collect(RenderContext *ctx)
{
    // The smallest pooled buffer: the large ones are left for the simulation's frames.
    CommandBuffer *batch = cmdbuf_acquire_fit(0);
    if (!batch) {
        return; // the events wait in SDL's queue for the next frame
    }
    event_batch_begin(batch);
    uint64_t count = 0;
    while (SDL_Event *record = event_batch_slot(batch)) {
        if (!SDL_PollEvent(record)) {
            break;
        }
        event_observe(ctx, record);
        event_batch_commit(batch);
        count++;
    }
    if (count == 0 || batch->failed) {
        cmdbuf_release(batch);
        return;
    }
    event_batch_finish(batch, count);
    cmdqueue_push(ctx->events, batch);
}

// The frame to draw in full this time, after older queued frames ran in skip mode. Sets
// *suppress when it is the kept frame drawn again.
static CommandBuffer *frames_take(RenderContext *ctx, int *suppress)
{
    int n = cmdqueue_count(ctx->frames);
    if (n == 0 && !ctx->vsync) {
        // Presenting won't wait for the display: give the simulation a moment to deliver a new
        // frame rather than redrawing the old one as fast as a core allows.
        SDL_Delay(1);
        n = cmdqueue_count(ctx->frames);
    }
    if (n <= 0) {
        *suppress = 1;
        return ctx->kept_frame;
    }
    cmdbuf_release(ctx->kept_frame);
    ctx->kept_frame = nullptr;
    CommandBuffer *frame = cmdqueue_pop(ctx->frames);
    for (int i = 1; i < n && frame; i++) {
        render_run_commands(ctx, frame, 1, 0);
        cmdbuf_release(frame);
        frame = cmdqueue_pop(ctx->frames);
    }
    *suppress = 0;
    return frame;
}

void render_take_loaded(RenderContext *ctx)
{
    ImageJob *job = image_loader_take(&ctx->image_inbox);
    while (job) {
        ImageJob *next = (ImageJob *)job->work.next;
        switch (job->purpose) {
        case IMAGE_FOR_TEXTURE:
            texture_cache_take_job(ctx, job);
            break;
        case IMAGE_FOR_CURSOR:
            cursor_cache_take_job(ctx, job);
            break;
        case IMAGE_FOR_ICON:
            window_icon_take_job(ctx, job);
            break;
        }
        image_loader_free_job(job);
        job = next;
    }
    cursor_cache_frame_begin(ctx);
}

void render_frame(RenderContext *ctx)
{
    if (!ctx) {
        return;
    }
    ctx->frame_count++;
    font_registry_frame_begin(ctx->fonts);
    events_collect(ctx);
    render_take_loaded(ctx);
    // Passes held for images that have landed now come before anything of the frames that follow them.
    render_run_held(ctx);
    window_title_apply(ctx->window);
    SDL_AtomicSet(&frame_sync.frame_presented, 1);
    SDL_SetRenderTarget(ctx->renderer, nullptr);

    int suppress = 0;
    CommandBuffer *frame = frames_take(ctx, &suppress);
    if (frame) {
        ctx->screen_untouched = 1;
        render_run_commands(ctx, frame, 0, suppress);
        if (ctx->screen_untouched) {
            SDL_SetRenderDrawColor(ctx->renderer, ctx->last_clear[0], ctx->last_clear[1], ctx->last_clear[2], 255);
            SDL_RenderClear(ctx->renderer);
        }
        frame->pos = 0;
        frame->failed = 0;
        ctx->kept_frame = frame;
    } else {
        SDL_SetRenderDrawColor(ctx->renderer, 0, 0, 0, 255);
        SDL_RenderClear(ctx->renderer);
    }
    SDL_RenderPresent(ctx->renderer);
    texture_cache_trim(ctx);

    uint32_t sleep_ms = renderer_background_sleep_ms();
    if (SDL_AtomicGet(&ctx->focused) == 0 && sleep_ms != 0) {
        SDL_Delay(sleep_ms);
    }
    SDL_AtomicSet(&ctx->render_fps, (int)fps_counter_update(&ctx->fps));
}

void render_frame_last(RenderContext *ctx)
{
    if (ctx && ctx->vsync) {
        SDL_RenderSetVSync(ctx->renderer, 0);
    }
    render_frame(ctx);
}
