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

// Makes the named render target's texture of width x height (scaled as a pass of that size
// would be) before a pass asks for it, and draws into it once, so that the first frame of
// that pass pays neither. Render thread only; the screen is the target again on return.
void render_target_prepare(RenderContext *ctx, const char *name, int32_t width, int32_t height);
