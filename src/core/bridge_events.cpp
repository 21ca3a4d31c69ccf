// bridge_events.cpp - event batches from the render thread: each record is an SDL_Event as
// the event poll filled it.
#include "core/bridge_events.h"

#include <SDL.h>

#include "core/engine.h"
#include "render/render_context.h"

static bool quit_event_seen;

static void handle_event(EngineContext *, RenderContext *, const SDL_Event *event)
{
    if (event->type == SDL_QUIT) {
        quit_event_seen = true;
    }
}

void events_dispatch_queued(EngineContext *ctx, RenderContext *render)
{
    static_assert(sizeof(SDL_Event) == 56, "event batches carry 56-byte records");
    CommandBuffer *batch;
    while ((batch = cmdqueue_pop(render->events)) != nullptr) {
        uint64_t count = cmdbuf_read_pointer(batch);
        uint64_t room = batch->len > 8 ? (batch->len - 8) / sizeof(SDL_Event) : 0;
        if (count > room) {
            count = room; // never read past what the buffer holds
        }
        for (uint64_t i = 0; i < count; i++) {
            SDL_Event event;
            SDL_memcpy(&event, batch->data + 8 + i * sizeof(SDL_Event), sizeof event);
            handle_event(ctx, render, &event);
        }
        cmdbuf_release(batch);
    }
}

bool events_quit_requested()
{
    return quit_event_seen;
}
