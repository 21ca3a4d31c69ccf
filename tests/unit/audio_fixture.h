// audio_fixture.h - a headless audio layer (OpenAL loopback, no SDL device) over a temporary
// game directory: tests write sound files, start sources and mix exact amounts of output.
#pragma once

#include <AL/al.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "vfs_fixture.h"

#ifndef TESSAROVEN_TEST_DATA
#error "TESSAROVEN_TEST_DATA must name the unit tests' data directory"
#endif

constexpr int TEST_MIX_RATE = 44100;

// A file of tests/data/audio/ (made by tools/make_audio_fixtures.sh).
inline std::string fixture(const char *name)
{
    std::ifstream in(std::string(TESSAROVEN_TEST_DATA) + "/audio/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A WAV file's bytes: PCM (8-bit unsigned, 16-bit, 24-bit or, with whole_32, 32-bit signed) or
// 32-bit float (format 3). sample(frame, channel) gives a value in [-1, 1].
inline std::string make_wav(int rate, int channels, int bits, int frames,
                            const std::function<double(int, int)> &sample, bool whole_32 = false)
{
    int bytes_per_sample = bits / 8;
    uint32_t data_size = (uint32_t)(frames * channels * bytes_per_sample);
    std::string w;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) w.push_back((char)((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint16_t v) { w.push_back((char)(v & 0xFF)); w.push_back((char)(v >> 8)); };
    w += "RIFF";
    u32(36 + data_size);
    w += "WAVEfmt ";
    u32(16);
    u16(bits == 32 && !whole_32 ? 3 : 1);
    u16((uint16_t)channels);
    u32((uint32_t)rate);
    u32((uint32_t)(rate * channels * bytes_per_sample));
    u16((uint16_t)(channels * bytes_per_sample));
    u16((uint16_t)bits);
    w += "data";
    u32(data_size);
    for (int f = 0; f < frames; f++) {
        for (int c = 0; c < channels; c++) {
            double v = sample(f, c);
            if (bits == 8) {
                w.push_back((char)(uint8_t)std::lround(128 + v * 127));
            } else if (bits == 16) {
                u16((uint16_t)(int16_t)std::lround(v * 32767));
            } else if (bits == 24) {
                uint32_t raw = (uint32_t)std::lround(v * 8388607);
                w.append({ (char)raw, (char)(raw >> 8), (char)(raw >> 16) });
            } else if (whole_32) {
                u32((uint32_t)std::lround(v * 2147483647.0));
            } else {
                float fv = (float)v;
                uint32_t raw;
                std::memcpy(&raw, &fv, 4);
                u32(raw);
            }
        }
    }
    return w;
}

// A 440 Hz tone at half scale.
inline double test_tone(int frame, int rate)
{
    return 0.5 * std::sin(2.0 * M_PI * 440.0 * frame / rate);
}

class AudioTest : public VfsTest
{
protected:
    std::vector<float> mixed;

    void SetUp() override
    {
        VfsTest::SetUp();
        ASSERT_EQ(audio_init_headless(TEST_MIX_RATE), 1) << SDL_GetError();
    }

    void TearDown() override
    {
        audio_quit();
        VfsTest::TearDown();
    }

    // tone.wav: 0.5 s (22050 frames) of mono 16-bit at 44.1 kHz.
    void put_tone_wav(const std::string &name = "tone.wav", int frames = TEST_MIX_RATE / 2)
    {
        put(name, make_wav(TEST_MIX_RATE, 1, 16, frames, [](int f, int) { return test_tone(f, TEST_MIX_RATE); }));
    }

    // Mixes seconds of output into `mixed` (stereo floats); answers its peak magnitude.
    float render(double seconds)
    {
        int frames = (int)std::lround(seconds * TEST_MIX_RATE);
        mixed.assign((size_t)frames * 2, 0.0f);
        EXPECT_EQ(audio_render(mixed.data(), frames), 0);
        float peak = 0.0f;
        for (float v : mixed) {
            peak = std::max(peak, std::fabs(v));
        }
        return peak;
    }

    static ALint source_state(const AudioSource *s)
    {
        ALint state = 0;
        alGetSourcei(s->al_source, AL_SOURCE_STATE, &state);
        return state;
    }

    // Takes in what the decoder thread finishes until path's sound is no longer loading (it
    // was decoded, or refused and dropped); false when that doesn't happen within a minute, so a
    // stuck decoder fails the test instead of hanging it.
    static bool finish_loading(const char *path)
    {
        for (int waited_ms = 0; waited_ms < 60000; waited_ms++) {
            audio_finish_loads();
            const AudioCachedBuffer *e = audio_cache_find(path);
            if (!e || !e->loading) {
                return true;
            }
            SDL_Delay(1);
        }
        return false;
    }

    static int source_count()
    {
        int n = 0;
        for (AudioSource *s = audio_source_list(); s; s = s->prev) {
            n++;
        }
        return n;
    }
};

// The Ogg pages of a stream, each whole (header, lacing and data), in order.
inline std::vector<std::string> ogg_pages(const std::string &ogg)
{
    std::vector<std::string> pages;
    for (size_t at = 0; at + 27 <= ogg.size();) {
        size_t segments = (uint8_t)ogg[at + 26], size = 27 + segments;
        for (size_t i = 0; i < segments; i++) {
            size += (uint8_t)ogg[at + 27 + i];
        }
        pages.push_back(ogg.substr(at, size));
        at += size;
    }
    return pages;
}

// An Ogg page's checksum, with its own checksum field zeroed.
inline uint32_t ogg_crc(const std::string &page)
{
    uint32_t c = 0;
    for (unsigned char byte : page) {
        c ^= (uint32_t)byte << 24;
        for (int k = 0; k < 8; k++) {
            c = c & 0x80000000u ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
    }
    return c;
}

// One Ogg page of logical stream `serial` holding whole packets.
inline std::string ogg_page_of(uint32_t serial, uint32_t sequence, uint8_t flags, uint64_t granule,
                               const std::vector<std::string> &packets)
{
    std::string lacing, data;
    for (const std::string &p : packets) {
        size_t n = p.size();
        for (; n >= 255; n -= 255) {
            lacing += (char)255;
        }
        lacing += (char)n;
        data += p;
    }
    std::string h = "OggS";
    h += '\0';
    h += (char)flags;
    for (int i = 0; i < 8; i++) {
        h += (char)(granule >> (8 * i));
    }
    for (uint32_t v : { serial, sequence, 0u }) {
        for (int i = 0; i < 4; i++) {
            h += (char)(v >> (8 * i));
        }
    }
    h += (char)lacing.size();
    std::string whole = h + lacing + data;
    uint32_t c = ogg_crc(whole);
    for (int i = 0; i < 4; i++) {
        whole[22 + i] = (char)(c >> (8 * i));
    }
    return whole;
}

// The stream with every page moved to logical stream `serial`, so that it can follow another
// stream of the same serial as the next link of a chain.
inline std::string ogg_with_serial(const std::string &ogg, uint32_t serial)
{
    std::string out;
    for (std::string page : ogg_pages(ogg)) {
        for (int i = 0; i < 4; i++) {
            page[14 + i] = (char)(serial >> (8 * i));
            page[22 + i] = 0;
        }
        uint32_t c = ogg_crc(page);
        for (int i = 0; i < 4; i++) {
            page[22 + i] = (char)(c >> (8 * i));
        }
        out += page;
    }
    return out;
}

// The Ogg bomb: the three header packets of a real Ogg Vorbis file (ogg), then `packets` audio
// packets of one byte each. Each is a long block whose floor data ends at once, which a
// decoder takes for silence: about half a long block of samples per byte of packet. 568 KB of
// them decoded to 2 GB. Each page's granule position counts granule_per_packet samples a
// packet, about four times what they hold; a small number makes a stream that understates
// its length.
inline std::string make_ogg_bomb(const std::string &ogg, int packets, uint64_t granule_per_packet = 4096)
{
    // The packets of the first logical stream, in order.
    std::vector<std::string> found;
    std::string packet;
    uint32_t serial = 0;
    for (size_t at = 0; at + 27 <= ogg.size() && found.size() < 3;) {
        uint8_t segments = (uint8_t)ogg[at + 26];
        serial = (uint8_t)ogg[at + 14] | (uint8_t)ogg[at + 15] << 8 | (uint8_t)ogg[at + 16] << 16 |
                 (uint32_t)(uint8_t)ogg[at + 17] << 24;
        size_t data = at + 27 + segments;
        for (int i = 0; i < segments && found.size() < 3; i++) {
            uint8_t lace = (uint8_t)ogg[at + 27 + i];
            packet += ogg.substr(data, lace);
            data += lace;
            if (lace < 255) {
                found.push_back(packet);
                packet.clear();
            }
        }
        for (int i = 0; i < segments; i++) {
            at += (uint8_t)ogg[at + 27 + i];
        }
        at += 27 + segments;
    }
    std::string out;
    uint32_t sequence = 0;
    auto page = [&](const std::vector<std::string> &body, uint8_t flags, uint64_t granule) {
        out += ogg_page_of(serial, sequence++, flags, granule, body);
    };
    if (found.size() < 3) {
        return "";
    }
    page({ found[0] }, 0x02, 0);
    page({ found[1], found[2] }, 0, 0);
    // Audio packet, mode 1 (the long block), previous and next windows long: 0b1110.
    for (int done = 0; done < packets;) {
        int n = std::min(255, packets - done);
        done += n;
        page(std::vector<std::string>((size_t)n, std::string(1, '\x0E')), done == packets ? 0x04 : 0,
             (uint64_t)done * granule_per_packet);
    }
    return out;
}

// The MP3 bomb: `frames` frames of 24 bytes, the smallest there are (MPEG-2 layer III, 8 kbit/s,
// 24 kHz, stereo), with empty side information: each decodes to 576 stereo frames of silence,
// 4,608 bytes of floats from 24 bytes. 2.76 MB of them decoded to 530 MB.
inline std::string make_mp3_bomb(int frames)
{
    std::string frame("\xFF\xF3\x14\x00", 4);
    frame += std::string(20, '\0');
    std::string out;
    for (int i = 0; i < frames; i++) {
        out += frame;
    }
    return out;
}
constexpr size_t MP3_BOMB_FRAME_BYTES = 576 * 2 * sizeof(float);

// MP3 frames whose layer changes: `layer3` MPEG-1 Layer III frames, then `layer2` Layer II
// frames, all 96 bytes (32 kbit/s, 48 kHz, mono) with nothing coded in them: each decodes to
// 1,152 samples of silence, 4,608 bytes of floats, and the decoder takes the change of layer in
// its stride.
inline std::string make_mp3_layer_change(int layer3, int layer2)
{
    std::string out;
    for (int i = 0; i < layer3 + layer2; i++) {
        out += std::string(i < layer3 ? "\xFF\xFB\x14\xC0" : "\xFF\xFD\x14\xC0", 4) + std::string(92, '\0');
    }
    return out;
}
constexpr size_t MP3_LAYER_FRAME_BYTES = 1152 * sizeof(float);

// A mono 22.05 kHz IMA ADPCM WAV file of `blocks` silent 1,024-byte blocks, each decoding to
// 2,041 samples (4,082 bytes: four times the data). extensible: the format tag is
// WAVE_FORMAT_EXTENSIBLE and IMA ADPCM is named by the subformat GUID; pcm_fmt_after: a second
// fmt chunk saying 16-bit PCM follows the first, which is the one the loader reads.
inline std::string make_wav_ima(int blocks, bool extensible, bool pcm_fmt_after = false)
{
    std::string w;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) w.push_back((char)((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint16_t v) { w.push_back((char)(v & 0xFF)); w.push_back((char)(v >> 8)); };
    const uint32_t block = 1024, rate = 22050;
    w += "RIFF";
    u32(0); // the size: filled in below
    w += "WAVEfmt ";
    u32(extensible ? 40 : 20);
    u16(extensible ? 0xFFFE : 0x11);
    u16(1);
    u32(rate);
    u32(rate * block / 2041);
    u16((uint16_t)block);
    u16(4);
    if (extensible) {
        u16(22);
        u16(2041); // read as the samples in a block
        u32(4);    // front centre
        w += std::string("\x11\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    } else {
        u16(2);
        u16(2041);
    }
    if (pcm_fmt_after) {
        w += "fmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
    }
    w += "data";
    u32(block * (uint32_t)blocks);
    w += std::string((size_t)block * blocks, '\0');
    uint32_t riff = (uint32_t)w.size() - 8;
    for (int i = 0; i < 4; i++) {
        w[4 + i] = (char)(riff >> (8 * i));
    }
    return w;
}
constexpr size_t WAV_IMA_BLOCK_BYTES = 2041 * 2;

// Records, while in scope and on any thread (the decoder threads' sample blocks count too), the
// largest block asked of SDL's allocator, and the bytes of every new block of at least at_least
// bytes; a block made larger or smaller by realloc is not counted in those again.
class SdlAllocWatch
{
public:
    explicit SdlAllocWatch(size_t at_least = SIZE_MAX)
    {
        largest = 0;
        large_bytes = 0;
        threshold = at_least;
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        real_malloc = malloc_;
        real_calloc = calloc_;
        real_realloc = realloc_;
        SDL_SetMemoryFunctions(watch_malloc, watch_calloc, watch_realloc, free_);
    }
    ~SdlAllocWatch() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    SdlAllocWatch(const SdlAllocWatch &) = delete;
    SdlAllocWatch &operator=(const SdlAllocWatch &) = delete;
    static inline std::atomic<size_t> largest = 0, large_bytes = 0;

private:
    static inline size_t threshold = SIZE_MAX;
    static inline SDL_malloc_func real_malloc;
    static inline SDL_calloc_func real_calloc;
    static inline SDL_realloc_func real_realloc;
    static void note(size_t n, bool new_block)
    {
        for (size_t seen = largest; n > seen && !largest.compare_exchange_weak(seen, n);) {
        }
        if (new_block && n >= threshold) {
            large_bytes += n;
        }
    }
    static void *watch_malloc(size_t n) { note(n, true); return real_malloc(n); }
    static void *watch_calloc(size_t n, size_t k) { note(n * k, true); return real_calloc(n, k); }
    static void *watch_realloc(void *p, size_t n) { note(n, !p); return real_realloc(p, n); }
    SDL_malloc_func malloc_;
    SDL_calloc_func calloc_;
    SDL_realloc_func realloc_;
    SDL_free_func free_;
};
