// render_commands.h - the draw-command executor: runs one draw-command stream against the
// render context on the render thread.
#pragma once

#include "base/cmdbuf.h"

struct RenderContext;

// Executes the stream from the buffer's read position and leaves the position where execution
// stopped. skip 1: an older frame (only non-transient render-target passes are drawn); suppress
// 1: the kept frame drawn again (one-shot commands are left out, and so are the render-target
// passes that draw over their target without clearing it, or that are held: each has drawn
// into its target once already). A render-target pass that meets an image still loading is
// held from there (render_held.h). A NULL buffer does nothing.
// Render thread only; the screen is the renderer's target again on return.
void render_run_commands(RenderContext *ctx, CommandBuffer *buf, int skip, int suppress);

// Draws on the render-target passes held for images still loading (render_held.h) whose images
// have landed since, each into its target, oldest first: at the start of a frame, before its
// own commands. Render thread only; the screen is the target again on return.
void render_run_held(RenderContext *ctx);

// Makes the named render target's texture of width x height (scaled as a pass of that size
// would be) before a pass asks for it, and draws into it once, so that the first frame of
// that pass pays neither. Render thread only; the screen is the target again on return.
void render_target_prepare(RenderContext *ctx, const char *name, int32_t width, int32_t height);
