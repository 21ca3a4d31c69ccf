// image_loader.cpp - images through the memory, the gate, the in-line budgets and the loading
// queue (see image_loader.h): what is learnt of a file is remembered here, and each failure
// named here, once, in the words every use shares.
#include "render/image_loader.h"

#include <SDL.h>

#include "base/load_cost.h"
#include "base/load_memory.h"
#include "render/render_context.h" // for RENDER_MAX_TEXTURE_SIZE_CAP

// One use's own refusal of a file others take, named once for the file's version.
constexpr uint32_t IMAGE_MARK_PAST_SIDE = 1;  // wider or taller than this renderer's textures
constexpr uint32_t IMAGE_MARK_LOAD_IMAGE = 2; // more than load_image takes

// Sprites without a path draw "pixel" on purpose: that name is never reported.
static bool named(const char *key)
{
    return SDL_strcmp(key, "pixel") != 0;
}

// The gate refused the file (missing, not a regular file, too large, a bad path).
static void name_status(const char *path, const GameFileInfo *file, GameFileStatus status)
{
    if (load_memory_remember_status(GAME_FILE_IMAGE, file, status) && named(file->key)) {
        if (status == GAME_FILE_MISSING) {
            load_memory_log("Engine", "Image '%s' not found: sprites with this path draw the placeholder", path);
        } else {
            load_memory_log("Engine", "Image '%s' is %s: sprites with this path draw the placeholder", path,
                            game_file_status_text(status, GAME_FILE_IMAGE));
        }
    }
}

static void name_too_large(const char *path, const ImageInfo *info, int max_side)
{
    if (load_memory_remember(GAME_FILE_IMAGE, &info->file, LOAD_FACT_TOO_LARGE) && named(info->file.key)) {
        load_memory_log("Render",
                        "Image '%s' of %d x %d is not drawn: an image may be at most %d pixels each way and %lld "
                        "pixels in all (a .hdr image a quarter of that)",
                        path, info->width, info->height, max_side, (long long)IMAGE_MAX_PIXELS);
    }
    load_memory_note_size(GAME_FILE_IMAGE, &info->file, LOAD_FACT_TOO_LARGE, info->width, info->height);
}

// Whether the header's size is within what some use takes: the largest texture any renderer is
// asked for, and the pixels every decode may make.
static bool within_every_use(const ImageInfo *info)
{
    return image_size_within(info->width, info->height, info->hdr, RENDER_MAX_TEXTURE_SIZE_CAP, IMAGE_MAX_PIXELS);
}

// The size is past one use's own limit: named once for the file's version.
static void name_past_side(const char *path, const GameFileInfo *file, int w, int h, int max_side)
{
    if (load_memory_mark(GAME_FILE_IMAGE, file, IMAGE_MARK_PAST_SIDE) && named(file->key)) {
        load_memory_log("Render",
                        "Image '%s' of %d x %d is not drawn: an image may be at most %d pixels each way and %lld "
                        "pixels in all (a .hdr image a quarter of that)",
                        path, w, h, max_side, (long long)IMAGE_MAX_PIXELS);
    }
}

// What a failed read of the file says of it: the gate's refusal, a size past every use's, or
// data that can't be decoded. A stopped read says nothing.
static void learn_failure(const char *path, const ImageInfo *info, int max_side)
{
    if (info->stopped) {
        return;
    }
    if (info->status != GAME_FILE_OK) {
        name_status(path, &info->file, info->status);
    } else if (info->too_large && within_every_use(info)) {
        name_past_side(path, &info->file, info->width, info->height, max_side);
    } else if (info->too_large) {
        name_too_large(path, info, max_side);
    } else if (load_memory_remember(GAME_FILE_IMAGE, &info->file, LOAD_FACT_REFUSED) && named(info->file.key)) {
        load_memory_log("Engine", "Image '%s' can't be decoded: sprites with this path draw the placeholder", path);
    }
}

// Remembers what a header read found (rc its result): true when the size is known and within
// what every use may take, so a use only checks its own limits against it.
static bool learn_header(const char *path, int rc, ImageInfo *info, int max_side)
{
    if (rc == 0) {
        info->too_large = !within_every_use(info);
    }
    if (rc < 0 || info->too_large) {
        learn_failure(path, info, max_side);
        return false;
    }
    load_memory_note_size(GAME_FILE_IMAGE, &info->file, LOAD_FACT_SIZE, info->width, info->height);
    return true;
}

static bool is_failure(LoadFact fact)
{
    return fact != LOAD_FACT_NONE && fact != LOAD_FACT_SIZE;
}

// Whether the memory's answer for path is a failure. A path the gate refuses is known without
// a look, and has no file for the memory to key it by: it is named here, the first time.
static bool recalled_failure(const char *path, LoadFact fact)
{
    if (fact == LOAD_FACT_BAD_PATH && load_memory_remember_bad_path(GAME_FILE_IMAGE, path) && named(path)) {
        const char *why = game_file_status_text(GAME_FILE_BAD_PATH, GAME_FILE_IMAGE);
        const size_t len = SDL_strlen(path);
        if (len > GAME_FILE_MAX_PATH_BYTES) {
            load_memory_log("Engine", "Image '%.64s...' (%zu bytes) is %s: sprites with this path draw the placeholder",
                            path, len, why);
        } else {
            load_memory_log("Engine", "Image '%s' is %s: sprites with this path draw the placeholder", path, why);
        }
    }
    return is_failure(fact);
}

// --- jobs -------------------------------------------------------------------------------------

void image_loader_free_job(ImageJob *job)
{
    if (job) {
        image_free(job->pixels);
        SDL_free(job->path);
        SDL_free(job);
    }
}

static void discard_job(WorkJob *work)
{
    image_loader_free_job((ImageJob *)work);
}

// Shrinks a job's or a frame's pixels to fit_side in place; false when memory runs out.
static bool fit(int fit_side, uint8_t **pixels, int *w, int *h)
{
    if (fit_side <= 0 || (*w <= fit_side && *h <= fit_side)) {
        return true;
    }
    uint8_t *small = image_shrink(*pixels, *w, *h, fit_side, w, h);
    image_free(*pixels);
    *pixels = small;
    return small != nullptr;
}

// On a queue thread. Nothing is read or allocated once the job is to stop.
static void run_job(WorkJob *work)
{
    ImageJob *job = (ImageJob *)work;
    if (work_job_stopping(work)) {
        job->info.stopped = true;
        return;
    }
    if (job->header_only) {
        int rc = image_read_header(job->path, RENDER_MAX_TEXTURE_SIZE_CAP, IMAGE_MAX_PIXELS, work, &job->info);
        learn_header(job->path, rc, &job->info, job->max_side);
        return;
    }
    job->pixels = image_decode(job->path, job->max_side, IMAGE_MAX_PIXELS, work, &job->info);
    if (!job->pixels) {
        learn_failure(job->path, &job->info, job->max_side);
        return;
    }
    job->pixel_w = job->info.width;
    job->pixel_h = job->info.height;
    fit(job->fit_side, &job->pixels, &job->pixel_w, &job->pixel_h);
}

// Queues the ask's header or pixels: IMAGE_QUEUED, or IMAGE_LATER when the queue refuses.
static ImageStep submit(const ImageAsk *ask, bool header_only, uint64_t cost)
{
    ImageJob *job = (ImageJob *)SDL_calloc(1, sizeof *job);
    if (!job || !(job->path = SDL_strdup(ask->path))) {
        SDL_free(job);
        SDL_OutOfMemory();
        return IMAGE_LATER;
    }
    job->work.run = run_job;
    job->work.discard = discard_job;
    job->work.inbox = ask->inbox;
    job->work.cost = cost;
    job->purpose = ask->purpose;
    job->owner = ask->owner;
    job->serial = ask->serial;
    job->header_only = header_only;
    job->max_side = ask->max_side;
    job->fit_side = ask->fit_side;
    if (work_queue_submit(&job->work) < 0) {
        image_loader_free_job(job);
        return IMAGE_LATER;
    }
    return IMAGE_QUEUED;
}

ImageJob *image_loader_take(WorkInbox *inbox)
{
    return (ImageJob *)work_inbox_take(inbox);
}

// --- the render thread ------------------------------------------------------------------------

bool image_loader_present(const char *path)
{
    if (recalled_failure(path, load_memory_recall(GAME_FILE_IMAGE, path).fact)) {
        return false;
    }
    GameFileInfo file;
    GameFileStatus status = game_file_check(path, GAME_FILE_IMAGE, &file);
    if (status != GAME_FILE_OK) {
        name_status(path, &file, status);
        return false;
    }
    return true;
}

bool image_loader_refused(const char *path, int max_side)
{
    LoadRecall recall = load_memory_recall(GAME_FILE_IMAGE, path);
    return is_failure(recall.fact) ||
           (recall.fact == LOAD_FACT_SIZE && (recall.width > max_side || recall.height > max_side));
}

ImageStep image_loader_size(const ImageAsk *ask, ImageGot *got)
{
    SDL_zerop(got);
    LoadRecall recall = load_memory_recall(GAME_FILE_IMAGE, ask->path);
    if (recalled_failure(ask->path, recall.fact)) {
        return IMAGE_REFUSED;
    }
    GameFileInfo file;
    GameFileStatus status = game_file_check(ask->path, GAME_FILE_IMAGE, &file);
    if (status != GAME_FILE_OK) {
        name_status(ask->path, &file, status);
        return IMAGE_REFUSED;
    }
    got->file_bytes = file.size;
    got->width = recall.width;
    got->height = recall.height;
    if (recall.fact != LOAD_FACT_SIZE) {
        int64_t cost = load_cost_header(file.size);
        if (!inline_budget_take(ask->budget, ask->epoch, INLINE_BUDGET_UNITS, cost)) {
            return submit(ask, true, (uint64_t)cost);
        }
        got->spent = cost;
        ImageInfo info;
        int rc = image_read_header(ask->path, RENDER_MAX_TEXTURE_SIZE_CAP, IMAGE_MAX_PIXELS, nullptr, &info);
        if (!learn_header(ask->path, rc, &info, ask->max_side)) {
            return info.stopped ? IMAGE_LATER : IMAGE_REFUSED;
        }
        got->width = info.width;
        got->height = info.height;
        file = info.file;
    }
    if (got->width > ask->max_side || got->height > ask->max_side) {
        name_past_side(ask->path, &file, got->width, got->height, ask->max_side);
        return IMAGE_REFUSED;
    }
    return IMAGE_SIZED;
}

ImageStep image_loader_pixels(const ImageAsk *ask, ImageGot *got)
{
    // A header read in line just now was a read of the same bytes: counted once.
    int64_t cost = load_cost_image(got->width, got->height, got->file_bytes);
    if (!inline_budget_take(ask->budget, ask->epoch, INLINE_BUDGET_UNITS, SDL_max(cost - got->spent, (int64_t)0))) {
        return submit(ask, false, (uint64_t)cost);
    }
    ImageInfo info;
    got->pixels = image_decode(ask->path, ask->max_side, IMAGE_MAX_PIXELS, nullptr, &info);
    if (!got->pixels) {
        learn_failure(ask->path, &info, ask->max_side);
        return info.stopped ? IMAGE_LATER : IMAGE_REFUSED;
    }
    got->pixel_w = info.width;
    got->pixel_h = info.height;
    return fit(ask->fit_side, &got->pixels, &got->pixel_w, &got->pixel_h) ? IMAGE_DECODED : IMAGE_LATER;
}

ImageStep image_loader_fetch(const ImageAsk *ask, ImageGot *got)
{
    ImageStep step = image_loader_size(ask, got);
    return step == IMAGE_SIZED ? image_loader_pixels(ask, got) : step;
}

// --- the simulation thread --------------------------------------------------------------------

// The size of path's image from the memory, else from its header read in line and spent from
// the tick's budget; the file's version in *file. False when it can't be loaded (named once).
static bool size_now(const char *path, int max_side, ImageInfo *info, int64_t *spent)
{
    SDL_zerop(info);
    *spent = 0;
    LoadRecall recall = load_memory_recall(GAME_FILE_IMAGE, path);
    if (recalled_failure(path, recall.fact)) {
        return false;
    }
    GameFileStatus status = game_file_check(path, GAME_FILE_IMAGE, &info->file);
    if (status != GAME_FILE_OK) {
        name_status(path, &info->file, status);
        return false;
    }
    if (recall.fact == LOAD_FACT_SIZE) {
        info->width = recall.width;
        info->height = recall.height;
        return true;
    }
    *spent = load_cost_header(info->file.size);
    inline_budget_tick_spend(*spent);
    int rc = image_read_header(path, RENDER_MAX_TEXTURE_SIZE_CAP, IMAGE_MAX_PIXELS, nullptr, info);
    return learn_header(path, rc, info, max_side);
}

int image_loader_size_now(const char *path, int max_side, int *width, int *height)
{
    ImageInfo info;
    int64_t spent;
    if (!size_now(path, max_side, &info, &spent)) {
        return -1;
    }
    if (info.width > max_side || info.height > max_side) {
        name_past_side(path, &info.file, info.width, info.height, max_side);
        return -1;
    }
    *width = info.width;
    *height = info.height;
    return 0;
}

static void name_past_load_image(const char *path, const ImageInfo *info, int max_side, int64_t max_pixels)
{
    if (load_memory_mark(GAME_FILE_IMAGE, &info->file, IMAGE_MARK_LOAD_IMAGE)) {
        load_memory_log("Engine",
                        "load_image: '%s' of %d x %d is not loaded: an image may be at most %d pixels each way and "
                        "%lld pixels in all",
                        path, info->width, info->height, max_side, (long long)max_pixels);
    }
}

uint8_t *image_loader_load_now(const char *path, int max_side, int64_t max_pixels, int *width, int *height)
{
    ImageInfo info;
    int64_t spent;
    if (!size_now(path, max_side, &info, &spent)) {
        return nullptr;
    }
    // A size remembered from the header doesn't say whether it is a .hdr image: the decode's own
    // look at the header tells the rest.
    if (!image_size_within(info.width, info.height, info.hdr, max_side, max_pixels)) {
        name_past_load_image(path, &info, max_side, max_pixels);
        return nullptr;
    }
    inline_budget_tick_spend(SDL_max(load_cost_image(info.width, info.height, info.file.size) - spent, (int64_t)0));
    ImageInfo decoded;
    uint8_t *pixels = image_decode(path, max_side, max_pixels, nullptr, &decoded);
    if (!pixels) {
        if (decoded.too_large && within_every_use(&decoded)) {
            name_past_load_image(path, &decoded, max_side, max_pixels);
        } else {
            learn_failure(path, &decoded, max_side);
        }
        return nullptr;
    }
    *width = decoded.width;
    *height = decoded.height;
    return pixels;
}
