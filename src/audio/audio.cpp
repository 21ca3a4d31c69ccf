// audio.cpp - the audio layer's device, context, float detection and trace hooks, and the
// cache of decoded sound files: a file is decoded once into one OpenAL buffer that every
// source playing it shares, and stays resident until audio_quit or until the cache needs its
// room for a newer sound while nothing plays it. What a file's first play may decode in the tick
// comes out of the tick's one in-line budget, shared with every other kind of file; the rest is
// decoded on the loading queue. Refusals live in the load memory, which names each file once.
#include "audio/audio.h"

#include <AL/alext.h>
#include <SDL.h>

#include <cstring> // for strnlen

#include "audio/audio_internal.h"
#include "base/game_file.h"
#include "base/inline_budget.h"
#include "base/load_cost.h"
#include "base/load_memory.h"
#include "base/log.h"

static void trace_noop_device_label(ALCdevice *, const char *)
{}
static void trace_noop_context_label(ALCcontext *, const char *)
{}
static void trace_noop_push_scope(const char *)
{}
static void trace_noop_pop_scope(void)
{}
static void trace_noop_message(const char *)
{}
static void trace_noop_buffer_label(ALuint, const char *)
{}
static void trace_noop_source_label(ALuint, const char *)
{}

// The hooks do nothing until audio_init looks up the real ones, so the cache and source
// functions can trace before (or without) a device.
AudioState audio_state = {
    nullptr,
    nullptr,
    false,
    0,
    0,
    { trace_noop_device_label, trace_noop_context_label, trace_noop_push_scope, trace_noop_pop_scope,
      trace_noop_message, trace_noop_buffer_label, trace_noop_source_label },
    { nullptr, nullptr, nullptr },
    nullptr,
    0,
    nullptr,
    AUDIO_MAX_SOUND_BYTES,
    AUDIO_MAX_CACHE_BYTES,
    0,
    false,
};

// A sound larger than this is moved into its buffer this much at a time where the implementation
// lets the buffer be written in place.
constexpr size_t AUDIO_MOVE_PIECE_BYTES = 8 * 1024 * 1024;

// A path no file can have is named in the log at most this long.
constexpr int AUDIO_LOGGED_PATH_BYTES = 256;

static void set_noop_hooks_where_missing(AudioTraceHooks *t)
{
    if (!t->device_label) {
        t->device_label = trace_noop_device_label;
    }
    if (!t->context_label) {
        t->context_label = trace_noop_context_label;
    }
    if (!t->push_scope) {
        t->push_scope = trace_noop_push_scope;
    }
    if (!t->pop_scope) {
        t->pop_scope = trace_noop_pop_scope;
    }
    if (!t->message) {
        t->message = trace_noop_message;
    }
    if (!t->buffer_label) {
        t->buffer_label = trace_noop_buffer_label;
    }
    if (!t->source_label) {
        t->source_label = trace_noop_source_label;
    }
}

static void look_up_trace_hooks(void)
{
    AudioTraceHooks t = {};
    if (alcIsExtensionPresent(audio_state.device, "ALC_EXT_trace_info")) {
        t.device_label =
            (void (*)(ALCdevice *, const char *))alcGetProcAddress(audio_state.device, "alcTraceDeviceLabel");
        t.context_label =
            (void (*)(ALCcontext *, const char *))alcGetProcAddress(audio_state.device, "alcTraceContextLabel");
    }
    if (alIsExtensionPresent("AL_EXT_trace_info")) {
        t.push_scope = (void (*)(const char *))alGetProcAddress("alTracePushScope");
        t.pop_scope = (void (*)(void))alGetProcAddress("alTracePopScope");
        t.message = (void (*)(const char *))alGetProcAddress("alTraceMessage");
        t.buffer_label = (void (*)(ALuint, const char *))alGetProcAddress("alTraceBufferLabel");
        t.source_label = (void (*)(ALuint, const char *))alGetProcAddress("alTraceSourceLabel");
    }
    set_noop_hooks_where_missing(&t);
    audio_state.trace = t;
}

static void look_up_buffer_storage(void)
{
    AudioBufferStorage st = {};
    if (alIsExtensionPresent("AL_SOFTX_map_buffer")) {
        st.make = (decltype(st.make))alGetProcAddress("alBufferStorageSOFT");
        st.map = (decltype(st.map))alGetProcAddress("alMapBufferSOFT");
        st.unmap = (decltype(st.unmap))alGetProcAddress("alUnmapBufferSOFT");
    }
    audio_state.storage = st.make && st.map && st.unmap ? st : AudioBufferStorage{};
}

// Device and context; NULL handles and -1 when either can't be made. driver: see
// platform_audio_open_device.
static int open_output(bool headless, int frequency, const char *driver)
{
    ALCdevice *device = headless ? platform_audio_open_headless(frequency) : platform_audio_open_device(driver);
    if (!device) {
        return -1;
    }
    ALCcontext *context = platform_audio_create_context(device);
    if (!context) {
        char reason[256];
        SDL_strlcpy(reason, SDL_GetError(), sizeof reason);
        platform_audio_close_device(device);
        return SDL_SetError("%s", reason);
    }
    audio_state.device = device;
    audio_state.context = context;
    return 0;
}

static int finish_init(void)
{
    audio_lock();
    alcMakeContextCurrent(audio_state.context);
    audio_state.float_support = alIsExtensionPresent("AL_EXT_FLOAT32");
    if (audio_state.float_support) {
        audio_state.mono_float = alGetEnumValue("AL_FORMAT_MONO_FLOAT32");
        audio_state.stereo_float = alGetEnumValue("AL_FORMAT_STEREO_FLOAT32");
    }
    look_up_trace_hooks();
    look_up_buffer_storage();
    audio_state.trace.device_label(audio_state.device, "Main output device");
    audio_state.trace.context_label(audio_state.context, "Main output context");
    audio_unlock();
    return 1;
}

// Opening the device can take a good part of a second (the media layer tries each sound
// server and driver in turn, and waits on those that don't answer), so start-up opens it on a
// thread of its own and nothing waits for it before a sound is played. The thread owns the
// audio layer until it is joined; the simulation thread joins it at the first sound.
static SDL_Thread *open_thread;
static SDL_atomic_t open_ended; // set by the thread as its last step

// No usable driver or device (no sound card, a bad SDL_AUDIODRIVER): the game plays into the
// media layer's dummy driver, and the log says so in one line.
static void say_silent(void)
{
    log_warn("Engine", "No sound device could be opened (%s); the game runs silent.", SDL_GetError());
}

static int SDLCALL open_on_thread(void *)
{
    // The fallback names the dummy driver to the media layer: writing SDL_AUDIODRIVER now
    // would race the other threads, which read the environment.
    int opened = 0;
    bool real = open_output(false, 0, nullptr) == 0;
    if (!real) {
        say_silent();
    }
    if (real || open_output(false, 0, "dummy") == 0) {
        opened = finish_init();
    }
    SDL_AtomicSet(&open_ended, 1);
    return opened;
}

void audio_init_begin(void)
{
    if (!audio_state.context && !open_thread) {
        SDL_AtomicSet(&open_ended, 0);
        open_thread = SDL_CreateThread(open_on_thread, "audio open", nullptr);
        if (!open_thread) {
            audio_init(); // no thread to be had: open it here, as before any thread existed
        }
    }
}

int audio_init_wait(void)
{
    if (open_thread) {
        SDL_WaitThread(open_thread, nullptr);
        open_thread = nullptr;
    }
    return audio_state.context ? 1 : 0;
}

int audio_init_poll(void)
{
    if (open_thread && !SDL_AtomicGet(&open_ended)) {
        return -1;
    }
    return audio_init_wait();
}

int audio_init(void)
{
    if (open_thread || audio_state.context) {
        return audio_init_wait();
    }
    if (open_output(false, 0, nullptr) < 0) {
        say_silent();
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (open_output(false, 0, nullptr) < 0) {
            return 0;
        }
    }
    return finish_init();
}

void audio_init_abandon(void)
{
    if (open_thread) {
        audio_quit();
    }
}

int audio_init_headless(int frequency)
{
    if (audio_state.context) {
        return 1;
    }
    if (open_output(true, frequency, nullptr) < 0) {
        return 0;
    }
    return finish_init();
}

int audio_render(float *out, int frames)
{
    return platform_audio_render(out, frames);
}

void audio_quit(void)
{
    audio_init_wait();
    AudioTraceScope scope("audio_quit");
    audio_loader_quit();
    if (audio_state.context) {
        audio_lock();
        alListenerf(AL_GAIN, 0.0f);
        audio_unlock();
    }
    while (audio_state.sources) {
        audio_stop_source(audio_state.sources);
    }
    audio_lock();
    while (audio_state.cache) {
        AudioCachedBuffer *entry = audio_state.cache;
        audio_state.cache = entry->next;
        if (entry->al_buffer) {
            alDeleteBuffers(1, &entry->al_buffer);
        }
        SDL_free(entry->path);
        SDL_free(entry);
    }
    audio_state.cache_bytes = 0;
    audio_state.warnings = 0;
    audio_state.eviction_warned = false;
    if (audio_state.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(audio_state.context);
        audio_state.context = nullptr;
    }
    audio_unlock();
    if (audio_state.device) {
        platform_audio_close_device(audio_state.device);
        audio_state.device = nullptr;
    }
    audio_state.float_support = false;
    audio_state.mono_float = 0;
    audio_state.stereo_float = 0;
}

bool audio_is_running(void)
{
    return audio_state.context != nullptr;
}

bool audio_has_float(void)
{
    return audio_state.float_support;
}

// The gate's key of a path (the cache's key): false for a path no file can have.
static bool sound_key(const char *path, char *key, size_t key_size)
{
    return path && strnlen(path, GAME_FILE_MAX_PATH_BYTES * 2 + 1) <= GAME_FILE_MAX_PATH_BYTES * 2 &&
           game_file_key(path, key, key_size);
}

static AudioCachedBuffer *find_entry(const char *key)
{
    for (AudioCachedBuffer *e = audio_state.cache; e; e = e->next) {
        if (SDL_strcmp(e->path, key) == 0) {
            return e;
        }
    }
    return nullptr;
}

const AudioCachedBuffer *audio_cache_find(const char *path)
{
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    return sound_key(path, key, sizeof key) ? find_entry(key) : nullptr;
}

// The buffer's storage, of the samples' size and format, mapped for writing; NULL when it can't
// be had. Under the lock.
static uint8_t *map_storage(ALuint buffer, const AudioDecoded *decoded)
{
    const unsigned map_write = 0x02; // AL_MAP_WRITE_BIT_SOFT
    const ALsizei size = (ALsizei)decoded->size_bytes;
    audio_state.storage.make(buffer, decoded->format, nullptr, size, (ALsizei)decoded->rate, map_write);
    void *to = alGetError() == AL_NO_ERROR ? audio_state.storage.map(buffer, 0, size, map_write) : nullptr;
    return alGetError() == AL_NO_ERROR ? (uint8_t *)to : nullptr;
}

// Moves the samples into mapped storage from their end, a piece at a time, handing each piece back
// to the allocator once moved (shrinking a large block gives its pages back). False when cancel
// was set before all were moved. Outside the lock: no source has the buffer yet, and the mixer
// waits for nothing meanwhile.
static bool move_samples(uint8_t *to, AudioDecoded *decoded, const SDL_atomic_t *cancel)
{
    uint8_t *from = (uint8_t *)decoded->samples;
    size_t left = decoded->size_bytes;
    while (left > 0 && !(cancel && SDL_AtomicGet((SDL_atomic_t *)cancel))) {
        size_t piece = SDL_min(left, AUDIO_MOVE_PIECE_BYTES);
        left -= piece;
        SDL_memcpy(to + left, from + left, piece);
        uint8_t *shrunk = left ? (uint8_t *)SDL_realloc(from, left) : nullptr;
        from = shrunk ? shrunk : from;
    }
    decoded->samples = from;
    return left == 0;
}

// Deletes the buffer when the last call failed (or keep is false); answers what is left. Under
// the lock.
static ALuint keep_unless_failed(ALuint buffer, bool keep)
{
    if (alGetError() != AL_NO_ERROR || !keep) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

ALuint audio_upload(const char *path, AudioDecoded *decoded, const SDL_atomic_t *cancel)
{
    audio_lock();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        buffer = 0;
    }
    uint8_t *to = nullptr;
    if (buffer) {
        audio_state.trace.buffer_label(buffer, path);
        if (audio_state.storage.make && decoded->size_bytes > AUDIO_MOVE_PIECE_BYTES) {
            to = map_storage(buffer, decoded);
        }
        if (!to) {
            alBufferData(buffer, decoded->format, decoded->samples, (ALsizei)decoded->size_bytes,
                         (ALsizei)decoded->rate);
            buffer = keep_unless_failed(buffer, true);
        }
    }
    audio_unlock();
    if (to) {
        bool moved = move_samples(to, decoded, cancel);
        audio_lock();
        audio_state.storage.unmap(buffer);
        buffer = keep_unless_failed(buffer, moved);
        audio_unlock();
    }
    audio_decoded_free(decoded);
    return buffer;
}

void audio_set_limits(size_t max_sound_bytes, uint64_t max_cache_bytes)
{
    audio_state.max_sound_bytes = max_sound_bytes ? max_sound_bytes : AUDIO_MAX_SOUND_BYTES;
    audio_state.max_cache_bytes = max_cache_bytes ? max_cache_bytes : AUDIO_MAX_CACHE_BYTES;
    load_memory_clear(); // a file refused under other limits may pass these
}

void audio_refuse(const GameFileInfo *info, const AudioDecodeNotes *notes)
{
    LoadFact fact = notes->refusal == AUDIO_REFUSED_TOO_LARGE ? LOAD_FACT_TOO_LARGE : LOAD_FACT_REFUSED;
    if (notes->stopped || !load_memory_remember(GAME_FILE_SOUND, info, fact)) {
        return; // not the file's fault, or named already
    }
    const char *path = info->key;
    switch (notes->refusal) {
    case AUDIO_REFUSED_TOO_LARGE:
        load_memory_log("Engine", "Sound '%s' is not played: it decodes to more than %zu MB", path,
                        audio_state.max_sound_bytes >> 20);
        break;
    case AUDIO_REFUSED_UNDERSTATED:
        load_memory_log("Engine", "Sound '%s' is not played: it decodes to more than its headers say", path);
        break;
    case AUDIO_REFUSED_CODEBOOKS:
        load_memory_log("Engine", "Sound '%s' is not played: its codebooks are larger than any Vorbis encoder writes",
                        path);
        break;
    case AUDIO_REFUSED_CHANNELS:
        load_memory_log("Engine", "Sound '%s' is not played: it has %d channels, and only mono and stereo sounds play",
                        path, notes->channels);
        break;
    case AUDIO_REFUSED_UNDECODABLE:
        load_memory_log(
            "Engine", "Sound '%s' is not played: it is not a WAV, Ogg Vorbis or MP3 file this engine can decode", path);
        break;
    }
}

void audio_refuse_status(const char *path, const GameFileInfo *info, GameFileStatus status)
{
    if (status == GAME_FILE_BAD_PATH) {
        // No file has it, so the memory, which knows files by their key, can't hold it.
        log_ratelimited(&audio_state.warnings, "Engine", LOG_WARN, "Sound '%.*s' is not played: it is %s",
                        AUDIO_LOGGED_PATH_BYTES, path ? path : "", game_file_status_text(status, GAME_FILE_SOUND));
        return;
    }
    if (!load_memory_remember_status(GAME_FILE_SOUND, info, status)) {
        return; // named already, or not the file's lasting state (a read that failed)
    }
    if (status == GAME_FILE_MISSING) {
        load_memory_log("Engine", "Sound '%s' not found: it is not played", info->key);
    } else {
        load_memory_log("Engine", "Sound '%s' is not played: it is %s", info->key,
                        game_file_status_text(status, GAME_FILE_SOUND));
    }
}

// Frees cached sounds no source plays, oldest first, until need more bytes fit under the cache's
// cap. False when they don't.
static bool make_room(uint64_t need)
{
    while (audio_state.cache_bytes + need > audio_state.max_cache_bytes) {
        AudioCachedBuffer **oldest = nullptr;
        for (AudioCachedBuffer **at = &audio_state.cache; *at; at = &(*at)->next) {
            if ((*at)->ref_count <= 0 && !(*at)->loading) {
                oldest = at; // the list runs newest first: the last one found is the oldest
            }
        }
        if (!oldest) {
            return false;
        }
        if (!audio_state.eviction_warned) {
            // Once: a game that plays more than the cache holds decodes sounds again and again,
            // and that should show somewhere other than in its frame rate.
            audio_state.eviction_warned = true;
            log_warn("Engine",
                     "Sounds take more than the %llu MB kept for them: sounds that aren't playing are freed, "
                     "oldest first, and decoded again when next played",
                     (unsigned long long)(audio_state.max_cache_bytes >> 20));
        }
        AudioCachedBuffer *entry = *oldest;
        *oldest = entry->next;
        audio_state.cache_bytes -= entry->size_bytes;
        if (entry->al_buffer) {
            audio_lock();
            alDeleteBuffers(1, &entry->al_buffer);
            audio_unlock();
        }
        SDL_free(entry->path);
        SDL_free(entry);
    }
    return true;
}

bool audio_cache_admit(const char *path, uint64_t need)
{
    if (!make_room(need)) {
        // The game's state, not the file's: it may play once sounds end.
        log_ratelimited(&audio_state.warnings, "Engine", LOG_WARN,
                        "Sound '%s' is not played: the sounds playing already take the %llu MB kept for sounds", path,
                        (unsigned long long)(audio_state.max_cache_bytes >> 20));
        return false;
    }
    audio_state.cache_bytes += need;
    return true;
}

// Gives back what the cache counted for a loading entry's decode.
static void release_reservation(AudioCachedBuffer *entry)
{
    audio_state.cache_bytes -= entry->reserved_bytes;
    entry->reserved_bytes = 0;
}

void audio_cache_take_in(AudioCachedBuffer *entry, uint32_t al_buffer, const AudioDecoded *format)
{
    // A reserved decode never makes more than its headers said, so its room is there; a sound
    // the queue reckoned small and decoded at once is admitted as the tick admits one.
    release_reservation(entry);
    if (!audio_cache_admit(entry->path, format->size_bytes)) {
        if (al_buffer) {
            audio_lock();
            alDeleteBuffers(1, &al_buffer);
            audio_unlock();
        }
        audio_cache_drop_loading(entry);
        return;
    }
    entry->al_buffer = al_buffer;
    entry->size_bytes = format->size_bytes;
    entry->bits = format->bits;
    entry->channels = format->channels;
    entry->rate = format->rate;
    entry->loading = 0;
}

void audio_cache_drop_loading(AudioCachedBuffer *entry)
{
    release_reservation(entry);
    for (AudioSource *s = audio_state.sources; s; s = s->prev) {
        if (s->input_kind == AUDIO_INPUT_FILE && s->cached == entry) {
            s->cached = nullptr;
            s->path = nullptr;
            s->loading = 0;
            s->finished = 1;
        }
    }
    for (AudioCachedBuffer **at = &audio_state.cache; *at; at = &(*at)->next) {
        if (*at == entry) {
            *at = entry->next;
            break;
        }
    }
    SDL_free(entry->path);
    SDL_free(entry);
}

// A new entry's sound, decoded in the tick and uploaded while the tick's in-line budget has room
// for it, or left loading for the loading queue, with its room reserved when its headers told its
// size. False, with the refusal named in the log and remembered, when it can't be had.
static bool load_entry(AudioCachedBuffer *entry, const GameFileInfo *info)
{
    AudioDecoded decoded;
    AudioDecodeNotes notes = {};
    int result = AUDIO_DECODE_DEFERRED;
    // Reading its headers is the tick's too: with no room left even for that, the queue reckons it.
    if (inline_budget_tick_take(load_cost_header(info->size))) {
        AudioTraceScope scope("cachenew_buffer");
        AudioDecodeLimits limits = {};
        limits.max_bytes = audio_state.max_sound_bytes;
        limits.defer_above = AUDIO_TICK_DECODE_BYTES;
        limits.defer_files_above = AUDIO_TICK_FILE_BYTES;
        limits.take = inline_budget_tick_take;
        result = audio_decode_file(entry->path, &limits, &decoded, &notes);
        inline_budget_tick_spend(notes.reckon_cost); // done, whatever came of it
    }
    if (result < 0) {
        audio_trace("Unsupported or corrupted audio file.");
        audio_refuse(info, &notes);
        return false;
    }
    if (result == AUDIO_DECODE_DEFERRED) {
        // Counted against the cache before it is decoded, so that decodes under way can't take
        // more between them than the cache may hold.
        if (notes.estimate_bytes && !audio_cache_admit(entry->path, notes.estimate_bytes)) {
            return false;
        }
        entry->reserved_bytes = notes.estimate_bytes;
        entry->loading = 1;
        // Unreckoned, the queue reads the file to reckon it.
        if (audio_loader_queue(entry, audio_state.max_sound_bytes, notes.estimate_bytes ? notes.cost : info->size) <
            0) {
            release_reservation(entry);
            return false;
        }
        return true;
    }
    if (!audio_cache_admit(entry->path, decoded.size_bytes)) {
        audio_decoded_free(&decoded);
        return false;
    }
    entry->al_buffer = audio_upload(entry->path, &decoded, nullptr);
    if (!entry->al_buffer) {
        audio_trace("Failed to generate AL buffer!");
    }
    entry->size_bytes = decoded.size_bytes;
    entry->bits = decoded.bits;
    entry->channels = decoded.channels;
    entry->rate = decoded.rate;
    return true;
}

// Whether the file at key may be decoded now: the load memory knows no failure of it (without
// looking at the disk but once a second), and the gate takes it, its version in info. A failure is
// named in the log the first time.
static bool file_may_load(const char *key, GameFileInfo *info)
{
    if (load_memory_recall(GAME_FILE_SOUND, key).fact != LOAD_FACT_NONE) {
        return false;
    }
    GameFileStatus status = game_file_check(key, GAME_FILE_SOUND, info);
    if (status != GAME_FILE_OK) {
        audio_refuse_status(key, info, status);
        return false;
    }
    return true;
}

AudioCachedBuffer *audio_get_buffer(const char *path)
{
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    bool keyed = sound_key(path, key, sizeof key);
    AudioCachedBuffer *cached = keyed ? find_entry(key) : nullptr;
    if (cached && (cached->al_buffer || cached->loading)) {
        return cached;
    }
    // Past here: a path not in the cache, or one cached without a buffer, which fails for good.
    AudioCachedBuffer *entry = nullptr;
    bool out_of_memory = false;
    GameFileInfo info;
    if (path && !keyed) {
        audio_refuse_status(path, nullptr, GAME_FILE_BAD_PATH);
    } else if (path && !cached && file_may_load(key, &info)) {
        audio_trace("Load new audio file:");
        audio_trace(path);
        entry = (AudioCachedBuffer *)SDL_calloc(1, sizeof(AudioCachedBuffer));
        out_of_memory = !entry || !(entry->path = SDL_strdup(key));
    }
    if (entry && !out_of_memory && load_entry(entry, &info)) {
        entry->next = audio_state.cache;
        audio_state.cache = entry;
        return entry;
    }
    // The one way out for every failure.
    if (entry) {
        SDL_free(entry->path);
        SDL_free(entry);
    }
    if (out_of_memory) {
        audio_trace("Out of memory!");
        SDL_OutOfMemory();
    } else {
        SDL_SetError("get_buffer failed!");
    }
    return nullptr;
}
