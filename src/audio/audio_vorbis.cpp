// audio_vorbis.cpp - whole-file decoding of Ogg Vorbis through libvorbisfile, reading the
// virtual file system through its callbacks (no copy of the file in memory). Samples come out
// as interleaved signed 16-bit in host order. A chained stream that changes its channel count
// or rate ends at the change. The length the stream's last granule positions give is checked
// against the cap before anything is decoded. libvorbisfile refuses damaged setup data with an error code
// where a hand-written decoder may read past its buffers: game files are hostile input.
#include <SDL.h>
#include <climits>
#include <cstdint>
#include <physfs.h>
#include <vorbis/vorbisfile.h>

#include "audio/audio_internal.h"
#include "base/file.h"

constexpr size_t VORBIS_FIRST_CAPACITY = 64 * 1024;
constexpr int VORBIS_READ_BYTES = 4096;

static size_t vorbis_io_read(void *buffer, size_t size, size_t count, void *handle)
{
    if (size == 0 || count == 0) {
        return 0;
    }
    PHYSFS_sint64 got = PHYSFS_readBytes((PHYSFS_File *)handle, buffer, (PHYSFS_uint64)size * count);
    return got <= 0 ? 0 : (size_t)got / size;
}

static int vorbis_io_seek(void *handle, ogg_int64_t offset, int whence)
{
    PHYSFS_File *file = (PHYSFS_File *)handle;
    PHYSFS_sint64 base = 0;
    if (whence == SEEK_CUR) {
        base = PHYSFS_tell(file);
    } else if (whence == SEEK_END) {
        base = PHYSFS_fileLength(file);
    } else if (whence != SEEK_SET) {
        return -1;
    }
    if (base < 0 || (offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base)) {
        return -1;
    }
    return PHYSFS_seek(file, (PHYSFS_uint64)(base + offset)) ? 0 : -1;
}

static long vorbis_io_tell(void *handle)
{
    PHYSFS_sint64 at = PHYSFS_tell((PHYSFS_File *)handle);
    return at < 0 || at > LONG_MAX ? -1 : (long)at;
}

// The file is closed by the caller, after ov_clear.
static const ov_callbacks vorbis_callbacks = { vorbis_io_read, vorbis_io_seek, nullptr, vorbis_io_tell };

static bool vorbis_same_format(const vorbis_info *a, const vorbis_info *b)
{
    return a && b && a->channels == b->channels && a->rate == b->rate;
}

// True when the links that decode (those of the first link's format, up to the first change)
// say by their granule positions that they hold more than max_bytes of samples. libvorbisfile
// reads those positions when it opens a seekable stream: no packet is decoded to know.
static bool vorbis_claims_more_than(OggVorbis_File *vf, const vorbis_info *format, size_t max_bytes)
{
    const uint64_t max_frames = max_bytes / ((size_t)format->channels * 2);
    uint64_t frames = 0;
    for (long link = 0; link < ov_streams(vf) && vorbis_same_format(ov_info(vf, (int)link), format); link++) {
        ogg_int64_t total = ov_pcm_total(vf, (int)link);
        if (total > 0) {
            frames += (uint64_t)total;
        }
        if (frames > max_frames) {
            return true;
        }
    }
    return false;
}

// Decodes the stream to the end, the first change of format, or the first error past the
// headers; what came before an error is kept. NULL when nothing was decoded, or with
// *too_large when the samples pass max_bytes (a few hundred kilobytes of tiny packets can
// decode to gigabytes).
static uint8_t *vorbis_read_all(OggVorbis_File *vf, const vorbis_info *format, size_t max_bytes, size_t *out_size,
                                bool *too_large)
{
    // Room for one read past the cap: a stream that reaches into it is too large.
    const size_t limit = SDL_min(max_bytes, (size_t)INT_MAX - VORBIS_READ_BYTES) + VORBIS_READ_BYTES;
    size_t capacity = SDL_min((size_t)VORBIS_FIRST_CAPACITY, limit), used = 0;
    uint8_t *samples = (uint8_t *)SDL_malloc(capacity);
    const size_t frame_bytes = (size_t)format->channels * 2;
    while (samples) {
        if (capacity - used < VORBIS_READ_BYTES) {
            size_t grown_capacity = SDL_min(capacity * 2, limit);
            uint8_t *grown = grown_capacity > capacity ? (uint8_t *)SDL_realloc(samples, grown_capacity) : nullptr;
            if (!grown) {
                break; // keep what fits
            }
            samples = grown;
            capacity = grown_capacity;
        }
        int section = 0;
        int big_endian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
        long got = ov_read(vf, (char *)samples + used, (int)SDL_min(capacity - used, (size_t)VORBIS_READ_BYTES),
                           big_endian, 2, 1, &section);
        if (got == OV_HOLE) {
            continue; // a gap in the data: the stream goes on after it
        }
        if (got <= 0) {
            break; // the end, or damage we can't get past
        }
        if (!vorbis_same_format(ov_info(vf, section), format)) {
            break; // samples of another format are never mixed in: drop this block
        }
        used += (size_t)got;
    }
    *too_large = used > max_bytes;
    used -= used % frame_bytes;
    if (samples && (used == 0 || *too_large)) {
        SDL_free(samples);
        samples = nullptr;
    }
    *out_size = used;
    return samples;
}

int audio_decode_ogg(const char *path, size_t max_bytes, AudioDecoded *out, AudioDecodeNotes *notes)
{
    PHYSFS_File *file = file_open_read(path);
    if (!file) {
        return -1;
    }
    OggVorbis_File vf;
    if (ov_open_callbacks(file, &vf, nullptr, 0, vorbis_callbacks) != 0) {
        PHYSFS_close(file); // ov_open_callbacks leaves the source open when it fails
        return -1;
    }
    int result = -1;
    const vorbis_info *info = ov_info(&vf, -1);
    if (info && info->channels > 2) {
        notes->refusal = AUDIO_REFUSED_CHANNELS;
        notes->channels = info->channels;
    }
    bool takes = info && (info->channels == 1 || info->channels == 2) && info->rate > 0 && info->rate <= INT_MAX;
    if (takes && vorbis_claims_more_than(&vf, info, max_bytes)) {
        notes->refusal = AUDIO_REFUSED_TOO_LARGE;
    } else if (takes) {
        vorbis_info format = *info;
        size_t size = 0;
        bool too_large = false;
        uint8_t *samples = vorbis_read_all(&vf, &format, max_bytes, &size, &too_large);
        if (too_large) {
            notes->refusal = AUDIO_REFUSED_TOO_LARGE;
        }
        if (samples) {
            *out = AudioDecoded{ samples,
                                 (uint32_t)size,
                                 16,
                                 (uint32_t)format.channels,
                                 (uint32_t)format.rate,
                                 format.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                                 AUDIO_SAMPLES_SDL };
            result = 0;
        }
    }
    ov_clear(&vf);
    PHYSFS_close(file);
    if (result == 0) {
        audio_trace("Loaded an .ogg file");
    }
    return result;
}
