// image.h - pictures in and out: image files read through the gate (base/game_file.h) and
// decoded into 8-bit RGBA pixels, pixels shrunk to fit a size (cursors, the window icon), and
// RGBA pixels encoded as PNG files. Blocks are allocated with SDL's allocator and freed with
// image_free. No shared state: any thread.
//
// What reading an image may cost is bounded by what it makes: its header is read within
// LOAD_HEADER_READ_LIMIT bytes (a search for a marker through a file of filler ends there), a
// decode reads at most IMAGE_READ_BYTES_PER_PIXEL bytes a pixel of the header's size and
// IMAGE_READ_SLACK_BYTES more (chunks the decoder skips don't count), the patched decoder counts
// its work (the blocks of a JPEG's scans, a GIF's codes and the steps along their chains) against
// a budget that grows with the pixels, a PNG's data inflate to its rows and no more, and a file
// that asks more is refused. A decode also stops, failing, as soon as a quit is asked for or the
// loading job it runs in is to stop (work_job_stopping), so no image holds a quit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/game_file.h"

struct WorkJob;

// The most pixels any decoded image may hold: 8192 x 8192, 256 MB decoded. Larger ones would
// take seconds and a gigabyte to decode.
constexpr int64_t IMAGE_MAX_PIXELS = (int64_t)64 * 1024 * 1024;
// A high dynamic range (.hdr) image is decoded to 4 floats a pixel, then converted: its pixel
// budget is a quarter of another image's (4096 x 4096 in place of 8192 x 8192).
constexpr int64_t IMAGE_HDR_BYTES_PER_PIXEL = 16;
// What a decode may read once the header's size is known: a 16-bit RGBA PNG stored without
// compression takes 8 bytes a pixel, and no format more than twice that.
constexpr int64_t IMAGE_READ_BYTES_PER_PIXEL = 16;
constexpr int64_t IMAGE_READ_SLACK_BYTES = 1024 * 1024;

// What reading an image found, whether or not it loaded.
struct ImageInfo
{
    GameFileInfo file;     // the file's key and version, as the gate found it
    GameFileStatus status; // the gate's answer: GAME_FILE_OK once the file was opened
    int width, height;     // the header's size, once it was read
    bool hdr;              // a high dynamic range image, with a quarter of the pixel budget
    bool too_large;        // refused for its size
    bool stopped;          // a quit, or the job's end, stopped the read: not the file's fault
};

// Whether w x h fits max_side each way and max_pixels in all (a quarter of it for a high dynamic
// range image).
bool image_size_within(int w, int h, bool hdr, int max_side, int64_t max_pixels);

// Reads only path's header through the gate: 0 with info's size set and too_large telling
// whether image_decode would refuse it for its size; -1 with the reason in SDL_GetError() when
// the gate refuses the file (info->status), the header can't be read or a quit or job stopped
// it (info->stopped). job may be NULL.
int image_read_header(const char *path, int max_side, int64_t max_pixels, const WorkJob *job, ImageInfo *info);

// Decodes any format stb_image reads, always to 4 channels (16-bit samples keep their high
// byte): rows top to bottom, bytes R, G, B, A, info's size set. The header is read first: an
// image past max_side or max_pixels is refused before anything is decoded (too_large, with the
// header's size). NULL with the reason in SDL_GetError() and info saying why otherwise.
uint8_t *image_decode(const char *path, int max_side, int64_t max_pixels, const WorkJob *job, ImageInfo *info);

// image_decode without a job; width and height (optional) written only on success, too_large
// (optional) always.
uint8_t *image_load_budget(const char *path, int max_side, int64_t max_pixels, int *width, int *height,
                           bool *too_large);
// image_load_budget with no limit per side and IMAGE_MAX_PIXELS.
uint8_t *image_load(const char *path, int *width, int *height);
// image_load_budget with IMAGE_MAX_PIXELS, for pictures the renderer is to hold.
uint8_t *image_load_within(const char *path, int max_side, int *width, int *height, bool *too_large);

// image_read_header without a job: -1 when the file can't be opened or isn't an image;
// width and height written only on success.
int image_query_size(const char *path, int *width, int *height);
// image_query_size that also tells (*too_large, optional) whether image_load_within would refuse
// the image for its size, a .hdr image's smaller budget included.
int image_query_within(const char *path, int max_side, int *width, int *height, bool *too_large);

// The w x h RGBA pixels shrunk, keeping their shape, to at most max_side each way: each pixel
// the average of those it covers, weighted by their opacity, so a transparent border doesn't
// darken the edge. A new block (image_free) of *out_w x *out_h, or NULL with the reason set.
uint8_t *image_shrink(const uint8_t *pixels, int w, int h, int max_side, int *out_w, int *out_h);

// Frees a pixel block or a PNG block; NULL is ignored.
void image_free(void *block);

// Encodes w x h RGBA pixels as a PNG with the encoder's default settings (it picks the smallest
// colour type that holds the pixels exactly). When tw and th are both non-zero and differ from
// w and h, the pixels are first scaled to tw x th. NULL on failure (reason in SDL_GetError()).
uint8_t *image_encode_png(const uint8_t *pixels, int w, int h, int tw, int th, size_t *out_size);
