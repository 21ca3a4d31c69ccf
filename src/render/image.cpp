// image.cpp - images read through the gate (base/game_file.h) by stb_image's callback interface
// (so images inside archives need no temporary files, and every read is the gate's: in pieces
// that stop at a quit, within a limit), shrinking pixels to a size, and PNG encoding with lodepng.
#include "render/image.h"

#include <SDL.h>
#include <lodepng.h>
#include <stb/stb_image.h>

#include <cstdlib> // for free: lodepng allocates with the C library

#include "base/load_cost.h"
#include "base/quit_watch.h"
#include "base/work_queue.h"

// The file is read ahead this much at a time: the decoder asks for its data 128 bytes at a time.
constexpr size_t IMAGE_READ_BUFFER_BYTES = 64 * 1024;

// The decoder's view of a file: the gate's reader and the job the decode runs in, if any.
struct ImageReader
{
    GameFileReader file;
    const WorkJob *job;
};

// The decoder asks this (STBI_WORK_STOP, image_decoder.cpp) at every row of blocks and every
// megabyte of work it does.
bool image_reader_stopping(void *handle)
{
    const ImageReader *r = (const ImageReader *)handle;
    return quit_watch_requested() || (r && r->job && work_job_stopping(r->job));
}

static int reader_read(void *handle, char *buffer, int size)
{
    ImageReader *r = (ImageReader *)handle;
    return size > 0 ? (int)game_file_read(&r->file, buffer, size) : 0;
}

// A skip is a seek (it reads nothing, so the reader's limit doesn't count it); past the end is
// the end.
static void reader_skip(void *handle, int n)
{
    ImageReader *r = (ImageReader *)handle;
    int64_t to = r->file.at + n;
    game_file_seek(&r->file, SDL_clamp(to, (int64_t)0, r->file.size));
}

// The position and size are the reader's own: the decoders ask once per run-length packet, and
// PHYSFS_eof would answer with a system call.
static int reader_eof(void *handle)
{
    return game_file_at_end(&((ImageReader *)handle)->file);
}

static const stbi_io_callbacks image_callbacks = { reader_read, reader_skip, reader_eof };

bool image_size_within(int w, int h, bool hdr, int max_side, int64_t max_pixels)
{
    // A high dynamic range image decodes to 4 floats a pixel before it is converted: its budget
    // of pixels is the one whose floats take what the budget's 8-bit pixels would.
    int64_t budget = hdr ? max_pixels / (IMAGE_HDR_BYTES_PER_PIXEL / 4) : max_pixels;
    return w > 0 && h > 0 && w <= max_side && h <= max_side && (int64_t)w * h <= budget;
}

// Whether the read ended because a quit or the job asked it to.
static bool was_stopped(const ImageReader *r)
{
    return r->file.status == GAME_FILE_STOPPED || image_reader_stopping((void *)r);
}

// Opens path through the gate, reading at most LOAD_HEADER_READ_LIMIT bytes until the caller
// raises the limit, and reads its header: its size, and whether it is a high dynamic range
// image. The reader is left at the file's start, for the caller to close. -1 with the reason
// set and info saying why otherwise (the reader closed).
static int read_header(const char *path, const WorkJob *job, ImageReader *r, ImageInfo *info)
{
    SDL_zerop(info);
    r->job = job;
    const SDL_atomic_t *stop = job && job->inbox ? &job->inbox->closing : nullptr;
    info->status = game_file_open(path, GAME_FILE_IMAGE, LOAD_HEADER_READ_LIMIT, IMAGE_READ_BUFFER_BYTES, stop,
                                  &r->file, &info->file);
    if (info->status != GAME_FILE_OK) {
        info->stopped = info->status == GAME_FILE_STOPPED;
        return SDL_SetError("image '%s' is %s", path ? path : "(null)",
                            game_file_status_text(info->status, GAME_FILE_IMAGE));
    }
    // Stopped before anything is read: no header search, nor what follows it, starts.
    int channels = 0;
    if (image_reader_stopping(r) ||
        !stbi_info_from_callbacks(&image_callbacks, r, &info->width, &info->height, &channels)) {
        info->stopped = was_stopped(r);
        game_file_close(&r->file);
        return SDL_SetError("can't decode %s: %s", path,
                            info->stopped     ? "the read was stopped"
                            : r->file.limited ? "no header in its first megabyte"
                                              : stbi_failure_reason());
    }
    game_file_seek(&r->file, 0);
    info->hdr = stbi_is_hdr_from_callbacks(&image_callbacks, r) != 0;
    game_file_seek(&r->file, 0);
    return 0;
}

int image_read_header(const char *path, int max_side, int64_t max_pixels, const WorkJob *job, ImageInfo *info)
{
    ImageReader reader;
    if (read_header(path, job, &reader, info) < 0) {
        return -1;
    }
    game_file_close(&reader.file);
    info->too_large = !image_size_within(info->width, info->height, info->hdr, max_side, max_pixels);
    return 0;
}

uint8_t *image_decode(const char *path, int max_side, int64_t max_pixels, const WorkJob *job, ImageInfo *info)
{
    // The header first: nothing is decoded, nor allocated for it, beyond the budget.
    ImageReader reader;
    if (read_header(path, job, &reader, info) < 0) {
        return nullptr;
    }
    if (!image_size_within(info->width, info->height, info->hdr, max_side, max_pixels)) {
        game_file_close(&reader.file);
        info->too_large = true;
        SDL_SetError("%s is %d x %d pixels", path, info->width, info->height);
        return nullptr;
    }
    // What the pixels may take to read, and no more: data past it is filler.
    reader.file.limit =
        reader.file.read + (int64_t)info->width * info->height * IMAGE_READ_BYTES_PER_PIXEL + IMAGE_READ_SLACK_BYTES;
    // stb_image hands 16-bit files over as 8 bits per sample, keeping each sample's high byte.
    int w = 0, h = 0, channels = 0;
    stbi_uc *decoded = stbi_load_from_callbacks(&image_callbacks, &reader, &w, &h, &channels, 4);
    info->stopped = !decoded && was_stopped(&reader);
    // A decoder that took data up to the limit read filler (a GIF reads its end there as the end
    // of its data): the file is refused, whatever it made of it.
    bool filler = reader.file.limited;
    game_file_close(&reader.file);
    if (!decoded || w <= 0 || h <= 0 || filler) {
        SDL_SetError("can't decode %s: %s", path,
                     filler          ? "more data than its pixels take"
                     : decoded       ? "it has no pixels"
                     : info->stopped ? "the decode was stopped"
                                     : stbi_failure_reason());
        stbi_image_free(decoded);
        return nullptr;
    }
    if (w != info->width || h != info->height) {
        stbi_image_free(decoded); // the header said otherwise
        SDL_SetError("can't decode %s: its size differs from its header's", path);
        return nullptr;
    }
    // The decoder allocates with SDL's allocator (image_decoder.cpp): the block is the caller's.
    return decoded;
}

uint8_t *image_load_budget(const char *path, int max_side, int64_t max_pixels, int *width, int *height, bool *too_large)
{
    ImageInfo info;
    uint8_t *pixels = image_decode(path, max_side, max_pixels, nullptr, &info);
    if (too_large) {
        *too_large = info.too_large;
    }
    if (pixels || info.too_large) {
        if (width) {
            *width = info.width;
        }
        if (height) {
            *height = info.height;
        }
    }
    return pixels;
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
    ImageInfo info;
    if (image_read_header(path, max_side, IMAGE_MAX_PIXELS, nullptr, &info) < 0) {
        return -1;
    }
    if (width) {
        *width = info.width;
    }
    if (height) {
        *height = info.height;
    }
    if (too_large) {
        *too_large = info.too_large;
    }
    return 0;
}

int image_query_size(const char *path, int *width, int *height)
{
    return image_query_within(path, INT32_MAX, width, height, nullptr);
}

// One row of the shrunk image: each pixel sums the source block it covers, colours weighted by
// their alpha.
static void shrink_row(const uint8_t *pixels, int w, int h, int nw, int nh, int y, uint8_t *out)
{
    int y0 = (int)((int64_t)y * h / nh), y1 = (int)((int64_t)(y + 1) * h / nh);
    for (int x = 0; x < nw; x++) {
        int x0 = (int)((int64_t)x * w / nw), x1 = (int)((int64_t)(x + 1) * w / nw);
        uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
        for (int sy = y0; sy < y1; sy++) {
            const uint8_t *p = pixels + ((size_t)sy * w + x0) * 4;
            for (int sx = x0; sx < x1; sx++, p += 4) {
                r += (uint64_t)p[0] * p[3];
                g += (uint64_t)p[1] * p[3];
                b += (uint64_t)p[2] * p[3];
                a += p[3];
                n++;
            }
        }
        uint8_t *q = out + (size_t)x * 4;
        q[0] = (uint8_t)(a ? r / a : 0);
        q[1] = (uint8_t)(a ? g / a : 0);
        q[2] = (uint8_t)(a ? b / a : 0);
        q[3] = (uint8_t)(n ? a / n : 0);
    }
}

uint8_t *image_shrink(const uint8_t *pixels, int w, int h, int max_side, int *out_w, int *out_h)
{
    if (!pixels || w <= 0 || h <= 0 || max_side <= 0) {
        SDL_InvalidParamError("pixels");
        return nullptr;
    }
    int longest = SDL_max(w, h);
    int nw = longest > max_side ? SDL_max(1, (int)((int64_t)w * max_side / longest)) : w;
    int nh = longest > max_side ? SDL_max(1, (int)((int64_t)h * max_side / longest)) : h;
    uint8_t *out = (uint8_t *)SDL_malloc((size_t)nw * nh * 4);
    if (!out) {
        SDL_OutOfMemory();
        return nullptr;
    }
    for (int y = 0; y < nh; y++) {
        shrink_row(pixels, w, h, nw, nh, y, out + (size_t)y * nw * 4);
    }
    *out_w = nw;
    *out_h = nh;
    return out;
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
