// image.cpp - image_load through stb_image's callback interface over PhysicsFS (so images
// inside archives need no temporary files), and PNG encoding with lodepng.
#include "render/image.h"

#include <SDL.h>
#include <lodepng.h>
#include <physfs.h>
#include <stb/stb_image.h>

#include <cstdlib> // for free: lodepng allocates with the C library

#include "base/file.h"
#include "base/quit_watch.h"

// The decoder's view of a file. Its position and size are kept here: the decoders ask whether
// the data has ended once per run-length packet, and PHYSFS_eof answers that with a system call.
struct ImageReader
{
    PHYSFS_File *file;
    PHYSFS_sint64 at, size;   // size -1: unknown, PHYSFS_eof answers
    const SDL_atomic_t *stop; // the caller's flag to end the decode, or NULL
};

// The decoder asks this (STBI_WORK_STOP, image_decoder.cpp) at every row of blocks and every
// megabyte of work it does.
bool image_reader_stopping(void *handle)
{
    const ImageReader *r = (const ImageReader *)handle;
    return quit_watch_requested() || (r && r->stop && SDL_AtomicGet((SDL_atomic_t *)r->stop) != 0);
}

static int reader_read(void *handle, char *buffer, int size)
{
    ImageReader *r = (ImageReader *)handle;
    if (size <= 0) {
        return 0;
    }
    PHYSFS_sint64 got = PHYSFS_readBytes(r->file, buffer, (PHYSFS_uint64)size);
    if (got <= 0) {
        r->size = r->at; // a read error ends the data too
        return 0;
    }
    r->at += got;
    return (int)got;
}

static void reader_skip(void *handle, int n)
{
    ImageReader *r = (ImageReader *)handle;
    PHYSFS_sint64 to = r->at + n;
    if (r->size >= 0 && to > r->size) {
        to = r->size; // past the end is the end
    }
    if (to >= 0 && PHYSFS_seek(r->file, (PHYSFS_uint64)to)) {
        r->at = to;
    }
}

static int reader_eof(void *handle)
{
    ImageReader *r = (ImageReader *)handle;
    return r->size < 0 ? PHYSFS_eof(r->file) : r->at >= r->size;
}

static void reader_rewind(ImageReader *r)
{
    if (PHYSFS_seek(r->file, 0)) {
        r->at = 0;
    }
}

static const stbi_io_callbacks image_callbacks = { reader_read, reader_skip, reader_eof };

static bool size_within(int w, int h, int max_side, int64_t max_pixels)
{
    return w > 0 && h > 0 && w <= max_side && h <= max_side && (int64_t)w * h <= max_pixels;
}

// Opens path and reads its header: its size, and whether it is a high dynamic range image. The
// reader is left at the file's start, for the caller to close. -1 with the reason set.
static int read_header(const char *path, ImageReader *reader, int *w, int *h, bool *hdr)
{
    if (!path) {
        return SDL_InvalidParamError("path");
    }
    PHYSFS_File *file = file_open_read(path);
    if (!file) {
        return SDL_SetError("can't open %s: %s", path, PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    }
    reader->file = file;
    reader->at = 0;
    reader->size = PHYSFS_fileLength(file);
    int channels = 0;
    if (!stbi_info_from_callbacks(&image_callbacks, reader, w, h, &channels)) {
        PHYSFS_close(file);
        return SDL_SetError("can't decode %s: %s", path, stbi_failure_reason());
    }
    reader_rewind(reader);
    *hdr = stbi_is_hdr_from_callbacks(&image_callbacks, reader) != 0;
    reader_rewind(reader);
    return 0;
}

// A high dynamic range image decodes to 4 floats a pixel before it is converted: its budget of
// pixels is the one whose floats take what the budget's 8-bit pixels would.
static int64_t pixel_budget(int64_t max_pixels, bool hdr)
{
    return hdr ? max_pixels / (IMAGE_HDR_BYTES_PER_PIXEL / 4) : max_pixels;
}

uint8_t *image_load_stoppable(const char *path, int max_side, int64_t max_pixels, const SDL_atomic_t *stop, int *width,
                              int *height, bool *too_large)
{
    if (too_large) {
        *too_large = false;
    }
    // The header first: nothing is decoded, nor allocated for it, beyond the budget.
    ImageReader reader = { nullptr, 0, 0, stop };
    int w = 0, h = 0;
    bool hdr = false;
    if (read_header(path, &reader, &w, &h, &hdr) < 0) {
        return nullptr;
    }
    max_pixels = pixel_budget(max_pixels, hdr);
    if (!size_within(w, h, max_side, max_pixels)) {
        PHYSFS_close(reader.file);
        if (width) {
            *width = w;
        }
        if (height) {
            *height = h;
        }
        if (too_large) {
            *too_large = true;
        }
        SDL_SetError("%s is %d x %d pixels", path, w, h);
        return nullptr;
    }
    // stb_image hands 16-bit files over as 8 bits per sample, keeping each sample's high byte.
    int channels = 0;
    stbi_uc *decoded = stbi_load_from_callbacks(&image_callbacks, &reader, &w, &h, &channels, 4);
    PHYSFS_close(reader.file);
    if (!decoded || w <= 0 || h <= 0) {
        SDL_SetError("can't decode %s: %s", path, decoded ? "it has no pixels" : stbi_failure_reason());
        stbi_image_free(decoded);
        return nullptr;
    }
    if (!size_within(w, h, max_side, max_pixels)) {
        stbi_image_free(decoded); // the header said otherwise
        SDL_SetError("can't decode %s: its size differs from its header's", path);
        return nullptr;
    }
    // The decoder allocates with SDL's allocator (image_decoder.cpp): the block is the caller's.
    uint8_t *pixels = decoded;
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    return pixels;
}

uint8_t *image_load_budget(const char *path, int max_side, int64_t max_pixels, int *width, int *height, bool *too_large)
{
    return image_load_stoppable(path, max_side, max_pixels, nullptr, width, height, too_large);
}

uint8_t *image_load(const char *path, int *width, int *height)
{
    return image_load_budget(path, INT32_MAX, IMAGE_MAX_PIXELS, width, height, nullptr);
}

uint8_t *image_load_within(const char *path, int max_side, int *width, int *height, bool *too_large)
{
    return image_load_budget(path, max_side, IMAGE_MAX_PIXELS, width, height, too_large);
}

int image_query_within(const char *path, int max_side, int *width, int *height, bool *too_large)
{
    ImageReader reader = { nullptr, 0, 0, nullptr };
    int w = 0, h = 0;
    bool hdr = false;
    if (read_header(path, &reader, &w, &h, &hdr) < 0) {
        return -1;
    }
    PHYSFS_close(reader.file);
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    if (too_large) {
        *too_large = !size_within(w, h, max_side, pixel_budget(IMAGE_MAX_PIXELS, hdr));
    }
    return 0;
}

int image_query_size(const char *path, int *width, int *height)
{
    return image_query_within(path, INT32_MAX, width, height, nullptr);
}

void image_free(void *block)
{
    SDL_free(block);
}

uint8_t *image_encode_png(const uint8_t *pixels, int w, int h, int tw, int th, size_t *out_size)
{
    if (out_size) {
        *out_size = 0;
    }
    if (!pixels || w < 0 || h < 0 || w > INT32_MAX / 4) {
        SDL_InvalidParamError("pixels");
        return nullptr;
    }
    SDL_Surface *source = SDL_CreateRGBSurfaceWithFormatFrom((void *)pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!source) {
        return nullptr;
    }
    SDL_Surface *scaled = nullptr;
    uint8_t *packed = nullptr;
    const uint8_t *data = pixels;
    int ew = w, eh = h;
    if (tw != 0 && th != 0 && tw != w && th != h) {
        scaled = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ABGR8888);
        if (!scaled) {
            SDL_FreeSurface(source);
            return nullptr;
        }
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        if (SDL_BlitScaled(source, nullptr, scaled, nullptr) < 0) {
            SDL_FreeSurface(scaled);
            SDL_FreeSurface(source);
            return nullptr;
        }
        ew = tw;
        eh = th;
        data = (const uint8_t *)scaled->pixels;
        // lodepng wants rows without padding; 32-bit surfaces have none, but make sure.
        if (scaled->pitch != tw * 4) {
            packed = (uint8_t *)SDL_malloc((size_t)tw * (size_t)th * 4);
            if (!packed) {
                SDL_FreeSurface(scaled);
                SDL_FreeSurface(source);
                SDL_OutOfMemory();
                return nullptr;
            }
            for (int y = 0; y < th; y++) {
                SDL_memcpy(packed + (size_t)y * tw * 4, (const uint8_t *)scaled->pixels + (size_t)y * scaled->pitch,
                           (size_t)tw * 4);
            }
            data = packed;
        }
    }
    unsigned char *png = nullptr;
    size_t png_size = 0;
    unsigned error = lodepng_encode32(&png, &png_size, data, (unsigned)ew, (unsigned)eh);
    SDL_free(packed);
    SDL_FreeSurface(scaled);
    SDL_FreeSurface(source);
    if (error) {
        free(png);
        SDL_SetError("PNG encoding failed: %s", lodepng_error_text(error));
        return nullptr;
    }
    uint8_t *block = (uint8_t *)SDL_malloc(png_size ? png_size : 1);
    if (!block) {
        free(png);
        SDL_OutOfMemory();
        return nullptr;
    }
    SDL_memcpy(block, png, png_size);
    free(png);
    if (out_size) {
        *out_size = png_size;
    }
    return block;
}
