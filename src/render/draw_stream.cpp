// draw_stream.cpp - the stream's clock origin and the bulk pixel-array writer.
#include "render/draw_stream.h"

#include <SDL.h>

static SDL_atomic_t start_ticks_state; // 0 unset, 1 being set, 2 set
static uint32_t start_ticks;

uint32_t start_ticks_get()
{
    if (SDL_AtomicGet(&start_ticks_state) != 2) {
        if (SDL_AtomicCAS(&start_ticks_state, 0, 1)) {
            start_ticks = SDL_GetTicks();
            SDL_AtomicSet(&start_ticks_state, 2);
        } else {
            while (SDL_AtomicGet(&start_ticks_state) != 2) {
                SDL_Delay(0);
            }
        }
    }
    return start_ticks;
}

int draw_write_pixel_array(CommandBuffer *buf, const char *name, uint32_t name_len, int32_t width, int32_t height,
                           const uint32_t *pixels)
{
    if (!draw_write_pixel_array_header(buf, name, name_len, width, height)) {
        return 0;
    }
    if (width <= 0 || height <= 0) {
        return 1;
    }
    uint64_t bytes = (uint64_t)width * (uint64_t)height * 4;
    if (!cmdbuf_reserve(buf, bytes)) {
        return 0;
    }
    // The stream is little-endian, like every machine the engine builds for.
    SDL_memcpy(buf->data + buf->len, pixels, (size_t)bytes);
    buf->len += bytes;
    return 1;
}
