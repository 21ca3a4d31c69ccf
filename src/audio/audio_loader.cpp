// audio_loader.cpp - the decoder threads: a sound whose first play would cost the tick more than
// it may spend is decoded, and uploaded into its OpenAL buffer, here while the game goes on;
// audio_finish_loads takes the results in on the simulation thread. A sound whose file the tick
// left unread is only reckoned first (what its headers say it decodes to), so that the
// simulation thread can count that against the cache before a sample is made, and then queued
// again to be decoded. Jobs are taken cheapest first, and one of the two threads takes only cheap
// ones, so a sound effect never waits behind a long sound. The threads start with the first such
// sound and end at audio_quit, which stops a decode under way at its next check (every read of a
// file, the walks over an Ogg or MP3 file, the sample loops and a WAV file's slices check). They
// read files through the virtual file system and run no script code.
#include <SDL.h>

#include <cstdint>

#include "audio/audio_internal.h"
#include "base/file.h"

// The first thread takes any job, the second only those that read or make at most
// AUDIO_QUICK_JOB_BYTES: about 23 s of 44.1 kHz stereo as floats, decoded in a few steps.
constexpr int AUDIO_DECODERS = 2;
constexpr uint64_t AUDIO_QUICK_JOB_BYTES = 8 * 1024 * 1024;

// One sound to reckon or decode. A decoder thread owns it from the queue until it puts it on the
// done list; the simulation thread owns it again from there.
struct AudioLoadJob
{
    AudioCachedBuffer *entry; // the loading cache entry; simulation thread only
    char *path;               // the job's own copy
    size_t max_bytes;
    bool reckon;   // only reckon what it decodes to, decoding at once no more than the tick would
    uint64_t cost; // the bytes it reads (reckon: the file's size) or makes (decode): the queue's order
    // Set by the decoder thread that has it.
    int status;             // 0 decoded (al_buffer 0 when no buffer could be made), -1 refused, or
                            // AUDIO_DECODE_DEFERRED: reckoned at notes.estimate_bytes, not decoded
    AudioDecodeNotes notes; // why it was refused
    bool regular;           // the path named a regular file when the work began...
    int64_t size, mtime;    // ...of this size and modification time
    uint32_t al_buffer;
    AudioDecoded format; // size and format of what was uploaded (no samples)
    AudioLoadJob *next;
};

struct AudioLoader
{
    SDL_Thread *threads[AUDIO_DECODERS];
    SDL_mutex *lock;       // guards queue and done
    SDL_cond *wake;        // a job was queued, or the threads are to end
    AudioLoadJob *queue;   // cheapest first, and oldest first among equals
    AudioLoadJob *done;    // newest first
    SDL_atomic_t has_done; // done is not empty: the per-tick look takes no lock
    SDL_atomic_t cancel;   // the threads are to end, cancelling their decodes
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

static void work(AudioLoadJob *job)
{
    job->regular = file_size_mtime(job->path, &job->size, &job->mtime);
    // A decode was reserved room for; a reckoning decodes at once only what the tick would have,
    // which is admitted once made, as the tick admits it.
    size_t defer_above = job->reckon ? AUDIO_TICK_DECODE_BYTES : SIZE_MAX;
    AudioDecodeLimits limits = { job->max_bytes, defer_above, INT64_MAX, &loader.cancel };
    AudioDecoded decoded;
    int result;
    {
        AudioTraceScope scope("cachenew_buffer");
        result = audio_decode_file(job->path, &limits, &decoded, &job->notes);
    }
    job->status = result;
    if (result != 0) {
        return;
    }
    job->format = decoded;
    job->format.samples = nullptr;
    job->al_buffer = audio_upload(job->path, &decoded, &loader.cancel);
}

// Under the lock.
static void push(AudioLoadJob *job)
{
    AudioLoadJob **at = &loader.queue;
    while (*at && (*at)->cost <= job->cost) {
        at = &(*at)->next;
    }
    job->next = *at;
    *at = job;
    SDL_CondBroadcast(loader.wake); // the thread for cheap jobs may not take this one
}

// most_cost: the most a job this thread takes may cost.
static int SDLCALL run(void *most_cost)
{
    const uint64_t most = *(const uint64_t *)most_cost;
    SDL_LockMutex(loader.lock);
    for (;;) {
        while (!SDL_AtomicGet(&loader.cancel) && !(loader.queue && loader.queue->cost <= most)) {
            SDL_CondWait(loader.wake, loader.lock);
        }
        if (SDL_AtomicGet(&loader.cancel)) {
            break;
        }
        AudioLoadJob *job = loader.queue;
        loader.queue = job->next;
        SDL_UnlockMutex(loader.lock);

        work(job);

        SDL_LockMutex(loader.lock);
        job->next = loader.done;
        loader.done = job;
        SDL_AtomicSet(&loader.has_done, 1);
    }
    SDL_UnlockMutex(loader.lock);
    return 0;
}

static int start(void)
{
    if (loader.threads[0]) {
        return 0;
    }
    if (!loader.lock && !(loader.lock = SDL_CreateMutex())) {
        return -1;
    }
    if (!loader.wake && !(loader.wake = SDL_CreateCond())) {
        return -1;
    }
    SDL_AtomicSet(&loader.cancel, 0);
    static const uint64_t most_cost[AUDIO_DECODERS] = { UINT64_MAX, AUDIO_QUICK_JOB_BYTES };
    // Without the second thread the first takes every job, as one thread did.
    for (int i = 0; i < AUDIO_DECODERS; i++) {
        loader.threads[i] = SDL_CreateThread(run, "audio decode", (void *)&most_cost[i]);
    }
    return loader.threads[0] ? 0 : -1;
}

int audio_loader_queue(AudioCachedBuffer *entry, size_t max_bytes, int64_t file_size)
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
    job->reckon = entry->reserved_bytes == 0;
    job->cost = job->reckon ? (uint64_t)SDL_max(file_size, 0) : entry->reserved_bytes;
    SDL_LockMutex(loader.lock);
    push(job);
    SDL_UnlockMutex(loader.lock);
    return 0;
}

// Takes in what a decoder thread made of job; true when the job went back to the queue to be
// decoded (a reckoning whose room the cache could count), and stays alive.
static bool take_in(AudioLoadJob *job)
{
    AudioCachedBuffer *entry = job->entry;
    if (job->status == AUDIO_DECODE_DEFERRED) {
        if (!audio_cache_admit(entry->path, job->notes.estimate_bytes)) {
            audio_cache_drop_loading(entry);
            return false;
        }
        entry->reserved_bytes = job->notes.estimate_bytes;
        job->reckon = false;
        job->cost = entry->reserved_bytes;
        SDL_LockMutex(loader.lock);
        push(job);
        SDL_UnlockMutex(loader.lock);
        return true;
    }
    if (job->status == 0) {
        if (!job->al_buffer) {
            audio_trace("Failed to generate AL buffer!");
        }
        audio_cache_take_in(entry, job->al_buffer, &job->format);
        return false;
    }
    audio_trace("Unsupported or corrupted audio file.");
    audio_warn_refused(entry->path, &job->notes, nullptr);
    if (job->regular) {
        audio_remember_refusal(entry->path, job->size, job->mtime);
    }
    audio_cache_drop_loading(entry);
    return false;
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
    // The list runs newest first; take them in as they were finished.
    AudioLoadJob *ordered = nullptr;
    while (done) {
        AudioLoadJob *next = done->next;
        done->next = ordered;
        ordered = done;
        done = next;
    }
    while (ordered) {
        AudioLoadJob *next = ordered->next;
        if (!take_in(ordered)) {
            free_job(ordered);
        }
        ordered = next;
    }
}

void audio_loader_quit(void)
{
    if (loader.lock) {
        SDL_LockMutex(loader.lock);
        SDL_AtomicSet(&loader.cancel, 1);
        SDL_CondBroadcast(loader.wake);
        SDL_UnlockMutex(loader.lock);
    }
    for (SDL_Thread *&thread : loader.threads) {
        if (thread) {
            SDL_WaitThread(thread, nullptr);
            thread = nullptr;
        }
    }
    free_jobs(loader.queue);
    free_jobs(loader.done);
    loader.queue = loader.done = nullptr;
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
