// wav_slices_bench - what handing SDL's WAV loader a file a slice at a time costs against one call
// over the whole file: a 32 MB stereo IMA ADPCM file of noise (2,048-byte blocks, 127 MB decoded)
// in a temporary game directory, decoded by SDL_LoadWAV_RW over the file (whole) and by the
// engine's decode (sliced, the header read first and each slice copied out). The rate is of
// decoded bytes. Run by hand: build/bench/wav_slices_bench.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/audio_internal.h"

constexpr uint32_t BENCH_BLOCK = 2048, BENCH_BLOCK_FRAMES = 2041, BENCH_BLOCKS = 16 * 1024;

struct BenchWav
{
    std::string dir, path;

    BenchWav()
    {
        char pattern[] = "/tmp/tessaroven-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            return;
        }
        dir = pattern;
        path = dir + "/adpcm.wav";
        auto u32 = [](uint32_t v) { return std::string((const char *)&v, 4); };
        auto u16 = [](uint16_t v) { return std::string((const char *)&v, 2); };
        const uint32_t data_bytes = BENCH_BLOCK * BENCH_BLOCKS;
        std::string fmt = u16(0x11) + u16(2) + u32(44100) + u32(44100 * BENCH_BLOCK / BENCH_BLOCK_FRAMES) +
                          u16(BENCH_BLOCK) + u16(4) + u16(2) + u16(BENCH_BLOCK_FRAMES);
        std::string wav = "RIFF" + u32((uint32_t)(4 + 8 + fmt.size() + 8 + data_bytes)) + "WAVEfmt " +
                          u32((uint32_t)fmt.size()) + fmt + "data" + u32(data_bytes);
        size_t at = wav.size();
        wav.resize(at + data_bytes);
        for (uint32_t seed = 1; at < wav.size(); at += 4) {
            seed = seed * 1664525u + 1013904223u;
            std::memcpy(&wav[at], &seed, 4);
        }
        std::ofstream(path, std::ios::binary) << wav;
        PHYSFS_init(nullptr);
        PHYSFS_mount(dir.c_str(), nullptr, 1);
    }
    ~BenchWav()
    {
        PHYSFS_deinit();
        std::error_code err;
        std::filesystem::remove_all(dir, err);
    }
};

static BenchWav &wav()
{
    static BenchWav w;
    return w;
}

static void BM_WholeFile(benchmark::State &state)
{
    int64_t decoded = 0;
    for (auto _ : state) {
        SDL_AudioSpec spec;
        Uint8 *samples = nullptr;
        Uint32 size = 0;
        if (!SDL_LoadWAV_RW(SDL_RWFromFile(wav().path.c_str(), "rb"), 1, &spec, &samples, &size)) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        SDL_FreeWAV(samples);
        decoded += size;
    }
    state.SetBytesProcessed(decoded);
}
BENCHMARK(BM_WholeFile)->Unit(benchmark::kMillisecond);

static void BM_Slices(benchmark::State &state)
{
    const AudioDecodeLimits limits = { AUDIO_MAX_SOUND_BYTES, SIZE_MAX, INT64_MAX, nullptr, nullptr, nullptr };
    int64_t decoded = 0;
    for (auto _ : state) {
        AudioDecoded out;
        AudioDecodeNotes notes;
        if (audio_decode_file("adpcm.wav", &limits, &out, &notes) != 0) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        decoded += out.size_bytes;
        audio_decoded_free(&out);
    }
    state.SetBytesProcessed(decoded);
}
BENCHMARK(BM_Slices)->Unit(benchmark::kMillisecond);
