// render_frame.h - one iteration of the render loop: events out to the simulation thread,
// queued frames in, present.
#pragma once

#include "base/event_batch.h"

struct RenderContext;

// The size of one record of the event batch this loop writes (base/event_batch.h).
constexpr int RENDER_EVENT_RECORD_SIZE = EVENT_BATCH_RECORD_SIZE;

// Polls every pending event into one batch for the simulation thread, executes the queued
// frames (older ones only fill render targets and apply their one-shot commands, the newest is
// drawn in full, the last one is drawn again when nothing new came), presents, sleeps while
// the window is in the background and publishes the render frame rate. Main (render) thread
// only. A NULL context does nothing.
void render_frame(RenderContext *ctx);

// The last frame, after the simulation's last tick: drawn like any other and presented without
// waiting for the display's next refresh, since no frame follows it.
void render_frame_last(RenderContext *ctx);

// Takes in the image jobs the loading queue has finished since the last frame: textures,
// cursors and the window icon, drawn or set from this frame on; and asks again for a cursor
// nothing took before. Render thread, at the start of a frame (render_frame does it).
void render_take_loaded(RenderContext *ctx);
