// audio.h - sound output: the OpenAL device and context, the cache of decoded sound files
// (one OpenAL buffer per path, shared by every source playing it) and the sound sources
// that play a cached file, a block of float samples or a procedural stream.
// audio_init and audio_quit run on the main thread; everything else on the simulation
// thread (the main thread before it starts and after it ends), except the opening start-up
// begins on a thread of its own (audio_init_begin) and a sound that costs more than the tick's
// in-line budget has left is decoded on the loading queue (base/work_queue.h). Sound files are
// read through the gate (base/game_file.h, GAME_FILE_SOUND). Functions report failure
// with 0/-1/NULL and the reason in SDL_GetError(); the cache alone logs, naming a refused file
// once (through the load memory, base/load_memory.h) and saying once that it frees sounds to stay
// under its cap.
#pragma once

#include <cstddef>
#include <cstdint>

// One decoded sound file. The cache owns it until audio_quit, also once nothing plays it.
struct AudioCachedBuffer
{
    char *path;              // the cache key: the path as the gate keys it (case matters)
    uint32_t al_buffer;      // 0 when no OpenAL buffer could be generated
    int32_t ref_count;       // file sources created on this entry, less those stopped
    uint32_t size_bytes;     // sample data uploaded
    uint32_t bits;           // 8, 16 or 32 (float)
    uint32_t channels;       // 1 or 2
    uint32_t rate;           // Hz
    uint32_t loading;        // 1 while the loading queue decodes it: no buffer, size or format yet
    uint64_t reserved_bytes; // while loading: what the cache counts for it until it is decoded
    AudioCachedBuffer *next;
};

enum AudioInputKind : uint32_t
{
    AUDIO_INPUT_FILE = 0,    // path: a sound file, decoded once into the cache
    AUDIO_INPUT_STATIC = 1,  // samples: sample_count interleaved floats, uploaded once
    AUDIO_INPUT_DYNAMIC = 2, // producer: float samples streamed through two buffers
};

// Answers count interleaved floats allocated with SDL_malloc (the audio layer frees them
// after uploading), or NULL when the stream has ended. Called on the simulation thread.
typedef float *(*AudioProducer)(void *user, int *count);

// A request and, once audio_play_source has copied it, the live source. Callers fill the
// request fields of a zeroed record; the audio layer owns the copy until audio_stop_source.
struct AudioSource
{
    uint32_t input_kind; // AudioInputKind
    // request: input
    const char *path;       // file: the path (the live copy points at the cache's own text)
    const float *samples;   // static: the caller's samples (copied into a buffer at play)
    uint32_t sample_count;  // static: floats over all channels
    AudioProducer producer; // dynamic
    void *producer_user;    // dynamic
    void *user;             // free for the caller; the audio layer never touches it
    uint32_t channels;      // static, dynamic: 1 or 2 (file: from the decoded file)
    uint32_t rate;          // static, dynamic: Hz (file: from the decoded file)
    // request: playback, read again before every update
    float x, y, z;            // position (x, 0, y); z is kept but not used
    float gain, pitch;        // negative (or NaN) values play as 0
    float requested_offset_s; // where the caller wants the play position
    uint32_t looping, paused; // 0 or 1
    // live state, set by the audio layer
    float length_s;             // file, static: duration; dynamic: 0
    float applied_offset_s;     // the play position last applied or read back
    uint32_t finished;          // played out (or sent past its end, or its file was refused); stop it
    uint32_t loading;           // file: its sound is still decoding; it starts once decoded (length 0 till then)
    int32_t draining;           // dynamic: the producer has refused to refill
    AudioCachedBuffer *cached;  // file
    uint32_t al_buffer;         // static
    uint32_t stream_buffers[2]; // dynamic
    uint32_t al_source;
    AudioSource *next, *prev; // source list: next is newer (NULL at the head), prev older
};

// Opens the output (an SDL audio device mixing an OpenAL loopback device, on the driver
// SDL_AUDIODRIVER names); when that fails, sets SDL_AUDIODRIVER to "dummy" and tries once
// more. 1 on success, 0 when no device and context could be made. Main thread. After
// audio_init_begin it waits for the thread instead (audio_init_wait).
int audio_init(void);
// Start-up: opens the output as audio_init does, on a thread of its own, so that neither the
// window nor the first frame waits for the device. Its fallback names the dummy driver to the
// media layer instead of writing SDL_AUDIODRIVER, which other threads read meanwhile. The
// thread owns the audio layer until audio_init_wait joins it; every function that starts a
// sound, and audio_quit, joins it first, so the first sound waits rather than be lost. Call
// only while no other code uses the audio layer or SDL's audio subsystem. Main thread.
void audio_init_begin(void);
// Joins the thread audio_init_begin started, if any: 1 when the output runs, 0 when no device
// and context could be made. The thread that uses the audio layer (the simulation thread while
// it runs, the main thread before and after).
int audio_init_wait(void);
// As audio_init_wait, but never waits: -1 while the thread is still opening. Main thread.
int audio_init_poll(void);
// Joins the thread audio_init_begin started and closes what it opened. Main thread.
void audio_init_abandon(void);
// As audio_init, but on a loopback device with no SDL device at all: nothing is mixed until
// audio_render asks for it, so tests can advance playback by exact amounts.
int audio_init_headless(int frequency);
// Headless only: mixes frames stereo float frames (2 x frames floats) into out. 0 or -1.
int audio_render(float *out, int frames);
// Stops and frees every source, then the cache, the context and the device. Safe after a
// failed or partial init and when called twice. Main thread, after the simulation thread.
void audio_quit(void);
// True once audio_init succeeded and until audio_quit.
bool audio_is_running(void);
// True when the OpenAL implementation takes 32-bit float samples (needed for MP3 files, float
// WAV files, static and dynamic sources).
bool audio_has_float(void);

// Starts a source from a zeroed request (copied). NULL when the file can't be decoded, the
// parameters are bogus or resources run out. The new source is tracked for FFI::CPtr. A sound
// that doesn't loop asked to start at or past its end stands there unheard and is finished by
// its first update that isn't paused. A file source whose sound is decoding on the loading
// queue is loading: silent, with length 0 and its play position where it was asked to start,
// until an update after audio_finish_loads has taken the sound in starts it (or finishes it,
// when the sound was refused).
AudioSource *audio_play_source(const AudioSource *request);
// Applies the request fields of a live source (looping, seek, position, gain, pitch, pause),
// refills a stream and reads the play position back; marks the source finished once played
// out. Once per tick.
void audio_update_source(AudioSource *source);
// Takes in the sounds the loading queue has finished since the last call: each joins the cache
// (or is refused, named once in the log) and its loading sources start or finish at their next
// update; a sound only reckoned so far has its room reserved (or is refused) and is queued to be
// decoded. Once per tick, before the updates.
void audio_finish_loads(void);
// Stops, unlinks and frees a source. NULL is ignored.
void audio_stop_source(AudioSource *source);
// Dynamic sources: asks the producer for samples and queues them in buffer. 1 when a buffer
// was filled and queued, 0 otherwise.
int audio_fill_procedural_buffer(AudioSource *source, uint32_t al_buffer);

// The newest live source (follow prev for older ones), or NULL.
AudioSource *audio_source_list(void);
// The cache entry for a path (keyed as the gate keys it), or NULL when the file was never decoded
// (does not decode); an entry still decoding on the loading queue has size, format and buffer 0.
const AudioCachedBuffer *audio_cache_find(const char *path);

// One decoded sound may take 512 MB (about 45 minutes of 48 kHz stereo); a larger one is
// refused with a warning naming it, from what its headers say before it is decoded (WAV: the
// data chunk's size and encoding; Ogg: its pages' granule positions; MP3: its frames). Decoding
// stops the moment the output passes what the headers said, and the sound is refused then. A
// refused file is not decoded again while its size and modification time stay the same (the load
// memory looks at them once a second at most). A sound file larger than the gate's
// GAME_FILE_SOUND_MAX_BYTES (640 MB: a WAV file of the 512 MB a sound may decode to) is refused
// unread. The
// decoded-buffer cache as a whole may take 1 GB, counting each sound still decoding at what its
// headers say: a new sound past it first frees cached sounds no source plays, oldest first
// (saying so once), and is refused, before it is decoded, when that isn't enough.
constexpr size_t AUDIO_MAX_SOUND_BYTES = (size_t)512 * 1024 * 1024;
constexpr uint64_t AUDIO_MAX_CACHE_BYTES = (uint64_t)1024 * 1024 * 1024;
// What the first play of a sound may cost the tick: a sound that decodes to at most
// AUDIO_TICK_DECODE_BYTES (a few seconds) is decoded in the tick and plays from it, when it is a
// WAV file or an Ogg or MP3 file of at most AUDIO_TICK_FILE_BYTES, and while what it costs
// (load_cost_sound: its samples, its file and the codebooks of its Vorbis setup headers) fits in
// what the tick's in-line budget has left, summed over every sound and every other file the tick
// loads in line; any other goes to the loading queue and starts when it is decoded. A refusal
// from the headers of a WAV file or of a small file comes at once; any other from the queue.
constexpr int64_t AUDIO_TICK_FILE_BYTES = 256 * 1024;
constexpr size_t AUDIO_TICK_DECODE_BYTES = 512 * 1024;
// Tests lower the caps (0 restores each); simulation thread.
void audio_set_limits(size_t max_sound_bytes, uint64_t max_cache_bytes);
