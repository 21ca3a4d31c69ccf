// audio_vorbis_setup.cpp - a watch over the bytes libvorbisfile reads, which counts the codebooks
// of each link's Vorbis setup header before the decoder is handed the bytes that complete it.
// libvorbis fills a length for every entry a codebook names and builds its tables before it
// decodes a sample, and an ordered codebook names millions of entries in a few bytes: 256 of
// them in a 3 KB file held the tick 8 s and took 2 GB before the header was refused, and one
// of a million entries, in 156 bytes, overflowed the stack libvorbis sorts a codebook's words
// on. The watch takes the pages apart with libogg, as the decoder does (checksums, lost pages),
// follows the stream the decoder follows (each link's first with a Vorbis identification
// header), and walks the setup header's codebooks as libvorbis unpacks them.
#include <SDL.h>
#include <climits>
#include <cmath>
#include <ogg/ogg.h>

#include "audio/audio_internal.h"

// libvorbis's encoder, at any quality, mono or stereo, 8 to 192 kHz, writes codebooks of at most
// 6,561 entries, and at most 73,067 entries and lookup values in one setup header. A codebook
// may have ten times as many entries (libvorbis sorts them in 12 bytes of stack each), and the
// setup headers of all a file's links fourteen times as many in all: about 0.1 s of building.
constexpr long VORBIS_MAX_BOOK_ENTRIES = 64 * 1024;
constexpr long VORBIS_MAX_FILE_UNITS = 1024 * 1024;
constexpr long VORBIS_BOOK_SYNC = 0x564342;
constexpr int VORBIS_HEADER_PACKETS = 3; // identification, comment, setup

struct AudioVorbisWatch
{
    ogg_sync_state sync;
    uint64_t fed, taken;     // bytes handed in; of them, bytes taken apart into pages or passed over
    ogg_stream_state stream; // the followed stream's, while its headers come
    bool following;          // the link's Vorbis stream is known: serial...
    int serial;
    int packets;  // ...and this many of its header packets came (3: all, or a page was lost)
    long units;   // the codebook entries and lookup values of the setup headers passed so far
    long steps;   // what walking them took: an entry, or a run of entries of one length, a step
    bool refused; // a setup header was, and nothing from its page on is handed over
    bool ended;   // refused, or out of memory: no more bytes are
};

static int ilog(long v)
{
    int bits = 0;
    while (v > 0) {
        bits++;
        v >>= 1;
    }
    return bits;
}

// The greatest value whose dim-th power is at most entries, as libvorbis finds it.
static long maptype1_quantvals(long entries, long dim)
{
    if (entries < 1) {
        return 0;
    }
    long vals = (long)std::floor(std::pow((float)entries, 1.f / (float)dim));
    if (vals < 1) {
        vals = 1;
    }
    for (;;) {
        long acc = 1, acc1 = 1;
        long i;
        for (i = 0; i < dim; i++) {
            if (entries / vals < acc) {
                break;
            }
            acc *= vals;
            acc1 = LONG_MAX / (vals + 1) < acc1 ? LONG_MAX : acc1 * (vals + 1);
        }
        if (i >= dim && acc <= entries && acc1 > entries) {
            return vals;
        }
        vals += i < dim || acc > entries ? -1 : 1;
    }
}

// False when the setup header has a codebook of more than VORBIS_MAX_BOOK_ENTRIES or takes
// *units past VORBIS_MAX_FILE_UNITS; true when it stays within them, adding its own to *units, or
// is one libvorbis refuses before the codebook past them (it reads what it unpacks in the same
// order and with the same reader, so it has built no more than was counted here). Counts the
// steps of its walk into *steps.
static bool setup_within_bound(ogg_packet *packet, long *units, long *steps)
{
    oggpack_buffer b;
    oggpack_readinit(&b, packet->packet, packet->bytes);
    static const char VORBIS[] = "vorbis";
    if (oggpack_read(&b, 8) != 5) {
        return true;
    }
    for (int i = 0; i < 6; i++) {
        if (oggpack_read(&b, 8) != VORBIS[i]) {
            return true;
        }
    }
    const long books = oggpack_read(&b, 8) + 1;
    for (long book = 0; book < books; book++) {
        if (oggpack_read(&b, 24) != VORBIS_BOOK_SYNC) {
            return true;
        }
        long dim = oggpack_read(&b, 16), entries = oggpack_read(&b, 24);
        if (entries == -1 || ilog(dim) + ilog(entries) > 24) {
            return true;
        }
        *units += entries;
        if (entries > VORBIS_MAX_BOOK_ENTRIES || *units > VORBIS_MAX_FILE_UNITS) {
            return false;
        }
        long ordered = oggpack_read(&b, 1);
        if (ordered == 0) {
            long unused = oggpack_read(&b, 1);
            if ((entries * (unused ? 1 : 5) + 7) >> 3 > b.storage - oggpack_bytes(&b)) {
                return true;
            }
            *steps += entries;
            for (long e = 0; e < entries; e++) {
                if ((unused ? oggpack_read(&b, 1) : 1) && oggpack_read(&b, 5) == -1) {
                    return true;
                }
            }
        } else if (ordered == 1) {
            long length = oggpack_read(&b, 5) + 1;
            if (length == 0) {
                return true;
            }
            for (long e = 0; e < entries; ++*steps) {
                long num = oggpack_read(&b, ilog(entries - e));
                if (num == -1 || length > 32 || num > entries - e || (num > 0 && (num - 1) >> (length - 1) > 1)) {
                    return true;
                }
                e += num;
                length++;
            }
        } else {
            return true;
        }
        long maptype = oggpack_read(&b, 4);
        if (maptype == 1 || maptype == 2) {
            oggpack_read(&b, 32);
            oggpack_read(&b, 32);
            long quant = oggpack_read(&b, 4) + 1;
            if (oggpack_read(&b, 1) == -1) {
                return true;
            }
            long quantvals = maptype == 1 ? (dim == 0 ? 0 : maptype1_quantvals(entries, dim)) : entries * dim;
            if ((quantvals * quant + 7) >> 3 > b.storage - oggpack_bytes(&b)) {
                return true;
            }
            oggpack_adv(&b, quantvals * quant);
            *units += entries * dim; // the values its entries are given
            if (*units > VORBIS_MAX_FILE_UNITS) {
                return false;
            }
        } else if (maptype != 0) {
            return true;
        }
    }
    return true;
}

// The followed stream's packets as far as they came; false once its setup header is refused.
static bool take_packets(AudioVorbisWatch *w)
{
    ogg_packet packet;
    int got;
    while (w->packets < VORBIS_HEADER_PACKETS && (got = ogg_stream_packetout(&w->stream, &packet)) != 0) {
        if (got < 0) {
            w->packets = VORBIS_HEADER_PACKETS; // a lost page: the decoder gives up on the link
            break;
        }
        const long passed = w->units;
        if (++w->packets == VORBIS_HEADER_PACKETS && !setup_within_bound(&packet, &w->units, &w->steps)) {
            w->refused = true;
            w->units = passed; // the decoder never has it
        }
    }
    if (w->packets == VORBIS_HEADER_PACKETS) {
        ogg_stream_clear(&w->stream);
    }
    return !w->refused;
}

// As the decoder takes pages: in a link's beginning pages, the first whose packet is a Vorbis
// identification header names the stream it follows; then every page of that stream, a beginning
// page too, until the three headers are in; once they are, a beginning page of another stream
// starts the next link of a chain.
static bool take_page(AudioVorbisWatch *w, ogg_page *page)
{
    const int serial = ogg_page_serialno(page);
    if (w->following && w->packets == VORBIS_HEADER_PACKETS && ogg_page_bos(page) && serial != w->serial) {
        w->following = false;
    }
    if (!w->following) {
        if (!ogg_page_bos(page)) {
            return true;
        }
        ogg_stream_init(&w->stream, serial);
        ogg_stream_pagein(&w->stream, page);
        ogg_packet packet;
        if (ogg_stream_packetout(&w->stream, &packet) == 1 && packet.bytes >= 7 &&
            SDL_memcmp(packet.packet, "\x01vorbis", 7) == 0) {
            w->following = true;
            w->serial = serial;
            w->packets = 1;
            return take_packets(w);
        }
        ogg_stream_clear(&w->stream);
        return true;
    }
    if (w->packets < VORBIS_HEADER_PACKETS && serial == w->serial) {
        ogg_stream_pagein(&w->stream, page);
        return take_packets(w);
    }
    return true;
}

AudioVorbisWatch *audio_vorbis_watch_create(void)
{
    AudioVorbisWatch *w = (AudioVorbisWatch *)SDL_calloc(1, sizeof *w);
    if (!w) {
        SDL_OutOfMemory();
        return nullptr;
    }
    ogg_sync_init(&w->sync);
    return w;
}

void audio_vorbis_watch_destroy(AudioVorbisWatch *w)
{
    if (!w) {
        return;
    }
    if (w->following && w->packets < VORBIS_HEADER_PACKETS) {
        ogg_stream_clear(&w->stream);
    }
    ogg_sync_clear(&w->sync);
    SDL_free(w);
}

bool audio_vorbis_watch_refused(const AudioVorbisWatch *w)
{
    return w->refused;
}

long audio_vorbis_watch_units(const AudioVorbisWatch *w)
{
    return w->units;
}

long audio_vorbis_watch_steps(const AudioVorbisWatch *w)
{
    return w->steps;
}

size_t audio_vorbis_watch_bytes(AudioVorbisWatch *w, const void *bytes, size_t n)
{
    if (w->ended) {
        return 0;
    }
    const uint64_t fed_before = w->fed;
    char *to = ogg_sync_buffer(&w->sync, (long)n);
    if (!to) {
        w->ended = true; // out of memory: the decoder could not go on either
        return 0;
    }
    SDL_memcpy(to, bytes, n);
    ogg_sync_wrote(&w->sync, (long)n);
    w->fed += n;
    ogg_page page;
    long got;
    while ((got = ogg_sync_pageseek(&w->sync, &page)) != 0) {
        const uint64_t page_at = w->taken;
        w->taken += (uint64_t)(got < 0 ? -got : got);
        if (got > 0 && !take_page(w, &page)) {
            w->ended = true;
            // The decoder has what came before the page, from a link it may still decode.
            return page_at > fed_before ? (size_t)(page_at - fed_before) : 0;
        }
    }
    return n;
}
