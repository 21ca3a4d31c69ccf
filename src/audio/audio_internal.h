// audio_internal.h - what the audio layer's files share: the module state, the trace hooks,
// the decoders and the cache step. Not for use outside src/audio/.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>
#include <cstddef>

#include "audio/audio.h"
#include "platform/platform_audio.h"

// Diagnostic hooks of OpenAL's trace extensions; each is the implementation's entry point or
// a function that does nothing (openal-soft has none of them).
struct AudioTraceHooks
{
    void (*device_label)(ALCdevice *device, const char *label);
    void (*context_label)(ALCcontext *context, const char *label);
    void (*push_scope)(const char *name);
    void (*pop_scope)(void);
    void (*message)(const char *text);
    void (*buffer_label)(ALuint buffer, const char *label);
    void (*source_label)(ALuint source, const char *label);
};

struct AudioState
{
    ALCdevice *device;
    ALCcontext *context;
    bool float_support;
    ALenum mono_float, stereo_float; // 0 without float support
    AudioTraceHooks trace;
    AudioCachedBuffer *cache;   // newest first
    uint64_t cache_bytes;       // the sample data of every cached entry
    AudioSource *sources;       // newest source (the head); prev links to older ones
    size_t max_sound_bytes;     // one decoded sound's cap (AUDIO_MAX_SOUND_BYTES unless a test lowers it)
    uint64_t max_cache_bytes;   // the cache's cap (AUDIO_MAX_CACHE_BYTES unless a test lowers it)
    struct AudioWarned *warned; // paths already named in a warning
    int warned_count;
    bool eviction_warned; // the cache has said once that it frees sounds to stay under its cap
};

extern AudioState audio_state;

// Marks one audio function's extent for the trace hooks.
struct AudioTraceScope
{
    explicit AudioTraceScope(const char *name) { audio_state.trace.push_scope(name); }
    ~AudioTraceScope() { audio_state.trace.pop_scope(); }
    AudioTraceScope(const AudioTraceScope &) = delete;
    AudioTraceScope &operator=(const AudioTraceScope &) = delete;
};

// Every OpenAL call is made between these: they keep the mixing callback out. Not recursive.
inline void audio_lock(void)
{
    platform_audio_lock();
}

inline void audio_unlock(void)
{
    platform_audio_unlock();
}

inline void audio_trace(const char *text)
{
    audio_state.trace.message(text);
}

// How a decoder's sample block is released.
enum AudioSampleOwner
{
    AUDIO_SAMPLES_SDL_WAV, // SDL_FreeWAV
    AUDIO_SAMPLES_SDL,     // SDL_free
};

struct AudioDecoded
{
    void *samples;
    uint32_t size_bytes; // whole sample frames only
    uint32_t bits;       // 8, 16 or 32
    uint32_t channels;   // 1 or 2
    uint32_t rate;
    ALenum format;
    AudioSampleOwner owner;
};

// Why a decoder that knew the file refused it; UNDECODABLE when none knew it.
enum AudioRefusal
{
    AUDIO_REFUSED_UNDECODABLE = 0,
    AUDIO_REFUSED_CHANNELS,  // more than two channels
    AUDIO_REFUSED_TOO_LARGE, // it decodes to more than max_sound_bytes
};

struct AudioDecodeNotes
{
    AudioRefusal refusal;
    int channels; // with AUDIO_REFUSED_CHANNELS
};

// Decodes a file of the virtual file system, choosing the decoder by content: WAV, then Ogg
// Vorbis, then (with float support) MP3, none past audio_state.max_sound_bytes. No OpenAL call
// and no lock: this may take long. 0, or -1 when no decoder accepts the file, with the reason in
// notes when one knew it.
int audio_decode_file(const char *path, AudioDecoded *out, AudioDecodeNotes *notes);
void audio_decoded_free(AudioDecoded *decoded);
// The Ogg Vorbis decoder alone (audio_vorbis.cpp): 0, or -1 when the file isn't one it takes.
int audio_decode_ogg(const char *path, size_t max_bytes, AudioDecoded *out, AudioDecodeNotes *notes);
// The file as a stream for SDL's WAV loader, with chunk sizes past the end of the file cut to
// what is there (audio_wav.cpp); a file that isn't a WAV file is handed over as it is. NULL when
// it can't be opened, or when its header shows more than two channels or more than max_bytes
// of samples (the reason in notes).
SDL_RWops *audio_wav_open(const char *path, size_t max_bytes, AudioDecodeNotes *notes);

// The cache step for file sources: the entry for path, decoding and uploading it on first use.
// NULL with "get_buffer failed!" (or "Out of memory!") when it can't be had.
AudioCachedBuffer *audio_get_buffer(const char *path);
