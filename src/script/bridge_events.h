// bridge_events.h - hands the window and input events that the render thread collected to
// the runtime object's event methods, keeps each context's touch fingers that drive the mouse
// emulation and opens joysticks for the binding screen. Its start-up and shutdown, which the
// program's top calls for the engine's context, are declared in script/script.h.
#pragma once

#include <cstdint>

struct EngineContext;
struct RenderContext;
struct TouchFinger;

// What the dispatch keeps of a context between batches, the context's record for this file
// (engine_classes<EventState>(ctx)); zero-filled: no finger down, no quit seen.
struct EventState
{
    TouchFinger *fingers;        // the fingers down, newest first
    TouchFinger *primary_finger; // the one that drives the mouse emulation, or NULL
    int32_t finger_counter;      // the last finger number handed out
    bool quit_seen;              // a batch held the media layer's quit event
};

// Pops and handles every queued event batch, oldest first, each event in order. A batch is
// never read past its length. Simulation thread, inside a tick.
void events_dispatch_queued(EngineContext *ctx, RenderContext *render);
// True once a batch handed to ctx held the media layer's quit event; never cleared until
// events_forget.
bool events_quit_seen(EngineContext *ctx);
// Frees ctx's fingers still down and forgets its quit event and finger numbers. Once nothing
// dispatches for ctx any more (tests call it between cases).
void events_forget(EngineContext *ctx);

// Canvas coordinates (y down) of a window point: (x / scale - letterbox / scale), in single
// precision, truncated toward zero. A scale that isn't positive counts as 1.
int32_t events_canvas_coordinate(float window_units, int32_t letterbox_px, float scale);
