// cmdbuf_fuzz - libFuzzer target for the draw-command stream reader: any bytes handed to the
// render thread's executor, drawn into a small software surface, must end cleanly (a stream
// the engine did not write is what a broken writer or a corrupted buffer would give).
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "base/cmdbuf.h"
#include "fuzz_vfs.h"
#include "render/render_commands.h"
#include "render/render_context.h"

static RenderContext *context()
{
    static RenderContext *ctx = nullptr;
    if (!ctx) {
        fuzz_vfs_put(nullptr, 0); // sprite paths in the stream reach the file system
        // Streams that open URLs would start the desktop's URL opener for every one of them.
        setenv("PATH", "/nonexistent", 1);
        if (!cmdbuf_pool_init())
            abort();
        SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 36, 32, SDL_PIXELFORMAT_ABGR8888);
        SDL_Renderer *renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        RenderSettings settings{};
        ctx = renderer ? render_context_create_offscreen(renderer, 1, &settings) : nullptr;
        if (!ctx)
            abort();
        // The software renderer takes any size; a render target of 16384 pixels a side would
        // spend the whole time limit clearing a gigabyte. A small device's limit keeps every
        // run about the stream, and the refusal path is what large sizes exercise.
        ctx->max_texture_size = 1024;
    }
    return ctx;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RenderContext *ctx = context();
    CommandBuffer *buf = cmdbuf_acquire();
    if (!buf || !cmdbuf_reserve(buf, size))
        abort();
    if (size) {
        memcpy(buf->data + buf->len, data, size);
    }
    buf->len += size;
    buf->pos = 0;
    render_run_commands(ctx, buf, 0, 0);
    cmdbuf_release(buf);
    return 0;
}
