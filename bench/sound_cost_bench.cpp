// sound_cost_bench - what decoding a sound costs, by what the cost of a sound counts
// (load_cost_sound): the codebooks a Vorbis setup header has libvorbis build, against the samples
// a decoder makes. Each file is decoded whole by the audio layer's decode entry from a temporary
// game directory: the Ogg files of one and of sixteen codebooks of 65,536 entries (0.29 s of
// silence after them), the 0.5 s Ogg and MP3 tones, and a 16-bit WAV file of 4 s. The counters
// give the time per codebook entry and per decoded byte, to set the weights against the in-line
// budget's 24 MiB units of about 30 ms. Then the walks over headers that the tick makes before it
// knows what a decode costs, and counts whatever comes of it: a setup header of sixteen codebooks
// of 65,536 unused entries listed a bit each (walked an entry at a time), and 256 KB of MP3 frame
// headers that chain nine frames from every fourth byte; the counters give the time per step of
// each walk. Run by hand: build/bench/sound_cost_bench.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "audio/audio_internal.h"
#include "base/load_cost.h"

// Bits in the order Vorbis packs them, the lowest first.
static void put_bits(std::string &bytes, size_t &at, uint32_t v, int n)
{
    for (int i = 0; i < n; i++, at++) {
        if (at % 8 == 0) {
            bytes.push_back('\0');
        }
        bytes.back() = (char)(bytes.back() | ((v >> i) & 1) << (at % 8));
    }
}

// An Ogg page of stream 1, sequence `sequence`, continuing a packet when `continued`.
static std::string ogg_page(uint32_t sequence, uint8_t flags, const std::string &lacing, const std::string &data)
{
    std::string page = std::string("OggS\0", 5) + (char)flags + std::string(8, '\0');
    for (uint32_t v : { 1u, sequence, 0u }) {
        page += std::string((const char *)&v, 4);
    }
    page += (char)lacing.size() + lacing + data;
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= (uint32_t)byte << 24;
        for (int k = 0; k < 8; k++) {
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    std::memcpy(&page[22], &crc, 4);
    return page;
}

// Identification, comment and a setup header of sixteen sparse codebooks of 65,536 unused entries
// (a bit each), then zeros the decoder refuses.
static std::string walked_codebooks_ogg()
{
    std::string setup;
    size_t at = 0;
    for (char c : std::string("\x05vorbis")) {
        put_bits(setup, at, (uint8_t)c, 8);
    }
    put_bits(setup, at, 15, 8);
    for (int book = 0; book < 16; book++) {
        put_bits(setup, at, 0x564342, 24);
        put_bits(setup, at, 1, 16);
        put_bits(setup, at, 65536, 24);
        put_bits(setup, at, 2, 2); // not ordered, sparse
        for (int e = 0; e < 65536; e++) {
            put_bits(setup, at, 0, 1);
        }
        put_bits(setup, at, 0, 4);
    }
    setup += std::string(16, '\0');
    std::string ident = std::string("\x01vorbis", 7) + std::string(4, '\0') + '\x01';
    const uint32_t rate = 44100;
    ident += std::string((const char *)&rate, 4) + std::string(12, '\0') + "\xB8\x01";
    std::string out = ogg_page(0, 0x02, std::string(1, (char)ident.size()), ident);
    std::string packets = std::string("\x03vorbis", 7) + std::string(8, '\0') + '\x01' + setup, lacing(1, 16);
    for (size_t n = setup.size(); n >= 255; n -= 255) {
        lacing += '\xFF';
    }
    lacing += (char)(setup.size() % 255);
    for (uint32_t sequence = 1, from = 0; from < lacing.size(); sequence++, from += 255) {
        std::string part = lacing.substr(from, 255);
        size_t bytes = 0, before = 0;
        for (unsigned char l : part) {
            bytes += l;
        }
        for (size_t i = 0; i < from; i++) {
            before += (unsigned char)lacing[i];
        }
        out += ogg_page(sequence, from ? 0x01 : 0, part, packets.substr(before, bytes));
    }
    return out;
}

struct BenchSounds
{
    std::string dir;

    BenchSounds()
    {
        char pattern[] = "/tmp/tessaroven-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            return;
        }
        dir = pattern;
        for (const char *name : { "codebooks_1.ogg", "codebooks_16.ogg", "tone.ogg", "mp3_named.wav" }) {
            std::filesystem::copy_file(std::string(TESSAROVEN_TEST_DATA) + "/audio/" + name, dir + "/" + name);
        }
        const int rate = 44100, frames = 4 * rate;
        auto u32 = [](uint32_t v) { return std::string((const char *)&v, 4); };
        auto u16 = [](uint16_t v) { return std::string((const char *)&v, 2); };
        std::string pcm;
        for (int i = 0; i < frames; i++) {
            int16_t v = (int16_t)(16000 * std::sin(2 * M_PI * 440.0 * i / rate));
            pcm.append((const char *)&v, 2);
        }
        std::ofstream(dir + "/tone.wav", std::ios::binary)
            << "RIFF" + u32(36 + (uint32_t)pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                   u32(rate * 2) + u16(2) + u16(16) + "data" + u32((uint32_t)pcm.size()) + pcm;
        std::ofstream(dir + "/walked.ogg", std::ios::binary) << walked_codebooks_ogg();
        std::string near_chains;
        while (near_chains.size() < 256 * 1024 - 240) {
            for (int i = 0; i < 60; i++) {
                near_chains += std::string(i < 54 ? "\xFF\xF3\x14\x00" : "\xFF\xF3\xF4\x00", 4);
            }
        }
        std::ofstream(dir + "/near_chains.mp3", std::ios::binary) << near_chains;
        PHYSFS_init(nullptr);
        PHYSFS_mount(dir.c_str(), nullptr, 1);
        audio_state.float_support = true; // the MP3 decoder makes floats
        audio_state.mono_float = 0x10010;
        audio_state.stereo_float = 0x10011;
    }
    ~BenchSounds()
    {
        PHYSFS_deinit();
        std::error_code err;
        std::filesystem::remove_all(dir, err);
    }
};

// Decodes the file again and again; counts its decoded bytes and `units` codebook entries a decode.
static void decode(benchmark::State &state, const char *path, double units)
{
    static BenchSounds sounds;
    const AudioDecodeLimits limits = { AUDIO_MAX_SOUND_BYTES, SIZE_MAX, INT64_MAX, nullptr, nullptr, nullptr };
    int64_t decoded = 0;
    for (auto _ : state) {
        AudioDecoded out;
        AudioDecodeNotes notes;
        if (audio_decode_file(path, &limits, &out, &notes) != 0) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        decoded += out.size_bytes;
        audio_decoded_free(&out);
    }
    state.SetBytesProcessed(decoded);
    if (units > 0) {
        state.counters["ns_per_entry"] = benchmark::Counter(units * (double)state.iterations(),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    state.counters["ns_per_byte"] =
        benchmark::Counter((double)decoded, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void BM_OneCodebook(benchmark::State &state)
{
    decode(state, "codebooks_1.ogg", 65536);
}
BENCHMARK(BM_OneCodebook)->Unit(benchmark::kMillisecond);

static void BM_SixteenCodebooks(benchmark::State &state)
{
    decode(state, "codebooks_16.ogg", 16 * 65536);
}
BENCHMARK(BM_SixteenCodebooks)->Unit(benchmark::kMillisecond);

static void BM_OggTone(benchmark::State &state)
{
    decode(state, "tone.ogg", 0);
}
BENCHMARK(BM_OggTone)->Unit(benchmark::kMillisecond);

static void BM_Mp3Tone(benchmark::State &state)
{
    decode(state, "mp3_named.wav", 0);
}
BENCHMARK(BM_Mp3Tone)->Unit(benchmark::kMillisecond);

static void BM_WavTone(benchmark::State &state)
{
    decode(state, "tone.wav", 0);
}
BENCHMARK(BM_WavTone)->Unit(benchmark::kMillisecond);

static bool take_none(int64_t)
{
    return false;
}

// Reckons the file as the tick does, no decode fitting its budget; counts the steps it walked.
static void walk(benchmark::State &state, const char *path, int64_t per_step)
{
    static BenchSounds sounds;
    const AudioDecodeLimits limits = {
        AUDIO_MAX_SOUND_BYTES, AUDIO_TICK_DECODE_BYTES, AUDIO_TICK_FILE_BYTES, nullptr, take_none, nullptr
    };
    double steps = 0;
    for (auto _ : state) {
        AudioDecoded out;
        AudioDecodeNotes notes;
        if (audio_decode_file(path, &limits, &out, &notes) == 0) {
            audio_decoded_free(&out);
        }
        steps += (double)notes.reckon_cost / (double)per_step;
    }
    state.counters["steps"] = steps / (double)state.iterations();
    state.counters["ns_per_step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void BM_WalkSparseCodebooks(benchmark::State &state)
{
    walk(state, "walked.ogg", LOAD_COST_CODEBOOK_STEP);
}
BENCHMARK(BM_WalkSparseCodebooks)->Unit(benchmark::kMillisecond);

static void BM_WalkMp3NearChains(benchmark::State &state)
{
    walk(state, "near_chains.mp3", LOAD_COST_MP3_CHAIN_STEP);
}
BENCHMARK(BM_WalkMp3NearChains)->Unit(benchmark::kMillisecond);
