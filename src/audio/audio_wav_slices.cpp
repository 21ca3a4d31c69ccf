// audio_wav_slices.cpp - SDL's WAV loader handed a large file's samples a slice at a time. The
// loader decodes an ADPCM, A-law, mu-law or 24-bit data chunk in memory in one call that nothing
// can stop: seconds for a large ADPCM file, which held a quit. Here the loader first reads the
// file with its data chunk shown empty, so it takes or refuses the header as it would the whole
// file; then each slice, a whole number of blocks, goes to it as a small WAV file of the file's
// own fmt chunk and those blocks. Every block decodes on its own (ADPCM starts afresh from each
// block's header), so the slices together make byte for byte what the whole chunk makes. The
// decode checks for a cancel between slices and stops once the output passes what was reckoned.
#include <SDL.h>

#include "audio/audio_internal.h"

// The most of a fmt chunk the loader reads: an MS ADPCM header with 256 coefficient pairs.
constexpr uint32_t WAV_FMT_READ_BYTES = 1046;
// "RIFF", its size and "WAVE"; a chunk's name and size.
constexpr size_t WAV_FILE_HEAD = 12, WAV_CHUNK_HEAD = 8;

static void put_le32(uint8_t *at, uint32_t v)
{
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
    at[2] = (uint8_t)(v >> 16);
    at[3] = (uint8_t)(v >> 24);
}

// The small file a slice goes in: its header, with the fmt chunk's fields read from the file, up
// to where a slice's bytes go (*head bytes); NULL when they can't be read.
static uint8_t *slice_file(SDL_RWops *rw, const AudioWavLayout *layout, size_t slice_bytes, size_t *head)
{
    uint32_t fields = SDL_min(layout->fmt_length, WAV_FMT_READ_BYTES);
    size_t fmt_chunk = WAV_CHUNK_HEAD + fields + (fields & 1);
    *head = WAV_FILE_HEAD + fmt_chunk + WAV_CHUNK_HEAD;
    uint8_t *file = (uint8_t *)SDL_calloc(1, *head + slice_bytes);
    if (!file) {
        SDL_OutOfMemory();
        return nullptr;
    }
    uint8_t *fmt = file + WAV_FILE_HEAD;
    if (SDL_RWseek(rw, layout->fmt_at, RW_SEEK_SET) != layout->fmt_at ||
        SDL_RWread(rw, fmt + WAV_CHUNK_HEAD, 1, fields) != fields) {
        SDL_free(file);
        SDL_SetError("Could not read data of WAVE fmt chunk");
        return nullptr;
    }
    SDL_memcpy(file, "RIFF", 4);
    SDL_memcpy(file + 8, "WAVE", 4);
    SDL_memcpy(fmt, "fmt ", 4);
    put_le32(fmt + 4, fields);
    SDL_memcpy(fmt + fmt_chunk, "data", 4);
    return file;
}

// Decodes the data chunk slice by slice into out (whose spec the header's reading set).
static int load_slices(SDL_RWops *rw, const AudioWavLayout *layout, uint64_t capacity, const SDL_atomic_t *cancel,
                       AudioWavLoaded *out, AudioDecodeNotes *notes)
{
    const size_t block = layout->block_align; // not 0: the loader refuses that
    const size_t slice_bytes = SDL_max(block, AUDIO_WAV_SLICE_BYTES / block * block);
    size_t head = 0;
    uint8_t *file = slice_file(rw, layout, slice_bytes, &head);
    uint8_t *samples = capacity ? (uint8_t *)SDL_malloc((size_t)capacity) : nullptr;
    if (!file || (capacity && !samples)) {
        SDL_free(file);
        SDL_free(samples);
        return file ? SDL_OutOfMemory() : -1;
    }
    size_t used = 0;
    int result = SDL_RWseek(rw, layout->data_at, RW_SEEK_SET) == layout->data_at ? 0 : -1;
    for (uint32_t at = 0; result == 0 && at < layout->data_length;) {
        size_t want = SDL_min(slice_bytes, (size_t)(layout->data_length - at));
        size_t got = SDL_RWread(rw, file + head, 1, want);
        if (cancel && SDL_AtomicGet((SDL_atomic_t *)cancel)) {
            result = -1;
            break;
        }
        // A short read ends the samples there, as it ends them for the loader reading them whole.
        put_le32(file + 4, (uint32_t)(head + got - 8));
        put_le32(file + head - 4, (uint32_t)got);
        SDL_AudioSpec spec;
        Uint8 *decoded = nullptr;
        Uint32 size = 0;
        SDL_RWops *mem = SDL_RWFromConstMem(file, (int)(head + got));
        if (!mem || !SDL_LoadWAV_RW(mem, 1, &spec, &decoded, &size)) {
            result = -1;
            break;
        }
        if (size > capacity - used) {
            notes->refusal = AUDIO_REFUSED_UNDERSTATED;
            result = -1;
        } else if (size) {
            SDL_memcpy(samples + used, decoded, size);
            used += size;
        }
        SDL_FreeWAV(decoded);
        out->slices++;
        at += (uint32_t)got;
        if (got < want) {
            break;
        }
    }
    SDL_free(file);
    if (result < 0 || used == 0) {
        SDL_free(samples); // the loader hands over no block for no samples either
        samples = nullptr;
    }
    out->samples = samples;
    out->size = (Uint32)used;
    return result;
}

int audio_wav_load(SDL_RWops *rw, const AudioWavLayout *layout, uint64_t capacity, const SDL_atomic_t *cancel,
                   AudioWavLoaded *out, AudioDecodeNotes *notes)
{
    *out = AudioWavLoaded{};
    if (!layout->sliced) {
        return SDL_LoadWAV_RW(rw, 1, &out->spec, &out->samples, &out->size) ? 0 : -1;
    }
    int result = -1;
    if (SDL_LoadWAV_RW(rw, 0, &out->spec, &out->samples, &out->size)) {
        SDL_FreeWAV(out->samples); // none: the stream shows no samples
        out->samples = nullptr;
        out->size = 0;
        result = load_slices(rw, layout, capacity, cancel, out, notes);
    }
    SDL_RWclose(rw);
    return result;
}
