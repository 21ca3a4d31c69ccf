// engine_context.cpp - the engine-wide records the script layer and the program's top share.
#include "script/engine_context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

EngineContext engine;
RenderContext *engine_render_context;
CommandBuffer *current_cmdbuf;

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

static CommandBuffer *passes_buf;   // the buffer the passes are being written into, or NULL
static CommandBuffer *after_passes; // top-level commands written while passes_buf is set

CommandBuffer *engine_draw_cmdbuf()
{
    return passes_buf ? passes_buf : current_cmdbuf;
}

CommandBuffer *engine_toplevel_cmdbuf()
{
    if (!passes_buf) {
        return current_cmdbuf;
    }
    if (!after_passes) {
        after_passes = cmdbuf_acquire_fit(0);
        if (!after_passes) {
            passes_buf->failed = 1;
        }
    }
    return after_passes;
}

void engine_passes_begin(CommandBuffer *buf)
{
    passes_buf = buf;
}

void engine_passes_end(CommandBuffer *buf)
{
    passes_buf = nullptr;
    if (!after_passes) {
        return;
    }
    if (after_passes->failed || !cmdbuf_reserve(buf, after_passes->len)) {
        buf->failed = 1;
    } else if (after_passes->len > 0) {
        memcpy(buf->data + buf->len, after_passes->data, (size_t)after_passes->len);
        buf->len += after_passes->len;
    }
    cmdbuf_release(after_passes);
    after_passes = nullptr;
}
