// platform_audio.h - the OpenAL output device. openal-soft cannot mix through SDL by itself,
// so the engine's output is an openal-soft loopback device (ALC_SOFT_loopback) that an SDL
// audio device renders from in its callback: SDL picks the driver (SDL_AUDIODRIVER may name
// dummy, disk, pulseaudio, alsa...), and the mixer runs only inside that callback. OpenAL calls
// made between platform_audio_lock and platform_audio_unlock never overlap a mix.
// A headless variant has no SDL device at all: the caller renders exact amounts of output.
// One output at a time, opened and closed by the thread that owns the audio layer.
#pragma once

#include <AL/alc.h>

// Opens SDL's audio subsystem and device (paused) and a loopback device in its output format.
// driver NULL: the driver SDL picks (SDL_AUDIODRIVER may name it); otherwise that driver,
// whatever the environment says. NULL with the reason in SDL_GetError() when SDL's driver or
// device or the loopback device can't be had; then nothing stays open.
ALCdevice *platform_audio_open_device(const char *driver);
// A loopback device rendering stereo 32-bit float at frequency Hz, with no SDL device: output
// advances only through platform_audio_render. NULL with SDL_GetError() on failure.
ALCdevice *platform_audio_open_headless(int frequency);
// Creates the context in the output format and starts the SDL device's callback. NULL with
// SDL_GetError() on failure.
ALCcontext *platform_audio_create_context(ALCdevice *device);
// Stops and closes the SDL device (so no callback runs any more), then the loopback device.
// The caller has destroyed the device's contexts. NULL is ignored.
void platform_audio_close_device(ALCdevice *device);

// Any thread: excludes the mixing callback, and for a headless output the renders and the
// other threads' OpenAL calls. Not recursive.
void platform_audio_lock(void);
void platform_audio_unlock(void);

// Headless only: mixes frames stereo float frames (2 x frames floats) into out, under the lock.
// -1 with SDL_GetError() when the output is not headless.
int platform_audio_render(float *out, int frames);
