// audio_internal.h - what the audio layer's files share: the module state, the trace hooks,
// the decoders and the cache step. Not for use outside src/audio/.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>
#include <cstddef>
#include <cstdint>

#include "audio/audio.h"
#include "base/game_file.h"
#include "platform/platform_audio.h"

struct WorkJob;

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

// AL_SOFTX_map_buffer's entry points (openal-soft 1.19), or NULL where it is missing: a buffer's
// storage made without data and written in place.
struct AudioBufferStorage
{
    void (*make)(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei rate, unsigned flags);
    void *(*map)(ALuint buffer, ALsizei offset, ALsizei length, unsigned access);
    void (*unmap)(ALuint buffer);
};

struct AudioState
{
    ALCdevice *device;
    ALCcontext *context;
    bool float_support;
    ALenum mono_float, stereo_float; // 0 without float support
    AudioTraceHooks trace;
    AudioBufferStorage storage;
    AudioCachedBuffer *cache; // newest first
    uint64_t cache_bytes;     // every cached entry's samples, and what is reserved for those loading
    AudioSource *sources;     // newest source (the head); prev links to older ones
    size_t max_sound_bytes;   // one decoded sound's cap (AUDIO_MAX_SOUND_BYTES unless a test lowers it)
    uint64_t max_cache_bytes; // the cache's cap (AUDIO_MAX_CACHE_BYTES unless a test lowers it)
    // Sounds refused for want of room and paths no file can have, logged (log_ratelimited's
    // counter): neither is the file's lasting state, which the load memory names once.
    uint32_t warnings;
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
    AUDIO_REFUSED_CHANNELS,    // more than two channels
    AUDIO_REFUSED_TOO_LARGE,   // it decodes to more than max_sound_bytes
    AUDIO_REFUSED_UNDERSTATED, // it decodes to more than its headers say
    AUDIO_REFUSED_CODEBOOKS,   // its Vorbis codebooks are larger than any encoder writes
};

struct AudioDecodeNotes
{
    AudioRefusal refusal;
    int channels;            // with AUDIO_REFUSED_CHANNELS
    uint64_t estimate_bytes; // what the headers say it decodes to; 0 until a decoder reckoned it
    int64_t cost;            // what decoding it costs (load_cost_sound); 0 until a decoder reckoned it
    // What reading its headers took beyond reading the file (the walks over a Vorbis setup
    // header's codebooks, over MP3 frame headers), whatever came of the decode: in line, the tick
    // counts it as spent.
    int64_t reckon_cost;
    bool stopped; // the decode was stopped (a quit, its job's end): no refusal of the file
};

// What one decode may cost.
struct AudioDecodeLimits
{
    size_t max_bytes;           // the decoded sound's cap
    size_t defer_above;         // decoded bytes past which the decode is left for the loading queue
    int64_t defer_files_above;  // an Ogg or MP3 file larger than this is left for it unread
    const SDL_atomic_t *cancel; // NULL, or set when the decode is to stop (it is refused then)
    // In line: asked, once the headers are read and before a sample is decoded or a codebook
    // built, to take the decode's cost (load_cost_sound) from the tick's budget; false leaves the
    // decode for the loading queue. NULL on the queue, which decodes whatever it costs.
    bool (*take)(int64_t cost);
    const WorkJob *job; // the loading queue's job the decode runs in (it stops when the job must), or NULL
};

// audio_decode_file's answer for a sound left for the loading queue: its headers say it decodes
// to more than limits->defer_above (notes->estimate_bytes says how much), or its cost doesn't fit
// what limits->take has left (notes->cost), or reading them means reading a compressed file larger
// than limits->defer_files_above (estimate_bytes 0; a WAV file's chunk headers are few and always
// read). Nothing was decoded.
constexpr int AUDIO_DECODE_DEFERRED = 1;

// Decodes a game's sound file, read through the gate (GAME_FILE_SOUND), choosing the decoder by
// content: WAV, then Ogg Vorbis, then (with float support) MP3. Each decoder first reckons from the
// file's headers what it decodes to, and refuses a sound past limits->max_bytes before decoding;
// decoding then stops the moment its output passes that reckoning (AUDIO_REFUSED_UNDERSTATED). No
// OpenAL call and no lock, so any thread. 0, AUDIO_DECODE_DEFERRED, or -1 when no decoder accepts
// the file, with the reason in notes when one knew it (notes->stopped when a quit or the job's end
// stopped it).
int audio_decode_file(const char *path, const AudioDecodeLimits *limits, AudioDecoded *out, AudioDecodeNotes *notes);
void audio_decoded_free(AudioDecoded *decoded);
// The Ogg Vorbis decoder alone (audio_vorbis.cpp): as audio_decode_file, -1 also when the file
// isn't an Ogg Vorbis stream.
int audio_decode_ogg(const char *path, const AudioDecodeLimits *limits, AudioDecoded *out, AudioDecodeNotes *notes);
// A watch over the bytes the Ogg Vorbis decoder reads (audio_vorbis_setup.cpp), which reads each
// link's setup header as the decoder will: audio_vorbis_watch_bytes is handed every read before
// the decoder has it, and says how many of the n bytes it may have: all of them, unless they
// complete a setup header whose codebooks are larger than any encoder writes (libvorbis builds
// a table for each before it decodes a sample), when the page that holds its end and all after
// it are kept from the decoder, and audio_vorbis_watch_refused says so. NULL when out of memory.
struct AudioVorbisWatch;
AudioVorbisWatch *audio_vorbis_watch_create(void);
void audio_vorbis_watch_destroy(AudioVorbisWatch *watch);
bool audio_vorbis_watch_refused(const AudioVorbisWatch *watch);
// The codebook entries and lookup values of the setup headers the watch has handed to the
// decoder: what libvorbis builds tables for.
long audio_vorbis_watch_units(const AudioVorbisWatch *watch);
// The steps the watch's walks over codebooks took (an entry, or a run of entries of one length).
long audio_vorbis_watch_steps(const AudioVorbisWatch *watch);
size_t audio_vorbis_watch_bytes(AudioVorbisWatch *watch, const void *bytes, size_t n);

// Where a WAV file's samples are, for a decode that hands them to SDL's loader a slice at a time:
// the encodings it decodes in memory (ADPCM, A-law, mu-law, 24-bit PCM), in one call nothing can
// stop, which for a large file takes seconds. sliced is false for a file the loader reads whole.
struct AudioWavLayout
{
    bool sliced;
    uint16_t block_align;
    int64_t fmt_at;       // the first fmt chunk's fields...
    uint32_t fmt_length;  // ...as many as its header says
    int64_t data_at;      // the first data chunk's samples...
    uint32_t data_length; // ...as far as the file holds them
};

// What SDL's loader made of a WAV file: samples (freed with SDL_FreeWAV, NULL when there are none)
// of size bytes in spec's format, decoded in slices (0 for a file read whole).
struct AudioWavLoaded
{
    SDL_AudioSpec spec;
    Uint8 *samples;
    Uint32 size;
    int slices;
};

// A sliced decode hands SDL's loader this much of the data chunk at a time (whole blocks; one
// block where a block is larger): an ADPCM slice decodes to 4 MB in a few tens of milliseconds.
constexpr size_t AUDIO_WAV_SLICE_BYTES = 1024 * 1024;

// The file as a stream for SDL's WAV loader, with chunk sizes past the end of the file cut to
// what is there (audio_wav.cpp), and whose reads end early once cancel (NULL for none) is set; a
// file that isn't a WAV file is handed over as it is. Sets *estimate_bytes to the most SDL's
// loader makes of its data chunk (0 when there is none), and *layout to where its samples are; a
// sliced file's stream shows its data chunk empty. NULL when it can't be opened, or when its
// header shows more than two channels or more than max_bytes of samples (the reason in notes).
SDL_RWops *audio_wav_open(const char *path, size_t max_bytes, const SDL_atomic_t *cancel, AudioDecodeNotes *notes,
                          uint64_t *estimate_bytes, AudioWavLayout *layout);
// SDL's loader over the stream audio_wav_open made, which it closes: the whole file in one call,
// or for a sliced layout the header first and then the samples a slice at a time
// (audio_wav_slices.cpp), into a block of capacity bytes, stopping between slices once cancel
// (NULL for none) is set. The samples are byte for byte what one call over the whole file makes.
// -1 when the loader refuses the file, cancel was set, or the slices make more than capacity
// (AUDIO_REFUSED_UNDERSTATED in notes).
int audio_wav_load(SDL_RWops *rw, const AudioWavLayout *layout, uint64_t capacity, const SDL_atomic_t *cancel,
                   AudioWavLoaded *out, AudioDecodeNotes *notes);

// The cache step for file sources: the entry for path (keyed as the gate keys it), decoding and
// uploading it on first use while the tick's in-line budget lasts, or, for a sound that costs
// more, an entry that is loading (audio_loader.cpp has it decoded on the loading queue). NULL with
// "get_buffer failed!" (or "Out of memory!") when it can't be had.
AudioCachedBuffer *audio_get_buffer(const char *path);
// Uploads decoded samples into a new OpenAL buffer labelled with path, and frees them; 0 when
// none could be made or filled, or cancel (NULL for none) was set meanwhile. A large sound is
// moved into the buffer a piece at a time, each piece freed once moved, so it never takes its
// size twice. Takes the lock, but not while it moves the samples; any thread.
ALuint audio_upload(const char *path, AudioDecoded *decoded, const SDL_atomic_t *cancel);
// Remembers in the load memory that the file info names (its key and version) was refused for
// what it holds, so it isn't decoded again while the file stays so, and names it in the log the
// first time (a stopped decode is neither).
void audio_refuse(const GameFileInfo *info, const AudioDecodeNotes *notes);
// The same for a file the gate refused (missing, no regular file, too large, no path a file has).
void audio_refuse_status(const char *path, const GameFileInfo *info, GameFileStatus status);
// The cache's one admission: counts need more bytes of the sound at path against the cache,
// first freeing cached sounds no source plays, oldest first. False, naming the sound once in the
// log, when the sounds playing and decoding leave no room; nothing is counted then.
bool audio_cache_admit(const char *path, uint64_t need);
// A loading entry's sound, decoded into al_buffer (0 when no buffer could be made) with the size
// and format of decoded (whose samples are gone): what was reserved for it gives way to what it
// takes, and it joins the cache, or, when the cache has no room for it, is refused and dropped as
// audio_cache_drop_loading drops it.
void audio_cache_take_in(AudioCachedBuffer *entry, uint32_t al_buffer, const AudioDecoded *decoded);
// Unlinks and frees a loading entry whose sound was refused, giving back what was reserved for
// it; its sources finish.
void audio_cache_drop_loading(AudioCachedBuffer *entry);

// The audio layer's jobs on the loading queue (audio_loader.cpp). Queues the work on entry's file,
// with its cap at the time and its cost (the queue's order): its decoding when
// entry->reserved_bytes holds what its headers say it decodes to (room the cache has counted
// already), else first the reckoning of that, after which audio_finish_loads reserves the room and
// queues the decoding. -1 when the queue takes no more (the reason in SDL_GetError). Simulation
// thread.
int audio_loader_queue(AudioCachedBuffer *entry, size_t max_bytes, int64_t cost);
// Closes the audio layer's inbox: its queued jobs are dropped, a decode under way stops at its
// next check, and every job and what it made is freed. The thread that owns the audio layer,
// before the context goes.
void audio_loader_quit(void);
