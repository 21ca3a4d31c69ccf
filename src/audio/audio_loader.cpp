// audio_loader.cpp - the decoder thread: a sound whose first play would cost the tick more than
// it may spend is decoded, and uploaded into its OpenAL buffer, here, one sound at a time in the
// order asked, while the game goes on; audio_finish_loads takes the results in on the simulation
// thread. The thread starts with the first such sound and ends at audio_quit, which stops a decode
// under way at its next check (the MP3 and Vorbis sample loops check; a WAV is SDL's to finish).
// It reads files through the virtual file system and runs no script code.
#include <SDL.h>

#include "audio/audio_internal.h"
#include "base/file.h"

// One sound to decode. The decoder thread owns it from the queue until it puts it on the done
// list; the simulation thread owns it again from there.
struct AudioLoadJob
{
    AudioCachedBuffer *entry; // the loading cache entry; simulation thread only
    char *path;               // the job's own copy
    size_t max_bytes;
    // Set by the decoder thread.
    int status;             // 0 decoded (al_buffer 0 when no buffer could be made), -1 refused
    AudioDecodeNotes notes; // why it was refused
    bool regular;           // the path named a regular file when the decode began...
    int64_t size, mtime;    // ...of this size and modification time
    uint32_t al_buffer;
    AudioDecoded format; // size and format of what was uploaded (no samples)
    AudioLoadJob *next;
};

struct AudioLoader
{
    SDL_Thread *thread;
    SDL_mutex *lock;                  // guards queue, queue_tail and done
    SDL_cond *wake;                   // a job was queued, or the thread is to end
    AudioLoadJob *queue, *queue_tail; // oldest first
    AudioLoadJob *done;               // newest first
    SDL_atomic_t has_done;            // done is not empty: the per-tick look takes no lock
    SDL_atomic_t cancel;              // the thread is to end, cancelling its decode
};

static AudioLoader loader;

static void free_job(AudioLoadJob *job)
{
    SDL_free(job->path);
    SDL_free(job);
}

// A list of jobs never taken in, with the buffers they made.
static void free_jobs(AudioLoadJob *job)
{
    while (job) {
        AudioLoadJob *next = job->next;
        if (job->al_buffer) {
            audio_lock();
            alDeleteBuffers(1, &job->al_buffer);
            audio_unlock();
        }
        free_job(job);
        job = next;
    }
}

static void decode(AudioLoadJob *job)
{
    job->regular = file_size_mtime(job->path, &job->size, &job->mtime);
    AudioDecodeLimits limits = { job->max_bytes, SIZE_MAX, INT64_MAX, &loader.cancel };
    AudioDecoded decoded;
    int result;
    {
        AudioTraceScope scope("cachenew_buffer");
        result = audio_decode_file(job->path, &limits, &decoded, &job->notes);
    }
    if (result != 0) {
        job->status = -1;
        return;
    }
    job->al_buffer = audio_upload(job->path, &decoded);
    job->format = decoded;
    job->format.samples = nullptr;
    audio_decoded_free(&decoded);
    job->status = 0;
}

static int SDLCALL run(void *)
{
    for (;;) {
        SDL_LockMutex(loader.lock);
        while (!loader.queue && !SDL_AtomicGet(&loader.cancel)) {
            SDL_CondWait(loader.wake, loader.lock);
        }
        if (SDL_AtomicGet(&loader.cancel)) {
            SDL_UnlockMutex(loader.lock);
            return 0;
        }
        AudioLoadJob *job = loader.queue;
        loader.queue = job->next;
        if (!loader.queue) {
            loader.queue_tail = nullptr;
        }
        SDL_UnlockMutex(loader.lock);

        decode(job);

        SDL_LockMutex(loader.lock);
        job->next = loader.done;
        loader.done = job;
        SDL_AtomicSet(&loader.has_done, 1);
        SDL_UnlockMutex(loader.lock);
    }
}

static int start(void)
{
    if (loader.thread) {
        return 0;
    }
    if (!loader.lock && !(loader.lock = SDL_CreateMutex())) {
        return -1;
    }
    if (!loader.wake && !(loader.wake = SDL_CreateCond())) {
        return -1;
    }
    SDL_AtomicSet(&loader.cancel, 0);
    loader.thread = SDL_CreateThread(run, "audio decode", nullptr);
    return loader.thread ? 0 : -1;
}

int audio_loader_queue(AudioCachedBuffer *entry, size_t max_bytes)
{
    if (start() < 0) {
        return -1;
    }
    AudioLoadJob *job = (AudioLoadJob *)SDL_calloc(1, sizeof *job);
    if (!job || !(job->path = SDL_strdup(entry->path))) {
        SDL_free(job);
        return SDL_OutOfMemory();
    }
    job->entry = entry;
    job->max_bytes = max_bytes;
    SDL_LockMutex(loader.lock);
    if (loader.queue_tail) {
        loader.queue_tail->next = job;
    } else {
        loader.queue = job;
    }
    loader.queue_tail = job;
    SDL_CondSignal(loader.wake);
    SDL_UnlockMutex(loader.lock);
    return 0;
}

static void take_in(AudioLoadJob *job)
{
    AudioCachedBuffer *entry = job->entry;
    if (job->status == 0) {
        if (!job->al_buffer) {
            audio_trace("Failed to generate AL buffer!");
        }
        audio_cache_take_in(entry, job->al_buffer, &job->format);
        return;
    }
    audio_trace("Unsupported or corrupted audio file.");
    audio_warn_refused(entry->path, &job->notes, nullptr);
    if (job->regular) {
        audio_remember_refusal(entry->path, job->size, job->mtime);
    }
    audio_cache_drop_loading(entry);
}

void audio_finish_loads(void)
{
    if (!loader.lock || !SDL_AtomicGet(&loader.has_done)) {
        return;
    }
    SDL_LockMutex(loader.lock);
    AudioLoadJob *done = loader.done;
    loader.done = nullptr;
    SDL_AtomicSet(&loader.has_done, 0);
    SDL_UnlockMutex(loader.lock);
    // The list runs newest first; take them in as they were asked for.
    AudioLoadJob *ordered = nullptr;
    while (done) {
        AudioLoadJob *next = done->next;
        done->next = ordered;
        ordered = done;
        done = next;
    }
    while (ordered) {
        AudioLoadJob *next = ordered->next;
        take_in(ordered);
        free_job(ordered);
        ordered = next;
    }
}

void audio_loader_quit(void)
{
    if (loader.thread) {
        SDL_LockMutex(loader.lock);
        SDL_AtomicSet(&loader.cancel, 1);
        SDL_CondSignal(loader.wake);
        SDL_UnlockMutex(loader.lock);
        SDL_WaitThread(loader.thread, nullptr);
        loader.thread = nullptr;
    }
    free_jobs(loader.queue);
    free_jobs(loader.done);
    loader.queue = loader.queue_tail = loader.done = nullptr;
    SDL_AtomicSet(&loader.has_done, 0);
    SDL_AtomicSet(&loader.cancel, 0);
    if (loader.wake) {
        SDL_DestroyCond(loader.wake);
        loader.wake = nullptr;
    }
    if (loader.lock) {
        SDL_DestroyMutex(loader.lock);
        loader.lock = nullptr;
    }
}
