// audio_fixture.h - a headless audio layer (OpenAL loopback, no SDL device) over a temporary
// game directory: tests write sound files, start sources and mix exact amounts of output.
#pragma once

#include <AL/al.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "vfs_fixture.h"

constexpr int TEST_MIX_RATE = 44100;

// A WAV file's bytes: PCM (8-bit unsigned, 16-bit signed) or 32-bit float (format 3).
// sample(frame, channel) gives a value in [-1, 1].
inline std::string make_wav(int rate, int channels, int bits, int frames,
                            const std::function<double(int, int)> &sample)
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
    u16(bits == 32 ? 3 : 1);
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

    static int source_count()
    {
        int n = 0;
        for (AudioSource *s = audio_source_list(); s; s = s->prev) {
            n++;
        }
        return n;
    }
};
