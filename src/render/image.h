// image.h - pictures in and out: image files decoded through the virtual file system into
// 8-bit RGBA pixels, and RGBA pixels encoded as PNG files. Blocks are allocated with SDL's
// allocator and freed with image_free. No shared state: any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes any format stb_image reads, always to 4 channels (16-bit samples keep their high
// byte). Rows top to bottom, bytes R, G, B, A. width and height (optional) are written only on
// success. NULL when the file can't be opened or decoded, or memory runs out.
uint8_t *image_load(const char *path, int *width, int *height);

// The most pixels an image to be drawn may hold: 8192 x 8192, 256 MB decoded. Larger ones
// would take seconds and a gigabyte to decode on the render thread.
constexpr int64_t IMAGE_MAX_PIXELS = (int64_t)64 * 1024 * 1024;

// image_load for pictures the renderer is to hold: an image wider or taller than max_side or
// of more than IMAGE_MAX_PIXELS is refused from its header, before anything is decoded. Then
// NULL with *too_large (optional) true and width and height holding the header's size; on any other
// failure *too_large is false.
uint8_t *image_load_within(const char *path, int max_side, int *width, int *height, bool *too_large);
// True when an image of w x h passes image_load_within's limits.
bool image_size_within(int w, int h, int max_side);

// Reads only the image's header; -1 when the file can't be opened or isn't an image.
int image_query_size(const char *path, int *width, int *height);

// Frees a pixel block or a PNG block; NULL is ignored.
void image_free(void *block);

// Encodes w x h RGBA pixels as a PNG with the encoder's default settings (it picks the smallest
// colour type that holds the pixels exactly). When tw and th are both non-zero and differ from
// w and h, the pixels are first scaled to tw x th. NULL on failure (reason in SDL_GetError()).
uint8_t *image_encode_png(const uint8_t *pixels, int w, int h, int tw, int th, size_t *out_size);

// Decoder callbacks over a PHYSFS_File * (passed as the user pointer).
int image_io_read(void *handle, char *buffer, int size);
void image_io_skip(void *handle, int n);
int image_io_eof(void *handle);
