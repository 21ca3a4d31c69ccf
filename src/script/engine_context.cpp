// engine_context.cpp - the engine-wide records the script layer and the program's top share.
#include "script/engine_context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/render_context.h"

EngineContext engine;
RenderContext *engine_render_context;

// Hands out 0, 1, 2 and so on from an atomic counter, so threads never get the same slot; taking
// more than ENGINE_CLASS_SLOTS stops the program.
int engine_class_slot_take(const char *record)
{
    // Which slot a record type has is the same for every context; only the handles differ.
    static std::atomic<int> taken{ 0 };
    int slot = taken.fetch_add(1);
    if (slot >= ENGINE_CLASS_SLOTS) {
        fprintf(stderr, "engine_context.h: ENGINE_CLASS_SLOTS (%d) is too small for %s\n", ENGINE_CLASS_SLOTS, record);
        abort();
    }
    return slot;
}

void engine_frame_draw_into(EngineContext *ctx, CommandBuffer *buf)
{
    ctx->frame.stream = buf;
    if (buf) {
        // A null buf leaves scale_percentage as it was; without a render context it is 100.
        ctx->frame.scale_percentage = ctx->render ? render_scale_percentage_get(ctx->render) : 100;
    }
}

// Outside passes, top-level commands go straight to the stream. During passes they go to a
// separate buffer, acquired on first use; if that fails, the passes are marked failed and null is
// returned.
CommandBuffer *engine_toplevel_cmdbuf(EngineContext *ctx)
{
    EngineFrame *f = &ctx->frame;
    if (!f->passes) {
        return f->stream;
    }
    if (!f->after_passes) {
        f->after_passes = cmdbuf_acquire_fit(0);
        if (!f->after_passes) {
            f->passes->failed = 1;
        }
    }
    return f->after_passes;
}

void engine_passes_begin(EngineContext *ctx, CommandBuffer *buf)
{
    ctx->frame.passes = buf;
}

// Appends the top-level commands gathered during the passes after the passes' own, marking buf
// failed when either side failed or it has no room, and always releases the separate buffer.
void engine_passes_end(EngineContext *ctx, CommandBuffer *buf)
{
    EngineFrame *f = &ctx->frame;
    f->passes = nullptr;
    if (!f->after_passes) {
        return;
    }
    if (f->after_passes->failed || !cmdbuf_reserve(buf, f->after_passes->len)) {
        buf->failed = 1;
    } else if (f->after_passes->len > 0) {
        memcpy(buf->data + buf->len, f->after_passes->data, (size_t)f->after_passes->len);
        buf->len += f->after_passes->len;
    }
    cmdbuf_release(f->after_passes);
    f->after_passes = nullptr;
}
