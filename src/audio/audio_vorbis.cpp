// audio_vorbis.cpp - whole-file decoding of Ogg Vorbis through libvorbisfile, reading the
// virtual file system through its callbacks (no copy of the file in memory). Samples come out
// as interleaved signed 16-bit in host order. A chained stream that changes its channel count
// or rate ends at the change. What the stream decodes to is reckoned from its pages' granule
// positions before anything is decoded, and decoding stops the moment the output passes it.
// libvorbisfile refuses damaged setup data with an error code where a hand-written decoder may
// read past its buffers: game files are hostile input. The stream is opened as one that can't
// seek: the seeking open walks every link of a chained stream, and where a later link's headers
// are damaged it loses what it allocated for them. The file is read through the gate, and every
// read, the decoder's and the page walk's, ends the file once the decode is cancelled: either can
// go through gigabytes of bytes that are no page in a call of its own. The decoder's reads pass a
// watch over the setup headers first (audio_vorbis_setup.cpp), which keeps from it one whose
// codebooks are too large. Decoded in line, the file's setup headers are walked, and what building
// their codebooks and decoding will cost is taken from the tick's budget, before libvorbis builds
// anything: a file of a few hundred bytes can name a million codebook entries.
#include <SDL.h>
#include <climits>
#include <cstdint>
#include <vorbis/vorbisfile.h>

#include "audio/audio_internal.h"
#include "base/game_file.h"
#include "base/load_cost.h"
#include "base/quit_watch.h"
#include "base/work_queue.h"

constexpr size_t VORBIS_FIRST_CAPACITY = 64 * 1024;
constexpr int VORBIS_READ_BYTES = 4096;
// The most one Vorbis packet decodes to: a quarter of the previous and of its own block, each
// at most 8,192 samples.
constexpr uint64_t VORBIS_PACKET_MAX_FRAMES = 4096;
constexpr size_t OGG_WINDOW_BYTES = 64 * 1024;
constexpr size_t OGG_PAGE_HEADER = 27;
constexpr size_t OGG_ID_HEADER = 16; // "\x01vorbis", the version, the channel count and the rate

// The decoder's source: the file, what ends the decode, and the watch over its setup headers.
struct VorbisSource
{
    GameFileReader *file;
    const AudioDecodeLimits *limits;
    AudioVorbisWatch *watch;
};

static bool cancelled(const AudioDecodeLimits *limits)
{
    return (limits->cancel && SDL_AtomicGet((SDL_atomic_t *)limits->cancel)) || quit_watch_requested() ||
           (limits->job && work_job_stopping(limits->job));
}

static size_t vorbis_io_read(void *buffer, size_t size, size_t count, void *handle)
{
    const VorbisSource *source = (const VorbisSource *)handle;
    if (size == 0 || count == 0 || count > INT64_MAX / size || cancelled(source->limits)) {
        return 0;
    }
    int64_t got = game_file_read(source->file, buffer, (int64_t)(size * count));
    return got <= 0 ? 0 : audio_vorbis_watch_bytes(source->watch, buffer, (size_t)got) / size;
}

// Without a seek: see the top of the file. The file is closed by the caller, after ov_clear.
static const ov_callbacks vorbis_callbacks = { vorbis_io_read, nullptr, nullptr, nullptr };

// A forward reader over the file a window at a time, for the page walk: page headers are read,
// page bodies stepped over.
struct OggReader
{
    GameFileReader *file;
    const AudioDecodeLimits *limits;
    uint8_t *window; // OGG_WINDOW_BYTES
    size_t len, at;  // bytes in the window; the read position in it
    bool ended;
};

// True when n bytes (at most OGG_WINDOW_BYTES) are there from the read position.
static bool ogg_have(OggReader *r, size_t n)
{
    if (r->len - r->at >= n) {
        return true;
    }
    SDL_memmove(r->window, r->window + r->at, r->len - r->at);
    r->len -= r->at;
    r->at = 0;
    while (r->len < n && !r->ended) {
        int64_t got = cancelled(r->limits)
                          ? 0
                          : game_file_read(r->file, r->window + r->len, (int64_t)(OGG_WINDOW_BYTES - r->len));
        if (got <= 0) {
            r->ended = true;
        } else {
            r->len += (size_t)got;
        }
    }
    return r->len >= n;
}

static void ogg_skip(OggReader *r, uint64_t n)
{
    if (r->len - r->at >= n) {
        r->at += (size_t)n;
        return;
    }
    n -= r->len - r->at;
    r->len = r->at = 0;
    if (n > (uint64_t)(INT64_MAX - r->file->at) || !game_file_seek(r->file, r->file->at + (int64_t)n)) {
        r->ended = true;
    }
}

static uint32_t le32(const uint8_t *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// One link of a chained stream as the page walk sees it: its Vorbis stream (the first of its
// beginning pages that carries a Vorbis identification header) and that stream's granules.
struct OggLink
{
    bool vorbis;
    uint32_t serial;
    int channels;
    uint32_t rate;
    int64_t first_granule;  // of its first page past the headers (-1 before one)
    uint64_t first_packets; // packets ending on that page
    int64_t last_granule;   // the largest seen (-1 before one)
};

// The sample frames a link decodes to, at most: up to its largest granule position, less the
// position its first audio page starts from (a stream cut from a longer one starts far along),
// which is that page's granule less what its packets can hold.
static uint64_t ogg_link_frames(const OggLink *link)
{
    if (link->last_granule <= 0) {
        return 0;
    }
    uint64_t frames = (uint64_t)link->last_granule;
    if (link->first_granule > 0) {
        uint64_t from_first =
            (uint64_t)(link->last_granule - link->first_granule) + link->first_packets * VORBIS_PACKET_MAX_FRAMES;
        frames = SDL_min(frames, from_first);
    }
    return frames;
}

// A link before its first page: no granule seen.
static OggLink ogg_empty_link(void)
{
    OggLink link = {};
    link.first_granule = link.last_granule = -1;
    return link;
}

// Steps to the next capture pattern in the window, as the demultiplexer resyncs, or to the
// window's last three bytes, which may begin one.
static void ogg_resync(OggReader *r)
{
    size_t next = r->at + 1;
    while (next + 4 <= r->len && SDL_memcmp(r->window + next, "OggS", 4) != 0) {
        next++;
    }
    r->at = next + 4 <= r->len ? next : r->len - 3;
}

// A page's header, as the walk reads it.
struct OggPage
{
    size_t segments;
    uint8_t flags;
    int64_t granule;
    uint32_t serial;
    uint64_t body, packets; // the body's bytes; the packets ending on the page
    bool id_header;         // a beginning page whose body opens with a Vorbis identification header...
    const uint8_t *data;    // ...in these bytes of the window
};

// Reads the header of the page at the read position, which holds its capture pattern: false when
// the file ends inside its segment table.
static bool ogg_read_page(OggReader *r, OggPage *page)
{
    size_t segments = r->window[r->at + 26];
    if (!ogg_have(r, OGG_PAGE_HEADER + segments + OGG_ID_HEADER) && !ogg_have(r, OGG_PAGE_HEADER + segments)) {
        return false;
    }
    const uint8_t *p = r->window + r->at;
    *page = OggPage{};
    page->segments = segments;
    page->flags = p[5];
    page->granule = (int64_t)((uint64_t)le32(p + 6) | (uint64_t)le32(p + 10) << 32);
    page->serial = le32(p + 14);
    for (size_t i = 0; i < segments; i++) {
        page->body += p[OGG_PAGE_HEADER + i];
        page->packets += p[OGG_PAGE_HEADER + i] < 255;
    }
    page->data = p + OGG_PAGE_HEADER + segments;
    page->id_header = (page->flags & 0x02) && page->body >= OGG_ID_HEADER &&
                      r->len - r->at >= OGG_PAGE_HEADER + segments + OGG_ID_HEADER &&
                      SDL_memcmp(page->data, "\x01vorbis", 7) == 0;
    return true;
}

// The page walk's count: the first link's format, the link the walk is in, and the frames of the
// links before it.
struct OggEstimate
{
    OggLink first, link;
    uint64_t frames;
    bool have_first, past_beginning, stopped;
};

// Adds the link's frames, unless it has no Vorbis stream or another format than the first link's:
// false then, and decoding ends before it.
static bool ogg_finish_link(OggEstimate *e)
{
    const OggLink *link = &e->link;
    if (!link->vorbis || (e->have_first && (link->channels != e->first.channels || link->rate != e->first.rate))) {
        return false;
    }
    if (!e->have_first) {
        e->first = *link;
        e->have_first = true;
    }
    uint64_t add = ogg_link_frames(link);
    e->frames = add > UINT64_MAX / 8 - e->frames ? UINT64_MAX / 8 : e->frames + add;
    return true;
}

// Counts a page into the link it belongs to.
static void ogg_count_page(OggEstimate *e, const OggPage *page)
{
    OggLink *link = &e->link;
    if (page->flags & 0x02) {
        if (e->past_beginning) {
            // A beginning page after the link's other pages: the next link of a chain.
            e->stopped = !ogg_finish_link(e);
            *link = ogg_empty_link();
            e->past_beginning = false;
        }
        if (!link->vorbis && page->id_header) {
            link->vorbis = true;
            link->serial = page->serial;
            link->channels = page->data[11];
            link->rate = le32(page->data + 12);
        }
    } else {
        e->past_beginning = true;
    }
    if (link->vorbis && page->serial == link->serial && page->granule > 0) {
        if (link->first_granule < 0) {
            link->first_granule = page->granule;
            link->first_packets = page->packets;
        }
        link->last_granule = SDL_max(link->last_granule, page->granule);
    }
}

// The sample frames the stream decodes to by its pages' granule positions: each link of the
// first link's channel count and rate, up to the first link of another format or without a
// Vorbis stream, where decoding ends too. One pass over the page headers; nothing is decoded.
// Pages are not checked against their CRC: a damaged page counted here only raises the estimate.
// A cancel ends the walk where it is. *channels (optional): the first link's channel count, 0
// without a Vorbis stream.
static uint64_t ogg_estimate_frames(GameFileReader *file, const AudioDecodeLimits *limits, int *channels)
{
    OggReader r = { file, limits, (uint8_t *)SDL_malloc(OGG_WINDOW_BYTES), 0, 0, false };
    if (channels) {
        *channels = 0;
    }
    if (!r.window) {
        return 0;
    }
    OggEstimate e = {};
    e.link = ogg_empty_link();
    while (!e.stopped && ogg_have(&r, OGG_PAGE_HEADER)) {
        if (SDL_memcmp(r.window + r.at, "OggS", 4) != 0) {
            ogg_resync(&r);
            continue;
        }
        OggPage page;
        if (!ogg_read_page(&r, &page)) {
            break;
        }
        ogg_count_page(&e, &page);
        r.at += OGG_PAGE_HEADER + page.segments;
        ogg_skip(&r, page.body);
    }
    if (!e.stopped) {
        ogg_finish_link(&e);
    }
    SDL_free(r.window);
    if (channels && e.have_first) {
        *channels = e.first.channels;
    }
    return e.frames;
}

static bool vorbis_same_format(const vorbis_info *a, const vorbis_info *b)
{
    return a && b && a->channels == b->channels && a->rate == b->rate;
}

// Decodes the stream to the end, the first change of format, or the first error past the
// headers; what came before an error is kept. NULL when nothing was decoded, or with
// *understated when the samples pass allowed (a few hundred kilobytes of tiny packets can
// decode to gigabytes, whatever their pages say).
static uint8_t *vorbis_read_all(OggVorbis_File *vf, const vorbis_info *format, size_t allowed,
                                const AudioDecodeLimits *limits, size_t *out_size, bool *understated)
{
    // Room for one read past what is allowed: a stream that reaches into it says less than it holds.
    const size_t limit = SDL_min(allowed, (size_t)INT_MAX - VORBIS_READ_BYTES) + VORBIS_READ_BYTES;
    size_t capacity = SDL_min((size_t)VORBIS_FIRST_CAPACITY, limit), used = 0;
    uint8_t *samples = (uint8_t *)SDL_malloc(capacity);
    const size_t frame_bytes = (size_t)format->channels * 2;
    bool stopped = false;
    while (samples && used <= allowed) {
        if (cancelled(limits)) {
            stopped = true;
            break;
        }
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
    *understated = used > allowed;
    used -= used % frame_bytes;
    if (samples && (used == 0 || *understated || stopped)) {
        SDL_free(samples);
        samples = nullptr;
    }
    *out_size = used;
    return samples;
}

static uint64_t frames_to_bytes(uint64_t frames, int channels)
{
    const uint64_t frame_bytes = (uint64_t)channels * 2;
    return frames > UINT64_MAX / frame_bytes ? UINT64_MAX : frames * frame_bytes;
}

// The estimate's walk from the start of the file, leaving the read position where it was for
// the decoder, which reads on from there.
static uint64_t vorbis_estimate_bytes(GameFileReader *file, const vorbis_info *info, const AudioDecodeLimits *limits)
{
    int64_t at = file->at;
    if (!game_file_seek(file, 0)) {
        return 0;
    }
    uint64_t frames = ogg_estimate_frames(file, limits, nullptr);
    if (!game_file_seek(file, at)) {
        return 0;
    }
    return frames_to_bytes(frames, info->channels);
}

static int64_t vorbis_cost(int64_t file_bytes, uint64_t estimate, long units)
{
    return load_cost_sound(file_bytes, (int64_t)SDL_min(estimate, (uint64_t)1 << 40), LOAD_COST_SOUND_VORBIS, units);
}

// The codebook entries and lookup values of the setup headers of the file that the watch hands
// to the decoder, up to one it keeps from it; *steps, what walking them took.
static long vorbis_setup_units(GameFileReader *file, const AudioDecodeLimits *limits, long *steps)
{
    AudioVorbisWatch *watch = audio_vorbis_watch_create();
    uint8_t *window = (uint8_t *)SDL_malloc(OGG_WINDOW_BYTES);
    bool more = watch && window && game_file_seek(file, 0);
    while (more && !cancelled(limits)) {
        int64_t got = game_file_read(file, window, OGG_WINDOW_BYTES);
        more = got > 0 && audio_vorbis_watch_bytes(watch, window, (size_t)got) == (size_t)got;
    }
    long units = watch ? audio_vorbis_watch_units(watch) : 0;
    *steps = watch ? audio_vorbis_watch_steps(watch) : 0;
    SDL_free(window);
    audio_vorbis_watch_destroy(watch);
    return units;
}

// In line, before the decoder builds anything: the whole file's setup headers and its pages are
// walked (it is a small one), and building its codebooks (and, for a sound the tick decodes,
// decoding it) is taken from the tick's budget. 0 to go on, with the read position back at the
// start; AUDIO_DECODE_DEFERRED when the budget has no room for it; -1 when the walk was stopped.
static int vorbis_reckon_in_line(GameFileReader *file, const AudioDecodeLimits *limits, AudioDecodeNotes *notes)
{
    long steps = 0;
    long units = vorbis_setup_units(file, limits, &steps);
    notes->reckon_cost += steps * LOAD_COST_CODEBOOK_STEP;
    int channels = 0;
    uint64_t frames = game_file_seek(file, 0) ? ogg_estimate_frames(file, limits, &channels) : 0;
    uint64_t estimate = channels == 1 || channels == 2 ? frames_to_bytes(frames, channels) : 0;
    notes->cost = vorbis_cost(file->size, estimate, units);
    if (!game_file_seek(file, 0) || cancelled(limits)) {
        return -1;
    }
    if (units == 0 && channels == 0) {
        return 0; // no Vorbis stream: the decoder refuses it having built nothing
    }
    // A sound the tick won't decode costs it the building alone, before it is refused or left
    // for the queue.
    if (!limits->take(estimate <= limits->defer_above ? notes->cost : vorbis_cost(file->size, 0, units))) {
        notes->estimate_bytes = estimate;
        return AUDIO_DECODE_DEFERRED;
    }
    return 0;
}

int audio_decode_ogg(const char *path, const AudioDecodeLimits *limits, AudioDecoded *out, AudioDecodeNotes *notes)
{
    GameFileReader reader;
    GameFileReader *file = &reader;
    if (game_file_open(path, GAME_FILE_SOUND, 0, 0, limits->cancel, file, nullptr) != GAME_FILE_OK) {
        return -1;
    }
    if (file->size > limits->defer_files_above) {
        game_file_close(file);
        return AUDIO_DECODE_DEFERRED;
    }
    int reckoned = limits->take ? vorbis_reckon_in_line(file, limits, notes) : 0;
    if (reckoned != 0) {
        game_file_close(file);
        return reckoned;
    }
    VorbisSource source = { file, limits, audio_vorbis_watch_create() };
    OggVorbis_File vf;
    const bool opened = source.watch && ov_open_callbacks(&source, &vf, nullptr, 0, vorbis_callbacks) == 0;
    if (limits->take && source.watch) {
        notes->reckon_cost += audio_vorbis_watch_steps(source.watch) * LOAD_COST_CODEBOOK_STEP; // walked again
    }
    if (!opened) {
        if (source.watch && audio_vorbis_watch_refused(source.watch)) {
            notes->refusal = AUDIO_REFUSED_CODEBOOKS;
        }
        audio_vorbis_watch_destroy(source.watch);
        game_file_close(file); // ov_open_callbacks leaves the source open when it fails
        return -1;
    }
    int result = -1;
    const vorbis_info *info = ov_info(&vf, -1);
    if (info && info->channels > 2) {
        notes->refusal = AUDIO_REFUSED_CHANNELS;
        notes->channels = info->channels;
    }
    bool takes = info && (info->channels == 1 || info->channels == 2) && info->rate > 0 && info->rate <= INT_MAX;
    uint64_t estimate = takes ? vorbis_estimate_bytes(file, info, limits) : 0;
    notes->estimate_bytes = estimate;
    if (!limits->take) {
        notes->cost = vorbis_cost(file->size, estimate, audio_vorbis_watch_units(source.watch));
    }
    takes = takes && !cancelled(limits); // a cancelled walk stopped part way
    if (takes && estimate > limits->max_bytes) {
        notes->refusal = AUDIO_REFUSED_TOO_LARGE;
    } else if (takes && estimate > limits->defer_above) {
        result = AUDIO_DECODE_DEFERRED;
    } else if (takes) {
        vorbis_info format = *info;
        size_t size = 0;
        bool understated = false;
        uint8_t *samples = vorbis_read_all(&vf, &format, (size_t)estimate, limits, &size, &understated);
        if (understated) {
            notes->refusal = AUDIO_REFUSED_UNDERSTATED;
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
    audio_vorbis_watch_destroy(source.watch);
    game_file_close(file);
    if (result == 0) {
        audio_trace("Loaded an .ogg file");
    }
    return result;
}
