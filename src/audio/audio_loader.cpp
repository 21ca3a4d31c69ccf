// audio_loader.cpp - the audio layer's jobs on the loading queue (base/work_queue.h): a sound whose
// first play would cost the tick more than its in-line budget has left is decoded, and uploaded
// into its OpenAL buffer, there while the game goes on; audio_finish_loads takes the results in
// from the audio layer's inbox on the simulation thread. A sound whose file the tick left unread
// is only reckoned first (what its headers say it decodes to), so that the simulation thread can
// count that against the cache before a sample is made, and then queued again to be decoded. The
// queue runs jobs cheapest first, one of its threads only cheap ones, so a sound effect never
// waits behind a long sound. A quit, or audio_quit closing the inbox, drops the queued jobs and
// stops a decode under way at its next check (every read of a file, the walks over an Ogg or MP3
// file, the sample loops and a WAV file's slices check). Jobs read files through the gate and run
// no script code.
#include <SDL.h>

#include <cstdint>

#include "audio/audio_internal.h"
#include "base/work_queue.h"

// Sounds queued, decoding or decoded and not yet taken in at once: past it a first play fails,
// to be tried again when the game asks again.
constexpr int AUDIO_MAX_PENDING_LOADS = 4096;

// One sound to reckon or decode. The queue owns it from submission until it is in the inbox; the
// simulation thread owns it again from there.
struct AudioLoadJob
{
    WorkJob work;             // first: the queue hands this back
    AudioCachedBuffer *entry; // the loading cache entry; simulation thread only
    char *path;               // the job's own copy of the entry's key
    size_t max_bytes;
    bool reckon; // only reckon what it decodes to, decoding at once no more than the tick would
    // Set by the queue's thread that runs it.
    int status;             // 0 decoded (al_buffer 0 when no buffer could be made), -1 refused, or
                            // AUDIO_DECODE_DEFERRED: reckoned at notes.estimate_bytes, not decoded
    AudioDecodeNotes notes; // why it was refused, or that it was stopped
    GameFileStatus checked; // what the gate said of the file when the work began...
    GameFileInfo info;      // ...and its version then
    uint32_t al_buffer;
    AudioDecoded format; // size and format of what was uploaded (no samples)
};

static WorkInbox inbox;
static bool inbox_ready;

static void run_job(WorkJob *work)
{
    AudioLoadJob *job = (AudioLoadJob *)work;
    job->checked = game_file_check(job->path, GAME_FILE_SOUND, &job->info);
    job->notes = AudioDecodeNotes{};
    job->status = -1;
    if (job->checked != GAME_FILE_OK) {
        job->notes.stopped = work_job_stopping(work);
        return;
    }
    // A decode was reserved room for; a reckoning decodes at once only what the tick would have,
    // which is admitted once made, as the tick admits it.
    size_t defer_above = job->reckon ? AUDIO_TICK_DECODE_BYTES : SIZE_MAX;
    AudioDecodeLimits limits = { job->max_bytes, defer_above, INT64_MAX, &inbox.closing, nullptr, work };
    AudioDecoded decoded;
    {
        AudioTraceScope scope("cachenew_buffer");
        job->status = audio_decode_file(job->path, &limits, &decoded, &job->notes);
    }
    if (job->status != 0) {
        return;
    }
    job->format = decoded;
    job->format.samples = nullptr;
    job->al_buffer = audio_upload(job->path, &decoded, &inbox.closing);
    if (!job->al_buffer && work_job_stopping(work)) {
        job->status = -1;
        job->notes.stopped = true;
    }
}

static void free_job(AudioLoadJob *job)
{
    SDL_free(job->path);
    SDL_free(job);
}

// A job never taken in, with the buffer it made.
static void discard_job(WorkJob *work)
{
    AudioLoadJob *job = (AudioLoadJob *)work;
    if (job->al_buffer) {
        audio_lock();
        alDeleteBuffers(1, &job->al_buffer);
        audio_unlock();
    }
    free_job(job);
}

// Hands the job to the queue at cost; -1 (the job still the caller's) when it takes no more.
static int submit(AudioLoadJob *job, int64_t cost)
{
    if (!inbox_ready) {
        work_inbox_init(&inbox, AUDIO_MAX_PENDING_LOADS);
        inbox_ready = true;
    }
    job->work.run = run_job;
    job->work.discard = discard_job;
    job->work.inbox = &inbox;
    job->work.cost = (uint64_t)SDL_max(cost, (int64_t)0);
    job->work.next = nullptr;
    return work_queue_submit(&job->work);
}

int audio_loader_queue(AudioCachedBuffer *entry, size_t max_bytes, int64_t cost)
{
    AudioLoadJob *job = (AudioLoadJob *)SDL_calloc(1, sizeof *job);
    if (!job || !(job->path = SDL_strdup(entry->path))) {
        SDL_free(job);
        return SDL_OutOfMemory();
    }
    job->entry = entry;
    job->max_bytes = max_bytes;
    job->reckon = entry->reserved_bytes == 0;
    if (submit(job, cost) < 0) {
        free_job(job);
        return -1;
    }
    return 0;
}

// Takes in what the queue made of job; true when the job went back to the queue to be decoded
// (a reckoning whose room the cache could count), and stays alive.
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
        if (submit(job, job->notes.cost) < 0) {
            audio_cache_drop_loading(entry);
            return false;
        }
        return true;
    }
    if (job->status == 0) {
        if (!job->al_buffer) {
            audio_trace("Failed to generate AL buffer!");
        }
        audio_cache_take_in(entry, job->al_buffer, &job->format);
        job->al_buffer = 0; // the cache's now
        return false;
    }
    if (job->checked != GAME_FILE_OK) {
        audio_refuse_status(job->path, &job->info, job->checked);
    } else {
        audio_trace("Unsupported or corrupted audio file.");
        audio_refuse(&job->info, &job->notes);
    }
    audio_cache_drop_loading(entry);
    return false;
}

void audio_finish_loads(void)
{
    if (!inbox_ready) {
        return;
    }
    WorkJob *done = work_inbox_take(&inbox);
    while (done) {
        AudioLoadJob *job = (AudioLoadJob *)done;
        done = done->next;
        if (!take_in(job)) {
            discard_job(&job->work);
        }
    }
}

void audio_loader_quit(void)
{
    if (inbox_ready) {
        work_inbox_close(&inbox);
    }
}
