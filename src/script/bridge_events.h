// bridge_events.h - hands the window and input events that the render thread collected to
// the runtime object's event methods, keeps the touch fingers that drive the mouse emulation
// and opens joysticks for the binding screen. Its start-up and shutdown, which the program's
// top calls, are declared in script/script.h.
#pragma once

#include <cstdint>

struct EngineContext;
struct RenderContext;

// Pops and handles every queued event batch, oldest first, each event in order. A batch is
// never read past its length. Simulation thread, inside a tick.
void events_dispatch_queued(EngineContext *ctx, RenderContext *render);

// Canvas coordinates (y down) of a window point: (x / scale - letterbox / scale), in single
// precision, truncated toward zero. A scale that isn't positive counts as 1.
int32_t events_canvas_coordinate(float window_units, int32_t letterbox_px, float scale);
