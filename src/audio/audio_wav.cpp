// audio_wav.cpp - a WAV file's chunk sizes checked against the file's size before SDL's loader
// reads it: SDL allocates what a chunk header claims (4 GB for a header that lies) before it
// reads what is there. A chunk that claims more than the file holds is shown to SDL with the
// size that is there, so a truncated file still plays what it has, and a sound that would
// decode past the size cap is refused from its header.
#include <SDL.h>

#include "audio/audio_internal.h"
#include "base/physfs_rwops.h"

constexpr int WAV_MAX_CHUNKS = 10000; // as many as SDL's loader walks
constexpr uint16_t WAV_FORMAT_PCM = 1, WAV_FORMAT_FLOAT = 3, WAV_FORMAT_ALAW = 6, WAV_FORMAT_MULAW = 7,
                   WAV_FORMAT_EXTENSIBLE = 0xFFFE;

// The stream over the file, with one little-endian size field replaced.
struct WavPatch
{
    SDL_RWops *inner;
    Sint64 at;     // the size field's offset, or -1 for none
    uint8_t le[4]; // its replacement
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
    Sint64 from = SDL_RWtell(p->inner);
    size_t got = SDL_RWread(p->inner, ptr, size, count);
    for (Sint64 i = 0; i < 4 && from >= 0 && p->at >= 0; i++) {
        Sint64 k = p->at + i - from;
        if (k >= 0 && (size_t)k < got * size) {
            ((uint8_t *)ptr)[k] = p->le[i];
        }
    }
    return got;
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

// How many bytes SDL's decoders make of one byte of the data chunk, at most.
static uint64_t expansion(uint16_t tag, uint16_t bits)
{
    if (tag == WAV_FORMAT_PCM || tag == WAV_FORMAT_FLOAT || tag == WAV_FORMAT_EXTENSIBLE) {
        return bits == 24 ? 2 : 1; // 24-bit samples become 32-bit ones
    }
    return tag == WAV_FORMAT_ALAW || tag == WAV_FORMAT_MULAW ? 2 : 4; // ADPCM: 4 bits to 16
}

SDL_RWops *audio_wav_open(const char *path, size_t max_bytes, AudioDecodeNotes *notes)
{
    SDL_RWops *rw = physfs_rwops_open_read(path);
    if (!rw) {
        return nullptr;
    }
    Sint64 size = SDL_RWsize(rw);
    uint8_t head[12];
    if (size < 12 || SDL_RWread(rw, head, 1, 12) != 12 || SDL_memcmp(head, "RIFF", 4) != 0 ||
        SDL_memcmp(head + 8, "WAVE", 4) != 0) {
        SDL_RWseek(rw, 0, RW_SEEK_SET);
        return rw; // not a WAV file: SDL's loader says so
    }
    Sint64 pos = 12, patch_at = -1;
    uint32_t patch_value = 0;
    uint16_t tag = 0, channels = 0, bits = 0;
    for (int i = 0; i < WAV_MAX_CHUNKS && pos + 8 <= size; i++) {
        uint8_t chunk[8 + 16];
        size_t got = SDL_RWseek(rw, pos, RW_SEEK_SET) < 0 ? 0 : SDL_RWread(rw, chunk, 1, sizeof chunk);
        if (got < 8) {
            break;
        }
        uint64_t length = le32(chunk + 4), left = (uint64_t)(size - pos - 8);
        if (SDL_memcmp(chunk, "fmt ", 4) == 0 && got >= 8 + 16) {
            tag = (uint16_t)(chunk[8] | chunk[9] << 8);
            channels = (uint16_t)(chunk[10] | chunk[11] << 8);
            bits = (uint16_t)(chunk[22] | chunk[23] << 8);
        }
        if (length > left) {
            patch_at = pos + 4;
            patch_value = (uint32_t)left;
            length = left;
        }
        if (SDL_memcmp(chunk, "data", 4) == 0) {
            if (channels > 2) {
                notes->refusal = AUDIO_REFUSED_CHANNELS;
                notes->channels = channels;
            } else if (length * expansion(tag, bits) > max_bytes) {
                notes->refusal = AUDIO_REFUSED_TOO_LARGE;
            }
            break;
        }
        if (patch_at >= 0) {
            break; // that chunk runs to the end of the file
        }
        pos += 8 + (Sint64)length + (Sint64)(length & 1);
    }
    if (notes->refusal != AUDIO_REFUSED_UNDECODABLE) {
        SDL_RWclose(rw);
        return nullptr;
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    if (patch_at < 0) {
        return rw;
    }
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
    *patch = WavPatch{ rw,
                       patch_at,
                       { (uint8_t)patch_value, (uint8_t)(patch_value >> 8), (uint8_t)(patch_value >> 16),
                         (uint8_t)(patch_value >> 24) } };
    outer->size = patch_size;
    outer->seek = patch_seek;
    outer->read = patch_read;
    outer->write = patch_write;
    outer->close = patch_close;
    outer->type = SDL_RWOPS_UNKNOWN;
    outer->hidden.unknown.data1 = patch;
    return outer;
}
