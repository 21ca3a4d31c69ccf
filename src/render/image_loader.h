// image_loader.h - the image decoder thread: an image too costly to decode in the frame that
// first draws it is decoded here while the window goes on presenting frames, and the render
// thread takes the pixels in at the start of a later frame. One image at a time, in the order
// asked; the thread starts with the first image and ends with image_loader_destroy, which stops
// a decode under way at its next check. It reads files through the virtual file system and runs
// no script code.
#pragma once

#include <cstdint>

struct ImageLoader;

// One image asked for and, once the thread has done with it, its pixels or why there are none.
struct ImageLoadResult
{
    void *owner;     // what the caller queued it for, and its serial: a result the owner has
    uint32_t serial; // since given up (unloaded, asked again) is dropped by comparing them
    char *path;      // the job's own copy
    int max_side;
    uint8_t *pixels;     // RGBA, image_free; NULL when refused
    int width, height;   // the pixels' size, or the header's when too_large
    bool too_large;      // refused for its size (a .hdr image's smaller budget)
    bool stopped;        // the decode was stopped (a quit, the loader's end): not the file's fault
    bool regular;        // the path named a regular file when the decode began...
    int64_t size, mtime; // ...of this size and modification time
    ImageLoadResult *next;
};

// Images queued, decoding and decoded but not yet taken in, at most: one past it waits.
constexpr int IMAGE_LOADER_MAX_PENDING = 64;

// Main or render thread. NULL with SDL_GetError() when memory runs out.
ImageLoader *image_loader_create();

// Render thread: decodes the image at path (at most max_side pixels each way, IMAGE_MAX_PIXELS in
// all) on the loader's thread, starting it if need be. -1 with the reason in SDL_GetError() when
// IMAGE_LOADER_MAX_PENDING images are pending, the thread can't start or memory runs out.
int image_loader_queue(ImageLoader *loader, const char *path, int max_side, void *owner, uint32_t serial);

// Render thread: the decodes finished since the last call, oldest first (each freed with
// image_loader_free_result); NULL when there are none, at the cost of one atomic read.
ImageLoadResult *image_loader_take(ImageLoader *loader);
void image_loader_free_result(ImageLoadResult *result); // NULL is ignored

// Main thread, with the renderer's context: stops the decode under way at its next check, joins
// the thread and frees what was queued or decoded. NULL does nothing.
void image_loader_destroy(ImageLoader *loader);
