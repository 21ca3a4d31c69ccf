// image_loader.h - the one way the engine comes to an image file, whichever use asks: sprites
// (texture_cache.h), cursors (cursor_cache.h), the window icon (window_icon.h), calcspritebox
// and load_image. What the memory (base/load_memory.h) holds of the file comes first: a file
// that failed is not read again until it changes, and a header's size is not read twice. Then
// the file is read through the gate (image.h): its header within LOAD_HEADER_READ_LIMIT bytes,
// its pixels within what they may take. The render thread does that in line while its frame's
// budget (base/inline_budget.h) lasts and hands the rest to the loading queue
// (base/work_queue.h) as ImageJobs, which come back to their owner through its inbox; the
// simulation thread does it in line, since a script waits for the answer, and spends its tick's
// budget. A failure is remembered by the file's version and named in the log once, whichever use
// met it first.
#pragma once

#include <cstdint>

#include "base/inline_budget.h"
#include "base/work_queue.h"
#include "render/image.h"

// Who a job is for: where render_take_loaded (render_frame.h) takes it.
enum ImagePurpose
{
    IMAGE_FOR_TEXTURE, // owner: a TextureCacheEntry
    IMAGE_FOR_CURSOR,  // owner: a CursorCacheEntry
    IMAGE_FOR_ICON,    // owner: the RenderContext
};

// Image work on the loading queue: a file's header alone, or its pixels.
struct ImageJob
{
    WorkJob work; // the queue's; first, so a WorkJob is its ImageJob
    ImagePurpose purpose;
    void *owner;     // what asked for it, and that owner's serial then: an owner that gave the
    uint32_t serial; // job up since has another, and drops what comes back
    bool header_only;
    int max_side; // the renderer's largest texture
    int fit_side; // > 0: the pixels are shrunk to fit this each way
    char *path;   // the job's own copy
    // Filled in on the queue's thread:
    ImageInfo info;       // what reading it found (a failure is remembered and named there)
    uint8_t *pixels;      // RGBA (image_free), or NULL when not decoded
    int pixel_w, pixel_h; // the pixels' size, after fit_side
};

// What one use on the render thread asks for.
struct ImageAsk
{
    const char *path;
    ImagePurpose purpose;
    void *owner;
    uint32_t serial;
    int max_side;         // the renderer's largest texture: a larger image is refused
    int fit_side;         // > 0: the pixels are shrunk to fit this each way (a cursor, the icon)
    InlineBudget *budget; // the frame's in-line budget, and the frame
    uint64_t epoch;
    WorkInbox *inbox; // where its jobs come back
};

enum ImageStep
{
    IMAGE_REFUSED, // it can't be loaded: the memory keeps why, and the log has named it
    IMAGE_SIZED,   // its size is known (ImageGot's width and height)
    IMAGE_DECODED, // ImageGot's pixels hold it
    IMAGE_QUEUED,  // a job reads it, and comes back through the ask's inbox
    IMAGE_LATER,   // neither the frame's budget nor the queue takes it now: ask in a later frame
};

struct ImageGot
{
    int width, height;    // the header's size
    int64_t file_bytes;   // the file's size
    int64_t spent;        // what reading the header in line took from the budget
    uint8_t *pixels;      // IMAGE_DECODED: RGBA (image_free), after fit_side
    int pixel_w, pixel_h; // their size
};

// Jobs queued, running or done and not taken in, for one inbox: one past it waits.
constexpr int IMAGE_LOADER_MAX_PENDING = 64;

// Render thread. The size of the image ask->path names: the memory's, else its header read in
// line when the budget takes it, else on the queue (IMAGE_QUEUED: a header job). IMAGE_REFUSED
// when the file is missing, refused or larger than ask->max_side allows; IMAGE_LATER when
// nothing takes the work now. got is filled from the start.
ImageStep image_loader_size(const ImageAsk *ask, ImageGot *got);
// Render thread, after IMAGE_SIZED: the pixels, decoded in line when the budget takes them
// (IMAGE_DECODED), else on the queue (IMAGE_QUEUED); IMAGE_REFUSED when the decode fails,
// IMAGE_LATER when nothing takes the work now.
ImageStep image_loader_pixels(const ImageAsk *ask, ImageGot *got);

// Render thread: image_loader_size, then, once sized, image_loader_pixels: for a use that takes
// the image whole (a cursor, the icon). Answers the last step taken.
ImageStep image_loader_fetch(const ImageAsk *ask, ImageGot *got);

// Any thread. Whether path names a regular file an image may be read from. When it doesn't, the
// memory keeps why and the log has named it: nothing to make a record for. Looks at the file
// system only when the memory knows no failure of the path.
bool image_loader_present(const char *path);
// Any thread. Whether what the memory holds says the file can't be an image of at most max_side
// each way: a failure, or a size past it. False when nothing is known (or the file changed):
// then load it again.
bool image_loader_refused(const char *path, int max_side);

// Simulation thread (it spends the tick's budget). The size of the image at path as a sprite of
// a renderer of max_side would draw it: the memory's, else its header read in line (named once
// when it fails). -1 when it would draw the placeholder.
int image_loader_size_now(const char *path, int max_side, int *width, int *height);
// Simulation thread: path's pixels decoded in line, spending the tick's budget, within max_side
// and max_pixels (a refusal for those named once for the file's version). NULL when the file
// can't be loaded, is too large or a quit stopped the decode; width and height set on success.
uint8_t *image_loader_load_now(const char *path, int max_side, int64_t max_pixels, int *width, int *height);

// Owner's thread: the jobs of the inbox done since the last call, oldest first (linked by
// work.next), each for the caller to free with image_loader_free_job; NULL when there are none.
ImageJob *image_loader_take(WorkInbox *inbox);
void image_loader_free_job(ImageJob *job); // NULL is ignored
