// image_loader.cpp - the image decoder thread (see image_loader.h). A job is its own result: the
// thread fills it in and moves it from the queue to the done list.
#include "render/image_loader.h"

#include <SDL.h>

#include "base/file.h"
#include "base/quit_watch.h"
#include "render/image.h"

struct ImageLoader
{
    SDL_Thread *thread;
    SDL_mutex *lock;                     // guards queue, queue_tail, done and pending
    SDL_cond *wake;                      // a job was queued, or the thread is to end
    ImageLoadResult *queue, *queue_tail; // oldest first
    ImageLoadResult *done;               // newest first
    int pending;                         // queued, decoding or done, not yet taken
    SDL_atomic_t has_done;               // done is not empty: the per-frame look takes no lock
    SDL_atomic_t cancel;                 // the thread is to end, stopping its decode
};

void image_loader_free_result(ImageLoadResult *result)
{
    if (result) {
        image_free(result->pixels);
        SDL_free(result->path);
        SDL_free(result);
    }
}

static void free_list(ImageLoadResult *job)
{
    while (job) {
        ImageLoadResult *next = job->next;
        image_loader_free_result(job);
        job = next;
    }
}

static void decode(ImageLoader *loader, ImageLoadResult *job)
{
    job->regular = file_size_mtime(job->path, &job->size, &job->mtime);
    job->pixels = image_load_stoppable(job->path, job->max_side, IMAGE_MAX_PIXELS, &loader->cancel, &job->width,
                                       &job->height, &job->too_large);
    job->stopped = !job->pixels && (SDL_AtomicGet(&loader->cancel) != 0 || quit_watch_requested());
}

static int SDLCALL run(void *data)
{
    ImageLoader *loader = (ImageLoader *)data;
    for (;;) {
        SDL_LockMutex(loader->lock);
        while (!loader->queue && !SDL_AtomicGet(&loader->cancel)) {
            SDL_CondWait(loader->wake, loader->lock);
        }
        if (SDL_AtomicGet(&loader->cancel)) {
            SDL_UnlockMutex(loader->lock);
            return 0;
        }
        ImageLoadResult *job = loader->queue;
        loader->queue = job->next;
        if (!loader->queue) {
            loader->queue_tail = nullptr;
        }
        SDL_UnlockMutex(loader->lock);

        decode(loader, job);

        SDL_LockMutex(loader->lock);
        job->next = loader->done;
        loader->done = job;
        SDL_AtomicSet(&loader->has_done, 1);
        SDL_UnlockMutex(loader->lock);
    }
}

ImageLoader *image_loader_create()
{
    ImageLoader *loader = (ImageLoader *)SDL_calloc(1, sizeof *loader);
    if (!loader) {
        SDL_OutOfMemory();
        return nullptr;
    }
    loader->lock = SDL_CreateMutex();
    loader->wake = loader->lock ? SDL_CreateCond() : nullptr;
    if (!loader->wake) {
        image_loader_destroy(loader);
        return nullptr;
    }
    return loader;
}

int image_loader_queue(ImageLoader *loader, const char *path, int max_side, void *owner, uint32_t serial)
{
    if (!loader || !path) {
        return SDL_InvalidParamError(loader ? "path" : "loader");
    }
    if (loader->pending >= IMAGE_LOADER_MAX_PENDING) {
        return SDL_SetError("%d images are being decoded already", loader->pending);
    }
    if (!loader->thread && !(loader->thread = SDL_CreateThread(run, "image decode", loader))) {
        return -1;
    }
    ImageLoadResult *job = (ImageLoadResult *)SDL_calloc(1, sizeof *job);
    if (!job || !(job->path = SDL_strdup(path))) {
        SDL_free(job);
        return SDL_OutOfMemory();
    }
    job->owner = owner;
    job->serial = serial;
    job->max_side = max_side;
    SDL_LockMutex(loader->lock);
    if (loader->queue_tail) {
        loader->queue_tail->next = job;
    } else {
        loader->queue = job;
    }
    loader->queue_tail = job;
    loader->pending++;
    SDL_CondSignal(loader->wake);
    SDL_UnlockMutex(loader->lock);
    return 0;
}

ImageLoadResult *image_loader_take(ImageLoader *loader)
{
    if (!loader || !SDL_AtomicGet(&loader->has_done)) {
        return nullptr;
    }
    SDL_LockMutex(loader->lock);
    ImageLoadResult *done = loader->done;
    loader->done = nullptr;
    SDL_AtomicSet(&loader->has_done, 0);
    // The list runs newest first; hand them over as they were asked for.
    ImageLoadResult *ordered = nullptr;
    while (done) {
        ImageLoadResult *next = done->next;
        done->next = ordered;
        ordered = done;
        loader->pending--;
        done = next;
    }
    SDL_UnlockMutex(loader->lock);
    return ordered;
}

void image_loader_destroy(ImageLoader *loader)
{
    if (!loader) {
        return;
    }
    if (loader->thread) {
        SDL_LockMutex(loader->lock);
        SDL_AtomicSet(&loader->cancel, 1);
        SDL_CondSignal(loader->wake);
        SDL_UnlockMutex(loader->lock);
        SDL_WaitThread(loader->thread, nullptr);
    }
    free_list(loader->queue);
    free_list(loader->done);
    if (loader->wake) {
        SDL_DestroyCond(loader->wake);
    }
    if (loader->lock) {
        SDL_DestroyMutex(loader->lock);
    }
    SDL_free(loader);
}
