// audio_wav.cpp - a WAV file's chunk sizes checked against the file's size before SDL's loader
// reads it: SDL allocates what a chunk header claims (4 GB for a header that lies) before it
// reads what is there. A chunk that claims more than the file holds is shown to SDL with the
// size that is there, so a truncated file still plays what it has, and a sound that would
// decode past the size cap is refused from its header. The walk reads the chunks as SDL's
// loader does: from after "RIFF....WAVE", or after a bare "WAVE", which it takes too; the first
// fmt chunk and the first data chunk; an EXTENSIBLE format by the encoding its GUID names. On a
// decoder thread the stream's reads end early once the decode is cancelled. For an encoding the
// loader decodes in memory the walk also notes where the fmt and data chunks are, and the stream
// shows the data chunk empty: audio_wav_slices.cpp hands the loader the samples a slice at a time.
#include <SDL.h>

#include "audio/audio_internal.h"
#include "base/physfs_rwops.h"

constexpr int WAV_MAX_CHUNKS = 10000; // as many as SDL's loader walks
// Both walks over the chunk headers (this one and the loader's) read through this much at a time:
// enough that a file of many small chunks costs a system call per few hundred of them, and
// little enough that one of chunks far apart reads 40 MB at most in each walk (10,000 chunks, a
// buffer filled again after each seek), where 64 KiB read 640 MB in the tick.
constexpr size_t WAV_READ_AHEAD = 4 * 1024;
constexpr uint16_t WAV_FORMAT_PCM = 1, WAV_FORMAT_MS_ADPCM = 2, WAV_FORMAT_FLOAT = 3, WAV_FORMAT_ALAW = 6,
                   WAV_FORMAT_MULAW = 7, WAV_FORMAT_IMA_ADPCM = 0x11, WAV_FORMAT_EXTENSIBLE = 0xFFFE;
// The fmt chunk's fields as far as an EXTENSIBLE format's subformat GUID, whose first two bytes
// are the encoding's format tag and whose other fourteen are the same for every encoding.
constexpr int WAV_FMT_BYTES = 40;
constexpr int WAV_FMT_SUBFORMAT_AT = 24;
static const uint8_t WAV_GUID_TAIL[14] = { 0, 0, 0, 0, 16, 0, 128, 0, 0, 170, 0, 56, 155, 113 };

// A decoder thread's read stops this soon after it is cancelled: SDL's loader reads the whole data
// chunk in one call, which for a large file into fresh memory takes seconds.
constexpr size_t WAV_READ_PIECE = 1024 * 1024;

// The stream over the file, with one little-endian size field replaced, and ending early once
// cancel is set.
struct WavPatch
{
    SDL_RWops *inner;
    Sint64 at;     // the size field's offset, or -1 for none
    uint8_t le[4]; // its replacement
    const SDL_atomic_t *cancel;
};

static Sint64 patch_size(SDL_RWops *rw)
{
    return SDL_RWsize(((WavPatch *)rw->hidden.unknown.data1)->inner);
}

static Sint64 patch_seek(SDL_RWops *rw, Sint64 offset, int whence)
{
    return SDL_RWseek(((WavPatch *)rw->hidden.unknown.data1)->inner, offset, whence);
}

static size_t patch_read(SDL_RWops *rw, void *ptr, size_t size, size_t count)
{
    WavPatch *p = (WavPatch *)rw->hidden.unknown.data1;
    if (size == 0 || count > SIZE_MAX / size) {
        return 0;
    }
    Sint64 from = SDL_RWtell(p->inner);
    size_t want = size * count, got = 0;
    while (got < want && !(p->cancel && SDL_AtomicGet((SDL_atomic_t *)p->cancel))) {
        size_t piece = SDL_RWread(p->inner, (uint8_t *)ptr + got, 1, SDL_min(want - got, WAV_READ_PIECE));
        got += piece;
        if (piece == 0) {
            break;
        }
    }
    for (Sint64 i = 0; i < 4 && from >= 0 && p->at >= 0; i++) {
        Sint64 k = p->at + i - from;
        if (k >= 0 && (size_t)k < got) {
            ((uint8_t *)ptr)[k] = p->le[i];
        }
    }
    return got / size;
}

static size_t patch_write(SDL_RWops *, const void *, size_t, size_t)
{
    return 0;
}

static int patch_close(SDL_RWops *rw)
{
    WavPatch *p = (WavPatch *)rw->hidden.unknown.data1;
    int result = SDL_RWclose(p->inner);
    SDL_free(p);
    SDL_FreeRW(rw);
    return result;
}

static uint32_t le32(const uint8_t *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// The encoding SDL's loader decodes: the format tag, or for an EXTENSIBLE format the tag its
// subformat GUID carries (0, none SDL knows, when the GUID isn't one of that family or the chunk
// is too short to hold it).
static uint16_t wav_encoding(const uint8_t *fmt, size_t got)
{
    uint16_t tag = (uint16_t)(fmt[0] | fmt[1] << 8);
    if (tag != WAV_FORMAT_EXTENSIBLE) {
        return tag;
    }
    const uint8_t *guid = fmt + WAV_FMT_SUBFORMAT_AT;
    if (got < (size_t)WAV_FMT_BYTES || SDL_memcmp(guid + 2, WAV_GUID_TAIL, sizeof WAV_GUID_TAIL) != 0) {
        return 0;
    }
    return (uint16_t)(guid[0] | guid[1] << 8);
}

// The most SDL's decoders make of a data chunk of length bytes. 24-bit PCM becomes 32-bit: four
// bytes for each sample, and the loader counts a sample frame of channels samples in each
// block_align bytes, whatever the bits say (so a block of one byte makes a frame, four bytes a
// channel). A-law and mu-law become 16-bit; ADPCM takes four times its bytes at most (a 4-bit
// sample becomes 16 bits, a block header's 4 or 7 bytes a sample frame), and so does an encoding
// not known here. Other PCM and float samples stay as they are, and the decoder turns 32-bit
// integers into floats of the same size.
static uint64_t decoded_bytes(uint16_t encoding, uint16_t bits, uint16_t channels, uint16_t block_align,
                              uint64_t length)
{
    if (encoding == WAV_FORMAT_PCM && bits == 24) {
        return block_align ? length / block_align * channels * 4 : 0; // the loader refuses no block
    }
    if (encoding == WAV_FORMAT_PCM || encoding == WAV_FORMAT_FLOAT) {
        return length;
    }
    return length * (encoding == WAV_FORMAT_ALAW || encoding == WAV_FORMAT_MULAW ? 2 : 4);
}

// True for the encodings SDL's loader decodes in memory once it has read them, where it hands
// over other samples as it read them.
static bool decoded_in_memory(uint16_t encoding, uint16_t bits)
{
    return encoding == WAV_FORMAT_MS_ADPCM || encoding == WAV_FORMAT_IMA_ADPCM || encoding == WAV_FORMAT_ALAW ||
           encoding == WAV_FORMAT_MULAW || (encoding == WAV_FORMAT_PCM && bits == 24);
}

// SDL's loader reads three hints, from the environment too, that change how it walks the chunks
// and where it ends the samples; slices are cut for its default reading, so a player's setting of
// any of them has the file decoded in one call.
static bool loader_hints_default(void)
{
    return !SDL_GetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE) && !SDL_GetHint(SDL_HINT_WAVE_TRUNCATION) &&
           !SDL_GetHint(SDL_HINT_WAVE_FACT_CHUNK);
}

// Where the chunks start (see the top of the file), or 0 for a file that is no WAV file.
static Sint64 chunks_start(SDL_RWops *rw, Sint64 size)
{
    uint8_t head[12];
    if (size >= 12 && SDL_RWread(rw, head, 1, 12) == 12) {
        if (SDL_memcmp(head, "RIFF", 4) == 0 && SDL_memcmp(head + 8, "WAVE", 4) == 0) {
            return 12;
        } else if (SDL_memcmp(head, "WAVE", 4) == 0) {
            return 4; // no RIFF header: SDL's loader takes the chunks that follow all the same
        }
    }
    return 0;
}

// What the walk over the chunk headers found.
struct WavChunks
{
    Sint64 patch_at;      // the size field of the chunk that runs past the end of the file, or -1
    uint32_t patch_value; // what the file holds of that chunk
    Sint64 data_size_at;  // the first data chunk's size field, or -1 for none
    uint16_t encoding, channels, bits;
    bool have_fmt;
};

// Walks the chunk headers from pos as SDL's loader does, up to the first data chunk or the first
// chunk that runs past the end of the file, noting in layout where the fmt and data chunks are.
static WavChunks walk_chunks(SDL_RWops *rw, Sint64 size, Sint64 pos, AudioWavLayout *layout)
{
    WavChunks found = { -1, 0, -1, 0, 0, 0, false };
    for (int i = 0; i < WAV_MAX_CHUNKS && pos + 8 <= size; i++) {
        uint8_t chunk[8 + WAV_FMT_BYTES];
        size_t got = SDL_RWseek(rw, pos, RW_SEEK_SET) < 0 ? 0 : SDL_RWread(rw, chunk, 1, sizeof chunk);
        if (got < 8) {
            break;
        }
        uint64_t length = le32(chunk + 4), left = (uint64_t)(size - pos - 8);
        if (SDL_memcmp(chunk, "fmt ", 4) == 0 && !found.have_fmt) {
            // SDL's loader reads the first fmt chunk and passes over any later one.
            found.have_fmt = true;
            size_t fields = (size_t)SDL_min((uint64_t)got - 8, length);
            if (fields >= 16) {
                found.encoding = wav_encoding(chunk + 8, fields);
                found.channels = (uint16_t)(chunk[10] | chunk[11] << 8);
                layout->block_align = (uint16_t)(chunk[20] | chunk[21] << 8);
                found.bits = (uint16_t)(chunk[22] | chunk[23] << 8);
            }
            layout->fmt_at = pos + 8;
            layout->fmt_length = (uint32_t)SDL_min(length, left);
        }
        if (length > left) {
            found.patch_at = pos + 4;
            found.patch_value = (uint32_t)left;
            length = left;
        }
        if (SDL_memcmp(chunk, "data", 4) == 0) {
            found.data_size_at = pos + 4;
            layout->data_at = pos + 8;
            layout->data_length = (uint32_t)length;
            break;
        }
        if (found.patch_at >= 0) {
            break; // that chunk runs to the end of the file
        }
        pos += 8 + (Sint64)length + (Sint64)(length & 1);
    }
    return found;
}

// rw as a stream whose size field at patch_at (-1 for none) reads as value and whose reads end
// once cancel (NULL for none) is set; NULL, with rw closed, when memory runs out.
static SDL_RWops *patched_stream(SDL_RWops *rw, Sint64 patch_at, uint32_t value, const SDL_atomic_t *cancel)
{
    WavPatch *patch = (WavPatch *)SDL_calloc(1, sizeof(WavPatch));
    SDL_RWops *outer = SDL_AllocRW();
    if (!patch || !outer) {
        SDL_free(patch);
        if (outer) {
            SDL_FreeRW(outer);
        }
        SDL_RWclose(rw);
        SDL_OutOfMemory();
        return nullptr;
    }
    *patch = WavPatch{
        rw, patch_at, { (uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24) }, cancel
    };
    outer->size = patch_size;
    outer->seek = patch_seek;
    outer->read = patch_read;
    outer->write = patch_write;
    outer->close = patch_close;
    outer->type = SDL_RWOPS_UNKNOWN;
    outer->hidden.unknown.data1 = patch;
    return outer;
}

SDL_RWops *audio_wav_open(const char *path, size_t max_bytes, const SDL_atomic_t *cancel, AudioDecodeNotes *notes,
                          uint64_t *estimate_bytes, AudioWavLayout *layout)
{
    *estimate_bytes = 0;
    *layout = AudioWavLayout{ false, 0, -1, 0, -1, 0 };
    SDL_RWops *rw = physfs_rwops_open_read_buffered(path, WAV_READ_AHEAD);
    if (!rw) {
        return nullptr;
    }
    Sint64 size = SDL_RWsize(rw);
    Sint64 pos = chunks_start(rw, size);
    if (pos == 0) {
        SDL_RWseek(rw, 0, RW_SEEK_SET);
        return rw; // not a WAV file: SDL's loader says so
    }
    WavChunks found = walk_chunks(rw, size, pos, layout);
    if (found.data_size_at >= 0) {
        *estimate_bytes =
            decoded_bytes(found.encoding, found.bits, found.channels, layout->block_align, layout->data_length);
        if (found.channels > 2) {
            notes->refusal = AUDIO_REFUSED_CHANNELS;
            notes->channels = found.channels;
        } else if (*estimate_bytes > max_bytes) {
            notes->refusal = AUDIO_REFUSED_TOO_LARGE;
        }
    }
    if (notes->refusal != AUDIO_REFUSED_UNDECODABLE) {
        SDL_RWclose(rw);
        return nullptr;
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    layout->sliced = found.have_fmt && found.data_size_at >= 0 && decoded_in_memory(found.encoding, found.bits) &&
                     loader_hints_default();
    if (layout->sliced) {
        found.patch_at = found.data_size_at; // the loader reads the header alone; the slices come from data_at
        found.patch_value = 0;
    }
    if (found.patch_at < 0 && !cancel) {
        return rw;
    }
    return patched_stream(rw, found.patch_at, found.patch_value, cancel);
}
