// audio_fuzz - libFuzzer target for sound files, built as wav_fuzz, ogg_fuzz and mp3_fuzz with
// a seed corpus of that format each: the audio layer's decode entry picks the decoder by
// content, so each corpus steers the fuzzer into one decoder, which reads the file through the
// gate. Whatever decodes must be whole sample frames of a channel count and rate the sound path
// accepts. No device is opened: the float formats a device with float support names are set by
// hand, or the MP3 decoder (and float WAV files) would never be reached.
#include <AL/alext.h>
#include <cstdlib>

#include "audio/audio_internal.h"
#include "fuzz_vfs.h"

// Decoded as the tick decodes a sound whose cost fits its budget: the file's setup headers and
// pages are walked before the decoder has it.
static bool take_all(int64_t)
{
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    audio_state.float_support = true;
    audio_state.mono_float = AL_FORMAT_MONO_FLOAT32;
    audio_state.stereo_float = AL_FORMAT_STEREO_FLOAT32;
    const char *path = fuzz_vfs_put(data, size);
    AudioDecoded decoded{};
    AudioDecodeNotes notes;
    const AudioDecodeLimits limits = { AUDIO_MAX_SOUND_BYTES, SIZE_MAX, INT64_MAX, nullptr, take_all, nullptr };
    if (audio_decode_file(path, &limits, &decoded, &notes) != 0) {
        return 0;
    }
    {
        if (decoded.channels < 1 || decoded.channels > 2 || decoded.rate == 0)
            abort();
        uint32_t frame = decoded.channels * decoded.bits / 8;
        if (frame == 0 || decoded.size_bytes % frame != 0)
            abort();
        if (decoded.size_bytes) {
            volatile uint8_t last = ((uint8_t *)decoded.samples)[decoded.size_bytes - 1];
            (void)last;
        }
    }
    audio_decoded_free(&decoded);
    return 0;
}
