// sound_cost_bench - what decoding a sound costs, by what the cost of a sound counts
// (load_cost_sound): the codebooks a Vorbis setup header has libvorbis build, against the samples
// a decoder makes. Each file is decoded whole by the audio layer's decode entry from a temporary
// game directory: the Ogg files of one and of sixteen codebooks of 65,536 entries (0.29 s of
// silence after them), the 0.5 s Ogg and MP3 tones, and a 16-bit WAV file of 4 s. The counters
// give the time per codebook entry and per decoded byte, to set the weights against the in-line
// budget's 24 MiB units of about 30 ms. Run by hand: build/bench/sound_cost_bench.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "audio/audio_internal.h"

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
        state.counters["ns_per_entry"] =
            benchmark::Counter(units * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
