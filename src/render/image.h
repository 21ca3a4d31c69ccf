// image.h - pictures in and out: image files decoded through the virtual file system into
// 8-bit RGBA pixels, and RGBA pixels encoded as PNG files. Blocks are allocated with SDL's
// allocator and freed with image_free. No shared state: any thread.
//
// What a decode may cost is bounded by what it makes: the patched decoder counts its work (the
// blocks of a JPEG's scans, a GIF's codes and the steps along their chains) against a budget
// that grows with the image's pixels, a PNG's data inflate to its rows and no more, and a file
// that asks more is refused. A decode also stops, failing, as soon as a quit is asked for
// (quit_watch_requested), so no image holds a quit.
#pragma once

#include <SDL_atomic.h>

#include <cstddef>
#include <cstdint>

// The most pixels any decoded image may hold: 8192 x 8192, 256 MB decoded. Larger ones would
// take seconds and a gigabyte to decode.
constexpr int64_t IMAGE_MAX_PIXELS = (int64_t)64 * 1024 * 1024;
// A high dynamic range (.hdr) image is decoded to 4 floats a pixel, then converted: its pixel
// budget is a quarter of another image's (4096 x 4096 in place of 8192 x 8192).
constexpr int64_t IMAGE_HDR_BYTES_PER_PIXEL = 16;

// Decodes any format stb_image reads, always to 4 channels (16-bit samples keep their high
// byte). Rows top to bottom, bytes R, G, B, A. The size comes from the header first: an image
// wider or taller than max_side or of more than max_pixels (a quarter of it for a high
// dynamic range image: IMAGE_HDR_BYTES_PER_PIXEL) is refused before anything is
// decoded, with *too_large (optional) true and width and height holding the header's size; on
// any other failure *too_large is false. Otherwise width and height (optional) are written only
// on success. NULL when the file can't be opened, its header read or it decoded, or memory runs out.
uint8_t *image_load_budget(const char *path, int max_side, int64_t max_pixels, int *width, int *height,
                           bool *too_large);
// image_load_budget that its caller may end early: it fails as soon as *stop is non-zero.
uint8_t *image_load_stoppable(const char *path, int max_side, int64_t max_pixels, const SDL_atomic_t *stop, int *width,
                              int *height, bool *too_large);
// image_load_budget with no limit per side and IMAGE_MAX_PIXELS.
uint8_t *image_load(const char *path, int *width, int *height);
// image_load_budget with IMAGE_MAX_PIXELS, for pictures the renderer is to hold.
uint8_t *image_load_within(const char *path, int max_side, int *width, int *height, bool *too_large);

// Reads only the image's header; -1 when the file can't be opened or isn't an image.
int image_query_size(const char *path, int *width, int *height);
// image_query_size that also tells (*too_large, optional) whether image_load_within would refuse
// the image for its size, a .hdr image's smaller budget included.
int image_query_within(const char *path, int max_side, int *width, int *height, bool *too_large);

// Frees a pixel block or a PNG block; NULL is ignored.
void image_free(void *block);

// Encodes w x h RGBA pixels as a PNG with the encoder's default settings (it picks the smallest
// colour type that holds the pixels exactly). When tw and th are both non-zero and differ from
// w and h, the pixels are first scaled to tw x th. NULL on failure (reason in SDL_GetError()).
uint8_t *image_encode_png(const uint8_t *pixels, int w, int h, int tw, int th, size_t *out_size);
