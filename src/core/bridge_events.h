// bridge_events.h - hands the window and input events that the render thread collected to
// the runtime object's event methods.
#pragma once

struct EngineContext;
struct RenderContext;

// Pops and handles every queued event batch, oldest first. Simulation thread, inside a tick.
void events_dispatch_queued(EngineContext *ctx, RenderContext *render);
// True once a batch held the media layer's quit event; never cleared.
bool events_quit_requested();
