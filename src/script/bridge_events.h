// bridge_events.h - hands the window and input events that the render thread collected to
// the runtime object's event methods, keeps the touch fingers that drive the mouse emulation
// and opens joysticks for the binding screen.
#pragma once

#include <cstdint>

struct EngineContext;
struct RenderContext;

// Main thread, right after SDL's video subsystem starts: turns SDL's file and text drop
// events off, since each carries text that SDL allocates for whoever reads the event.
void events_init();

// Pops and handles every queued event batch, oldest first, each event in order. A batch is
// never read past its length. Simulation thread, inside a tick.
void events_dispatch_queued(EngineContext *ctx, RenderContext *render);

// True once a batch held the media layer's quit event; never cleared while the engine runs.
bool events_quit_requested();

// Frees the fingers still down and forgets the quit event and the finger numbers. Main
// thread at shutdown, after the simulation thread has ended (tests call it between cases).
void events_shutdown();

// Canvas coordinates (y down) of a window point: (x / scale - letterbox / scale), in single
// precision, truncated toward zero. A scale that isn't positive counts as 1.
int32_t events_canvas_coordinate(float window_units, int32_t letterbox_px, float scale);
