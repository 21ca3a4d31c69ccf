// audio_source.cpp - sound sources: an OpenAL source fed by a cached file, by a block of float
// samples, or by a producer that streams floats through two alternating buffers. Sources sit
// on one list (newest at the head) and are tracked for FFI::CPtr while they live.
// Simulation thread only (the main thread before it starts and after it ends).
#include <SDL.h>
#include <climits>

#include "audio/audio_internal.h"
#include "base/cptr_registry.h"

static float non_negative(float v)
{
    return v >= 0.0f ? v : 0.0f; // OpenAL refuses negative gain and pitch (and NaN) and keeps the old value
}

static ALenum float_format(uint32_t channels)
{
    return channels == 1 ? audio_state.mono_float : audio_state.stereo_float;
}

// Under the lock.
static void set_properties(const AudioSource *s)
{
    alSource3f(s->al_source, AL_POSITION, s->x, 0.0f, s->y);
    alSourcef(s->al_source, AL_GAIN, non_negative(s->gain));
    alSourcef(s->al_source, AL_PITCH, non_negative(s->pitch));
}

// Seeks when the caller changed the requested offset. Below 0 is the start; at or past the
// end a looping sound starts over and any other is sent to its end, without a seek (OpenAL
// would refuse an offset at the end and keep playing): true then, and the caller finishes it.
// Streams have no length: their seeks go to the queue's start. Under the lock.
static bool apply_offset(AudioSource *s)
{
    if (s->requested_offset_s == s->applied_offset_s) {
        return false;
    }
    float offset = s->requested_offset_s;
    bool past_end = false;
    if (!(offset > 0.0f)) {
        offset = 0.0f;
    } else if (offset >= s->length_s) {
        past_end = !s->looping && s->input_kind != AUDIO_INPUT_DYNAMIC;
        offset = s->looping ? 0.0f : s->length_s;
    }
    s->requested_offset_s = offset;
    s->applied_offset_s = offset;
    if (!past_end) {
        alSourcef(s->al_source, AL_SEC_OFFSET, offset);
    }
    return past_end;
}

// A sound that doesn't loop standing at its end, never started: starting it would play it from
// the start, since no seek put it at its end.
static bool waits_at_end(const AudioSource *s)
{
    return !s->looping && s->input_kind != AUDIO_INPUT_DYNAMIC && s->applied_offset_s >= s->length_s;
}

static void mark_finished(AudioSource *s)
{
    audio_trace("Marking source as finished.");
    s->finished = 1;
}

static bool bogus_params(const AudioSource *r)
{
    bool has_data = r->input_kind == AUDIO_INPUT_STATIC ? r->samples != nullptr : r->producer != nullptr;
    bool size_ok = r->input_kind != AUDIO_INPUT_STATIC || r->sample_count <= INT_MAX / sizeof(float);
    return !audio_state.float_support || !has_data || (r->channels != 1 && r->channels != 2) || r->rate == 0 ||
           r->rate > INT_MAX || !size_ok;
}

// Kind-specific set-up after the source exists: buffers, length, looping. Under the lock
// except for the dynamic kind, whose producer runs outside it.
static void attach_static(AudioSource *s)
{
    alGetError();
    alGenBuffers(1, &s->al_buffer);
    if (alGetError() != AL_NO_ERROR) {
        s->al_buffer = 0;
    }
    uint32_t count = s->sample_count - s->sample_count % s->channels;
    if (s->al_buffer) {
        alBufferData(s->al_buffer, float_format(s->channels), s->samples, (ALsizei)(count * sizeof(float)),
                     (ALsizei)s->rate);
    }
    s->length_s = (float)(count / s->channels) / (float)s->rate;
    alSourcei(s->al_source, AL_BUFFER, (ALint)s->al_buffer);
    alSourcei(s->al_source, AL_LOOPING, s->looping ? AL_TRUE : AL_FALSE);
}

// The cached sound's buffer and format, once it is decoded. Under the lock.
static void attach_sound(AudioSource *s)
{
    const AudioCachedBuffer *cached = s->cached;
    s->loading = 0;
    s->channels = cached->channels;
    s->rate = cached->rate;
    uint32_t frame_bytes = cached->channels * cached->bits / 8;
    s->length_s = cached->rate && frame_bytes ? (float)(cached->size_bytes / frame_bytes) / (float)cached->rate : 0.0f;
    alSourcei(s->al_source, AL_BUFFER, (ALint)cached->al_buffer);
    alSourcei(s->al_source, AL_LOOPING, s->looping ? AL_TRUE : AL_FALSE);
}

static void attach_file(AudioSource *s, AudioCachedBuffer *cached)
{
    s->cached = cached;
    s->path = cached->path;
    cached->ref_count += 1;
    if (cached->loading) {
        s->loading = 1; // no format or length yet: they come with the sound
        s->channels = s->rate = 0;
        s->length_s = 0.0f;
    } else {
        attach_sound(s);
    }
}

// While its sound decodes, a source stands where it was asked to start (at least the start).
static void hold_offset(AudioSource *s)
{
    if (!(s->requested_offset_s > 0.0f)) {
        s->requested_offset_s = 0.0f;
    }
    s->applied_offset_s = s->requested_offset_s;
}

static void start_stream(AudioSource *s)
{
    audio_lock();
    alGetError();
    alGenBuffers(2, s->stream_buffers);
    if (alGetError() != AL_NO_ERROR) {
        s->stream_buffers[0] = s->stream_buffers[1] = 0;
    }
    audio_unlock();
    s->draining = 0;
    s->length_s = 0.0f;
    if (!audio_fill_procedural_buffer(s, s->stream_buffers[0])) {
        audio_trace("Failed to fill first procedural buffer!");
        s->paused = 1;
        s->finished = 1;
    } else if (!audio_fill_procedural_buffer(s, s->stream_buffers[1])) {
        audio_trace("Failed to fill second procedural buffer!");
        s->draining = 1;
    }
}

// Checks the request's input and has a file's sound from the cache (decoded, or loading where it
// takes long): 0, or -1 with the reason set.
static int check_input(const AudioSource *request, AudioCachedBuffer **cached)
{
    switch (request->input_kind) {
    case AUDIO_INPUT_FILE:
        *cached = audio_get_buffer(request->path);
        return *cached ? 0 : -1;
    case AUDIO_INPUT_STATIC:
    case AUDIO_INPUT_DYNAMIC:
        if (bogus_params(request)) {
            audio_trace("bogus params supplied");
            return SDL_SetError("bogus params supplied");
        }
        return 0;
    default:
        audio_trace("unkown audio source input type?!");
        return SDL_SetError("unkown audio source input type?!");
    }
}

// A copy of the request with an OpenAL source of its own and nothing attached yet; NULL with the
// reason set when memory or OpenAL's sources run out.
static AudioSource *new_source(const AudioSource *request)
{
    AudioSource *s = (AudioSource *)SDL_malloc(sizeof(AudioSource));
    if (!s) {
        audio_trace("Out of memory!");
        SDL_OutOfMemory();
        return nullptr;
    }
    *s = *request;
    s->finished = 0;
    s->loading = 0;
    s->draining = 0;
    s->cached = nullptr;
    s->al_buffer = 0;
    s->stream_buffers[0] = s->stream_buffers[1] = 0;
    s->next = s->prev = nullptr;
    audio_lock();
    alGetError();
    alGenSources(1, &s->al_source);
    bool have_source = alGetError() == AL_NO_ERROR;
    audio_unlock();
    if (!have_source) {
        // OpenAL's source limit (256 by default): the sound is not started.
        SDL_free(s);
        SDL_SetError("no OpenAL source left for another sound");
        return nullptr;
    }
    return s;
}

// Attaches what the source plays and starts it where it was asked to, unless it is paused,
// finished or its sound still decodes.
static void start_source(AudioSource *s, AudioCachedBuffer *cached)
{
    if (s->input_kind == AUDIO_INPUT_DYNAMIC) {
        start_stream(s);
    }
    audio_lock();
    if (s->input_kind == AUDIO_INPUT_STATIC) {
        attach_static(s);
    } else if (s->input_kind == AUDIO_INPUT_FILE) {
        attach_file(s, cached);
    }
    set_properties(s);
    if (s->loading) {
        hold_offset(s);
    } else {
        // A sound asked to start at or past its end is not started: its first update finishes
        // it, so the caller sees it live (its length, its position at the end) until then.
        bool sent_to_end = apply_offset(s);
        if (!s->paused && !s->finished && !sent_to_end) {
            alSourcePlay(s->al_source);
        }
    }
    audio_unlock();
}

// Puts the source at the head of the list, where the newest stands.
static void link_source(AudioSource *s)
{
    s->prev = audio_state.sources;
    if (audio_state.sources) {
        audio_state.sources->next = s;
    }
    audio_state.sources = s;
}

AudioSource *audio_play_source(const AudioSource *request)
{
    // A sound played while the output start-up began is still opening waits for it rather
    // than be lost.
    audio_init_wait();
    AudioTraceScope scope("audio_play_source");
    if (!audio_state.context) {
        SDL_SetError("audio is not running");
        return nullptr;
    }
    AudioCachedBuffer *cached = nullptr;
    if (check_input(request, &cached) < 0) {
        return nullptr;
    }
    AudioSource *s = new_source(request);
    if (!s) {
        return nullptr;
    }
    start_source(s, cached);
    link_source(s);
    if (cptr_registry_track(CPTR_AUDIO_SOURCE, s) == 0) {
        audio_stop_source(s);
        SDL_OutOfMemory();
        return nullptr;
    }
    return s;
}

// Requeues the stream buffers OpenAL has played. A stream that ran dry while the producer
// still had samples (state STOPPED) counts as paused, so it is started again.
static void refill_stream(AudioSource *s, ALint *state)
{
    ALint processed = 0;
    audio_lock();
    alGetSourcei(s->al_source, AL_BUFFERS_PROCESSED, &processed);
    audio_unlock();
    for (ALint i = 0; i < processed; i++) {
        ALuint buffer = 0;
        audio_lock();
        alSourceUnqueueBuffers(s->al_source, 1, &buffer);
        audio_unlock();
        if (!audio_fill_procedural_buffer(s, buffer)) {
            audio_trace("Procedural buffer says stop. Marking source as draining so we don't queue more.");
            s->draining = 1;
            break;
        }
        if (*state == AL_STOPPED) {
            audio_trace("Streaming source appears to have suffered buffer queue starvation.");
            *state = AL_PAUSED;
        }
    }
}

// The play position after an update. A finished sound stands at its end; a sound that has
// never started (created paused) keeps the offset it will start from, which OpenAL reads
// back as 0 until then. Under the lock.
static void read_offset(AudioSource *s, ALint state)
{
    if (s->finished && s->input_kind != AUDIO_INPUT_DYNAMIC) {
        s->applied_offset_s = s->length_s;
    } else if (state != AL_INITIAL) {
        float offset = 0.0f;
        alGetSourcef(s->al_source, AL_SEC_OFFSET, &offset);
        s->applied_offset_s = offset;
    }
    s->requested_offset_s = s->applied_offset_s;
}

// A loading source whose sound has been decoded starts as a new source would: from where it is
// asked to start, unless paused or sent to its end (which its next update finishes).
static void start_loaded(AudioSource *s)
{
    audio_lock();
    attach_sound(s);
    set_properties(s);
    s->applied_offset_s = 0.0f; // where the source stands: a seek elsewhere is applied
    bool sent_to_end = apply_offset(s);
    if (!s->paused && !sent_to_end) {
        alSourcePlay(s->al_source);
    }
    audio_unlock();
}

void audio_update_source(AudioSource *s)
{
    AudioTraceScope scope("audio_update_source");
    if (!s) {
        return;
    }
    if (s->loading) {
        if (s->cached && !s->cached->loading) {
            start_loaded(s);
        } else {
            hold_offset(s);
        }
        return;
    }
    audio_lock();
    if (s->input_kind != AUDIO_INPUT_DYNAMIC) {
        alSourcei(s->al_source, AL_LOOPING, s->looping ? AL_TRUE : AL_FALSE);
    }
    if (apply_offset(s)) {
        alSourceStop(s->al_source);
        s->finished = 1;
    }
    set_properties(s);
    ALint state = AL_STOPPED;
    alGetSourcei(s->al_source, AL_SOURCE_STATE, &state);
    if (s->finished) {
        // Sent past its end (above) or finished earlier: nothing to start.
    } else if (s->paused) {
        if (state == AL_PLAYING) {
            alSourcePause(s->al_source);
            state = AL_PAUSED;
        } else if (state == AL_STOPPED) {
            mark_finished(s);
        }
    } else {
        if (s->input_kind == AUDIO_INPUT_DYNAMIC && !s->draining) {
            audio_unlock();
            refill_stream(s, &state);
            audio_lock();
        }
        if (state == AL_INITIAL && waits_at_end(s)) {
            mark_finished(s);
        } else if (state == AL_INITIAL || state == AL_PAUSED) {
            alSourcePlay(s->al_source);
            state = AL_PLAYING;
        } else if (state == AL_STOPPED) {
            mark_finished(s);
        }
    }
    read_offset(s, state);
    audio_unlock();
}

void audio_stop_source(AudioSource *s)
{
    AudioTraceScope scope("audio_stop_source");
    if (!s) {
        return;
    }
    if (s->next) {
        s->next->prev = s->prev;
    }
    if (s->prev) {
        s->prev->next = s->next;
    }
    if (audio_state.sources == s) {
        audio_state.sources = s->prev;
    }
    audio_lock();
    alSourceStop(s->al_source);
    alSourcei(s->al_source, AL_BUFFER, 0);
    alDeleteSources(1, &s->al_source);
    if (s->input_kind == AUDIO_INPUT_DYNAMIC) {
        alDeleteBuffers(2, s->stream_buffers);
    } else if (s->input_kind == AUDIO_INPUT_STATIC) {
        alDeleteBuffers(1, &s->al_buffer);
    }
    audio_unlock();
    if (s->input_kind == AUDIO_INPUT_FILE && s->cached) {
        s->cached->ref_count -= 1;
    }
    cptr_registry_untrack(s);
    SDL_free(s);
}

int audio_fill_procedural_buffer(AudioSource *s, uint32_t al_buffer)
{
    AudioTraceScope scope("fill_procedural_buffer");
    if (!audio_state.float_support) {
        audio_trace("uhoh, no float32 support!");
        return 0;
    }
    if (s->input_kind != AUDIO_INPUT_DYNAMIC) {
        audio_trace("uhoh, not a procedural source!");
        return 0;
    }
    int count = 0;
    float *samples = s->producer(s->producer_user, &count);
    if (!samples) {
        audio_trace("Procedural callback returned NULL, we're done.");
        return 0;
    }
    if (count < 0 || (size_t)count > INT_MAX / sizeof(float)) {
        SDL_free(samples);
        audio_trace("Procedural callback returned a bad count, we're done.");
        return 0;
    }
    count -= count % (int)s->channels; // whole frames only, or OpenAL refuses the block
    audio_lock();
    alBufferData(al_buffer, float_format(s->channels), samples, (ALsizei)(count * sizeof(float)), (ALsizei)s->rate);
    alSourceQueueBuffers(s->al_source, 1, &al_buffer);
    audio_unlock();
    SDL_free(samples);
    return 1;
}

AudioSource *audio_source_list(void)
{
    return audio_state.sources;
}
