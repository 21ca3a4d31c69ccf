// render_commands.h - the draw-command executor: runs one draw-command stream against the
// render context on the render thread.
#pragma once

#include "base/cmdbuf.h"

struct RenderContext;

// Executes the stream from the buffer's read position and leaves the position where execution
// stopped. skip 1: an older frame (only non-transient render-target passes are drawn); suppress
// 1: the kept frame drawn again (one-shot commands are left out). A NULL buffer does nothing.
// Render thread only; the screen is the renderer's target again on return.
void render_run_commands(RenderContext *ctx, CommandBuffer *buf, int skip, int suppress);
