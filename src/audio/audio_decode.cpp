// audio_decode.cpp - whole-file decoding of sound files into OpenAL-ready sample blocks. The
// decoder is chosen by content, never by name: WAV (SDL's loader over the virtual file system;
// 24-bit and 32-bit integer samples become floats), then Ogg Vorbis (libvorbisfile, 16-bit),
// then MP3 (libmpg123, 32-bit float). A decoder that refuses the bytes hands over to the next.
// Each first reckons what the stream decodes to from its headers, so a sound past the cap is
// refused before any sample is decoded, and one reckoned past what a tick may spend is left for
// a decoder thread; decoding stops the moment the output passes the reckoning, so headers that
// understate it cost no more than they say. No OpenAL calls and no locks here: any thread.
#include <SDL.h>
#include <climits>
#include <mpg123.h>
#include <physfs.h>

#include "audio/audio_internal.h"
#include "base/file.h"

// An MP3 stream is taken as one only when its first frame header is followed by this many
// consistent ones (or by the end of the data): libmpg123 alone finds "frames" in PCM data.
constexpr int MP3_FRAMES_TO_MATCH = 10;
constexpr size_t MP3_ID3V1_SIZE = 128;
// One call of the decoder makes at most this much, and is handed at most this much of the
// stream, so a cancelled decode stops soon.
constexpr size_t MP3_READ_BYTES = 1024 * 1024;
constexpr size_t MP3_FEED_BYTES = 1024 * 1024;
// The walks over a whole file's bytes look for a cancel once in this many steps: a few
// milliseconds of the costliest steps, where a 512 MB file of near-chains took seconds.
constexpr uint32_t MP3_STEPS_PER_CHECK = 64 * 1024;
// How much of a file too large to read whole is looked at to tell whether it is an MP3 stream.
constexpr size_t MP3_HEAD_BYTES = 64 * 1024;
// 32-bit integer samples are turned into floats this many at a time, a cancel looked at between:
// a whole 512 MB sound takes a good part of a second.
constexpr size_t WAV_CONVERT_SAMPLES = 256 * 1024;

static bool accepted_channels(int channels)
{
    return channels == 1 || channels == 2;
}

static ALenum float_format(uint32_t channels)
{
    return channels == 1 ? audio_state.mono_float : audio_state.stereo_float;
}

static bool cancelled(const AudioDecodeLimits *limits)
{
    return limits->cancel && SDL_AtomicGet((SDL_atomic_t *)limits->cancel);
}

// For a walk's step count: true once in MP3_STEPS_PER_CHECK steps when the decode was cancelled.
static bool cancelled_at(uint32_t step, const AudioDecodeLimits *limits)
{
    return step % MP3_STEPS_PER_CHECK == 0 && cancelled(limits);
}

// SDL's loader hands 24-bit and 32-bit integer samples over as 32-bit integers (a 24-bit one in
// the upper three bytes); the device takes floats of the same size, made here in place, from -1
// up to 1. False, part made, when the decode was cancelled meanwhile.
static bool wav_ints_to_floats(Uint8 *samples, Uint32 size, const AudioDecodeLimits *limits)
{
    const size_t count = size / 4;
    for (size_t at = 0; at < count; at += WAV_CONVERT_SAMPLES) {
        if (cancelled(limits)) {
            return false;
        }
        const size_t end = SDL_min(count, at + WAV_CONVERT_SAMPLES);
        for (size_t i = at; i < end; i++) {
            Sint32 whole;
            SDL_memcpy(&whole, samples + 4 * i, 4);
            const float value = (float)whole * (1.0f / 2147483648.0f);
            SDL_memcpy(samples + 4 * i, &value, 4);
        }
    }
    return true;
}

static int decode_wav(const char *path, const AudioDecodeLimits *limits, AudioDecoded *out, AudioDecodeNotes *notes)
{
    uint64_t estimate = 0;
    AudioWavLayout layout;
    SDL_RWops *rw = audio_wav_open(path, limits->max_bytes, limits->cancel, notes, &estimate, &layout);
    if (!rw) {
        return -1;
    }
    notes->estimate_bytes = estimate;
    if (estimate > limits->defer_above) {
        SDL_RWclose(rw);
        return AUDIO_DECODE_DEFERRED;
    }
    AudioWavLoaded wav;
    if (audio_wav_load(rw, &layout, estimate, limits->cancel, &wav, notes) < 0) {
        return -1;
    }
    SDL_AudioSpec spec = wav.spec;
    Uint8 *samples = wav.samples;
    const Uint32 size = wav.size;
    if (spec.format == AUDIO_S32SYS && audio_state.float_support && size <= limits->max_bytes &&
        wav_ints_to_floats(samples, size, limits)) {
        spec.format = AUDIO_F32SYS;
    }
    if (cancelled(limits)) {
        SDL_FreeWAV(samples); // what was read before the stream ended, perhaps taken as the whole
        return -1;
    }
    uint32_t bits = 0;
    ALenum format = 0;
    if (spec.format == AUDIO_U8) {
        bits = 8;
        format = spec.channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    } else if (spec.format == AUDIO_S16SYS) {
        bits = 16;
        format = spec.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    } else if (spec.format == AUDIO_F32SYS && audio_state.float_support) {
        bits = 32;
        format = float_format(spec.channels);
    }
    if (!accepted_channels(spec.channels)) {
        notes->refusal = AUDIO_REFUSED_CHANNELS;
        notes->channels = spec.channels;
    } else if (size > limits->max_bytes) {
        notes->refusal = AUDIO_REFUSED_TOO_LARGE;
    }
    if (!bits || !accepted_channels(spec.channels) || size > INT_MAX || size > limits->max_bytes || spec.freq <= 0) {
        SDL_FreeWAV(samples);
        return -1;
    }
    uint32_t frame_bytes = spec.channels * bits / 8;
    *out = AudioDecoded{ samples, size - size % frame_bytes, bits, spec.channels, (uint32_t)spec.freq,
                         format,  AUDIO_SAMPLES_SDL_WAV };
    audio_trace("Loaded a .wav file");
    return 0;
}

struct Mp3Header
{
    int version; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer;   // 1, 2 or 3
    int rate;
    int channels; // 1 or 2
    int samples;  // per channel
    size_t bytes; // the whole frame, header included
};

// False for anything but a valid header of a fixed-bitrate frame (free format isn't taken).
static bool mp3_parse_header(const uint8_t *p, Mp3Header *h)
{
    static const int base_rates[3] = { 44100, 48000, 32000 };
    static const uint16_t kbps[2][3][15] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },
    };
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) {
        return false;
    }
    int version = (p[1] >> 3) & 3;
    int layer_bits = (p[1] >> 1) & 3;
    int bitrate_index = p[2] >> 4;
    int rate_index = (p[2] >> 2) & 3;
    int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) {
        return false;
    }
    h->version = version;
    h->layer = 4 - layer_bits;
    h->rate = base_rates[rate_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h->channels = (p[3] >> 6) == 3 ? 1 : 2;
    h->samples = h->layer == 1 ? 384 : h->layer == 3 && version != 3 ? 576 : 1152;
    int bitrate = kbps[version == 3 ? 0 : 1][h->layer - 1][bitrate_index] * 1000;
    if (h->layer == 1) {
        h->bytes = (size_t)((12 * bitrate / h->rate + padding) * 4);
    } else if (h->layer == 3 && version != 3) {
        h->bytes = (size_t)(72 * bitrate / h->rate + padding);
    } else {
        h->bytes = (size_t)(144 * bitrate / h->rate + padding);
    }
    return true;
}

static bool mp3_same_kind(const Mp3Header *a, const Mp3Header *b)
{
    return a->version == b->version && a->layer == b->layer && a->rate == b->rate;
}

// A lone frame is taken only when it is the whole stream (stream_start is where the data
// begins after any ID3v2 tag) and nothing but an ID3v1 tag follows it: PCM data can hold a
// byte pattern that passes for one frame, but not one that fills the file exactly.
static bool mp3_chain_from(const uint8_t *data, size_t len, size_t pos, size_t stream_start)
{
    Mp3Header first, next;
    if (!mp3_parse_header(data + pos, &first)) {
        return false;
    }
    size_t at = pos + first.bytes;
    for (int matched = 0; matched < MP3_FRAMES_TO_MATCH; matched++) {
        bool id3v1_follows =
            len >= MP3_ID3V1_SIZE && at == len - MP3_ID3V1_SIZE && SDL_memcmp(data + at, "TAG", 3) == 0;
        if (at + 4 > len || id3v1_follows) {
            // The data ends: a short stream of at least two frames, or a lone frame that is
            // the whole stream.
            return matched > 0 || (pos == stream_start && (at == len || id3v1_follows));
        }
        if (!mp3_parse_header(data + at, &next) || !mp3_same_kind(&next, &first)) {
            return false;
        }
        at += next.bytes;
    }
    return true;
}

// The offset of the first frame of an MP3 stream (after an ID3v2 tag), or -1 (also once the
// decode is cancelled).
static long mp3_find_stream(const uint8_t *data, size_t len, const AudioDecodeLimits *limits)
{
    size_t start = 0;
    if (len >= 10 && SDL_memcmp(data, "ID3", 3) == 0 && !((data[6] | data[7] | data[8] | data[9]) & 0x80)) {
        size_t tag = ((size_t)data[6] << 21) | ((size_t)data[7] << 14) | ((size_t)data[8] << 7) | data[9];
        start = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
    }
    for (size_t pos = start; pos + 4 <= len && pos <= (size_t)LONG_MAX && !cancelled_at((uint32_t)pos, limits); pos++) {
        if (data[pos] == 0xFF && mp3_chain_from(data, len, pos, start)) {
            return (long)pos;
        }
    }
    return -1;
}

// The bytes the stream decodes to, reckoned from its frame headers alone: every frame at the
// first frame's rate, whatever its layer (the decoder takes a change of layer in its stride, and
// ends where the rate changes), at the larger of its own and the first frame's channel count, as
// 32-bit floats. Bytes between frames are stepped over one at a time to the next header, as the
// decoder resyncs. One pass over the data, to its end or a cancel; nothing is decoded.
static uint64_t mp3_estimate_bytes(const uint8_t *data, size_t len, const AudioDecodeLimits *limits)
{
    Mp3Header first, h;
    if (len < 4 || !mp3_parse_header(data, &first)) {
        return 0;
    }
    uint64_t bytes = 0;
    for (size_t at = 0, step = 0; at + 4 <= len && !cancelled_at((uint32_t)++step, limits);) {
        if (data[at] == 0xFF && mp3_parse_header(data + at, &h)) {
            if (h.rate == first.rate) {
                bytes += (uint64_t)h.samples * (uint64_t)SDL_max(h.channels, first.channels) * sizeof(float);
            }
            at += h.bytes;
        } else {
            at++;
        }
    }
    return bytes;
}

// Decodes the whole stream to interleaved floats in its first format; a later change of rate
// or channel count ends it there. Output past estimate (or the cap) refuses it, stopping there.
static int mp3_decode(mpg123_handle *mh, const uint8_t *data, size_t len, uint64_t estimate,
                      const AudioDecodeLimits *limits, AudioDecoded *out, AudioDecodeNotes *notes)
{
    // Without reading ahead the decoder decodes a frame once it holds all of it, and needn't wait
    // for a next frame to trust the first, so a lone frame plays. The stream is fed a piece at a
    // time as the decoder asks for more: fed at once, it was copied whole in one call nothing
    // stops (seconds for a large file).
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0);
    mpg123_format_none(mh);
    const long *rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; i++) {
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open_feed(mh) != MPG123_OK) {
        return -1;
    }
    size_t fed = 0;
    // Room for one byte past the reckoning: a stream that fills it decodes to more than its
    // frames say. The reckoning is under the cap, or the file was refused.
    const size_t allowed = (size_t)estimate;
    const size_t capacity = allowed + 1;
    unsigned char *samples = (unsigned char *)SDL_malloc(capacity);
    size_t used = 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    bool have_format = false;
    while (samples && used < capacity && !cancelled(limits)) {
        size_t done = 0;
        int rc = mpg123_read(mh, samples + used, SDL_min(capacity - used, MP3_READ_BYTES), &done);
        used += done;
        if (rc == MPG123_NEED_MORE && fed < len) {
            size_t piece = SDL_min(len - fed, MP3_FEED_BYTES);
            if (mpg123_feed(mh, data + fed, piece) != MPG123_OK) {
                break;
            }
            fed += piece;
        } else if (rc == MPG123_NEW_FORMAT) {
            long r;
            int c, e;
            mpg123_getformat(mh, &r, &c, &e);
            if (have_format && (r != rate || c != channels)) {
                break;
            }
            rate = r, channels = c, encoding = e, have_format = true;
        } else if (rc != MPG123_OK) {
            break; // the end of the data, or damage we can't get past
        }
    }
    if (used > allowed) {
        notes->refusal = AUDIO_REFUSED_UNDERSTATED;
    }
    if (!samples || !have_format || encoding != MPG123_ENC_FLOAT_32 || !accepted_channels(channels) || rate <= 0 ||
        used > allowed || cancelled(limits)) {
        SDL_free(samples);
        return -1;
    }
    uint32_t frame_bytes = (uint32_t)channels * 4;
    used -= used % frame_bytes;
    if (used > INT_MAX) {
        used = (size_t)INT_MAX - (size_t)INT_MAX % frame_bytes;
    }
    if (used == 0) {
        SDL_free(samples);
        return -1;
    }
    *out = AudioDecoded{
        samples,          (uint32_t)used, 32, (uint32_t)channels, (uint32_t)rate, float_format((uint32_t)channels),
        AUDIO_SAMPLES_SDL
    };
    return 0;
}

// The whole file, read a piece at a time so that a cancelled decode stops soon (a large file into
// fresh memory takes seconds); NULL when it can't be read whole or the decode was cancelled.
static uint8_t *read_file(const char *path, const AudioDecodeLimits *limits, size_t *out_len)
{
    PHYSFS_File *file = file_open_read(path);
    PHYSFS_sint64 length = file ? PHYSFS_fileLength(file) : -1;
    size_t len = length > 0 ? (size_t)length : 0;
    uint8_t *data = length >= 0 ? (uint8_t *)SDL_malloc(len + 1) : nullptr;
    size_t got = 0;
    while (data && got < len && !cancelled(limits)) {
        PHYSFS_sint64 n = PHYSFS_readBytes(file, data + got, SDL_min(len - got, MP3_READ_BYTES));
        if (n <= 0) {
            break;
        }
        got += (size_t)n;
    }
    if (file) {
        PHYSFS_close(file);
    }
    if (data && got < len) {
        SDL_free(data);
        data = nullptr;
    }
    *out_len = got;
    return data;
}

// True when the file's first bytes hold an MP3 stream, as far as they go.
static bool mp3_head_has_stream(const char *path, const AudioDecodeLimits *limits)
{
    PHYSFS_File *file = file_open_read(path);
    uint8_t *head = (uint8_t *)SDL_malloc(MP3_HEAD_BYTES);
    PHYSFS_sint64 got = file && head ? PHYSFS_readBytes(file, head, MP3_HEAD_BYTES) : -1;
    bool found = got > 0 && mp3_find_stream(head, (size_t)got, limits) >= 0;
    SDL_free(head);
    if (file) {
        PHYSFS_close(file);
    }
    return found;
}

static int decode_mp3(const char *path, const AudioDecodeLimits *limits, AudioDecoded *out, AudioDecodeNotes *notes)
{
    if (!audio_state.float_support) {
        return -1;
    }
    // Every MP3 frame decodes to more bytes than it takes, so a file larger than the cap is
    // either more than the cap or mostly not MP3: it isn't read into memory.
    PHYSFS_Stat st;
    if (!PHYSFS_isInit() || !PHYSFS_stat(path, &st) || st.filesize < 0) {
        return -1;
    }
    if (st.filesize > limits->defer_files_above) {
        return AUDIO_DECODE_DEFERRED;
    }
    if ((uint64_t)st.filesize > limits->max_bytes) {
        if (mp3_head_has_stream(path, limits)) {
            notes->refusal = AUDIO_REFUSED_TOO_LARGE;
        }
        return -1;
    }
    size_t len = 0;
    uint8_t *data = read_file(path, limits, &len);
    if (!data) {
        return -1;
    }
    long start = mp3_find_stream(data, len, limits);
    uint64_t estimate = start < 0 ? 0 : mp3_estimate_bytes(data + start, len - (size_t)start, limits);
    notes->estimate_bytes = estimate;
    const bool reckoned = start >= 0 && !cancelled(limits); // a cancelled walk stopped part way
    int result = -1;
    if (reckoned && estimate > limits->max_bytes) {
        notes->refusal = AUDIO_REFUSED_TOO_LARGE;
    } else if (reckoned && estimate > limits->defer_above) {
        result = AUDIO_DECODE_DEFERRED;
    } else if (reckoned) {
        mpg123_init(); // a no-op on current libmpg123, needed by old ones
        mpg123_handle *mh = mpg123_new(nullptr, nullptr);
        if (mh) {
            result = mp3_decode(mh, data + start, len - (size_t)start, estimate, limits, out, notes);
            mpg123_delete(mh);
        }
    }
    SDL_free(data);
    if (result == 0) {
        audio_trace("Loaded an .mp3 file");
    }
    return result;
}

int audio_decode_file(const char *path, const AudioDecodeLimits *limits, AudioDecoded *out, AudioDecodeNotes *notes)
{
    *notes = AudioDecodeNotes{ AUDIO_REFUSED_UNDECODABLE, 0, 0 };
    int result = decode_wav(path, limits, out, notes);
    // A WAV file refused for what its header says is no other decoder's either; a decoder that
    // doesn't know the file leaves no reckoning for the next.
    if (result < 0 && notes->refusal == AUDIO_REFUSED_UNDECODABLE) {
        notes->estimate_bytes = 0;
        result = audio_decode_ogg(path, limits, out, notes);
    }
    if (result < 0 && notes->refusal == AUDIO_REFUSED_UNDECODABLE) {
        notes->estimate_bytes = 0;
        result = decode_mp3(path, limits, out, notes);
    }
    if (result < 0) {
        return SDL_SetError("Unsupported or corrupted audio file.");
    }
    return result;
}

void audio_decoded_free(AudioDecoded *decoded)
{
    switch (decoded->owner) {
    case AUDIO_SAMPLES_SDL_WAV:
        SDL_FreeWAV((Uint8 *)decoded->samples);
        break;
    case AUDIO_SAMPLES_SDL:
        SDL_free(decoded->samples);
        break;
    }
    decoded->samples = nullptr;
}
