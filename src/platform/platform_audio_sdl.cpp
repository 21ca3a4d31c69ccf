// platform_audio_sdl.cpp - OpenAL through SDL: an SDL audio device whose callback renders
// stereo float frames from an openal-soft loopback device.
#include "platform/platform_audio.h"

#include <AL/alext.h>
#include <SDL.h>

constexpr int AUDIO_WANT_FREQUENCY = 48000;
// About 5 ms per callback at 48 kHz. Closing the device waits for two of them to play out,
// and the quit waits for the closing.
constexpr Uint16 AUDIO_WANT_FRAMES = 256;
constexpr int AUDIO_CHANNELS = 2;

struct PlatformAudio
{
    ALCdevice *loopback;
    SDL_AudioDeviceID device_id; // 0 for a headless output
    SDL_mutex *headless_lock;    // a headless output's stand-in for the device lock
    bool audio_subsystem;        // we hold a reference to SDL's audio subsystem
    bool named_driver;           // we started SDL's audio driver by name (SDL_AudioInit)
    int frequency;
    LPALCRENDERSAMPLESSOFT render_samples;
};

static PlatformAudio output;

// libasound, which SDL's ALSA driver loads, prints each failure of its own to stderr: on a
// machine with no sound card that is a page of "cannot find card '0'" before the engine can
// say in one line that the game runs silent. The library's error handler is the one way it
// offers to keep them off the terminal; SDL_GetError() still tells why a device would not open.
// Loaded here only to install the handler (and never unloaded, so SDL's later load of it is
// the same library); without libasound there is no such noise either.
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int err, const char *format, ...);

static void ignore_alsa_error(const char *, int, const char *, int, const char *, ...)
{}

static void quiet_alsa()
{
    static bool quieted = false;
    if (quieted) {
        return;
    }
    quieted = true;
    void *alsa = SDL_LoadObject("libasound.so.2");
    auto set_handler = alsa ? (int (*)(AlsaErrorHandler))SDL_LoadFunction(alsa, "snd_lib_error_set_handler") : nullptr;
    if (set_handler) {
        set_handler(ignore_alsa_error);
    }
    SDL_ClearError();
}

static void SDLCALL mix_callback(void *, Uint8 *stream, int len)
{
    // SDL holds the device lock while this runs, so no OpenAL call of the engine overlaps it.
    output.render_samples(output.loopback, stream, len / (int)(AUDIO_CHANNELS * sizeof(float)));
}

static ALCdevice *open_loopback(int frequency)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        SDL_SetError("OpenAL has no loopback device (ALC_SOFT_loopback)");
        return nullptr;
    }
    auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto supported = (LPALCISRENDERFORMATSUPPORTEDSOFT)alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT");
    output.render_samples = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!open || !supported || !output.render_samples) {
        SDL_SetError("OpenAL's loopback functions are missing");
        return nullptr;
    }
    ALCdevice *device = open(nullptr);
    if (!device) {
        SDL_SetError("can't open an OpenAL loopback device");
        return nullptr;
    }
    if (!supported(device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        SDL_SetError("OpenAL can't render stereo float at %d Hz", frequency);
        return nullptr;
    }
    output.loopback = device;
    output.frequency = frequency;
    return device;
}

// Starts SDL's audio: the driver the environment names, or the one given.
static int start_driver(const char *driver)
{
    if (!driver) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            return -1;
        }
        output.audio_subsystem = true;
        return 0;
    }
    if (SDL_AudioInit(driver) < 0) {
        return -1;
    }
    output.named_driver = true;
    return 0;
}

static void stop_driver()
{
    if (output.audio_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (output.named_driver) {
        SDL_AudioQuit();
    }
    output.audio_subsystem = false;
    output.named_driver = false;
}

ALCdevice *platform_audio_open_device(const char *driver)
{
    if (output.loopback) {
        SDL_SetError("the audio output is already open");
        return nullptr;
    }
    quiet_alsa();
    if (start_driver(driver) < 0) {
        return nullptr;
    }
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = AUDIO_WANT_FREQUENCY;
    want.format = AUDIO_F32SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_WANT_FRAMES;
    want.callback = mix_callback;
    // The loopback device is opened below, once SDL has told us the rate; the callback only
    // starts when the context exists (platform_audio_create_context unpauses the device).
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        stop_driver();
        return nullptr;
    }
    ALCdevice *device = open_loopback(have.freq);
    if (!device) {
        char reason[256];
        SDL_strlcpy(reason, SDL_GetError(), sizeof reason);
        SDL_CloseAudioDevice(id);
        stop_driver();
        SDL_SetError("%s", reason);
        return nullptr;
    }
    output.device_id = id;
    return device;
}

ALCdevice *platform_audio_open_headless(int frequency)
{
    if (output.loopback) {
        SDL_SetError("the audio output is already open");
        return nullptr;
    }
    // The engine makes OpenAL calls from more than one thread (the decoder thread uploads what
    // it decodes), and a render must not overlap them, as the device's callback does not.
    output.headless_lock = SDL_CreateMutex();
    ALCdevice *device = output.headless_lock ? open_loopback(frequency) : nullptr;
    if (!device && output.headless_lock) {
        SDL_DestroyMutex(output.headless_lock);
        output.headless_lock = nullptr;
    }
    return device;
}

ALCcontext *platform_audio_create_context(ALCdevice *device)
{
    if (!device || device != output.loopback) {
        SDL_SetError("not the audio output's device");
        return nullptr;
    }
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT,
        ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT,
        ALC_FLOAT_SOFT,
        ALC_FREQUENCY,
        output.frequency,
        0,
    };
    platform_audio_lock();
    ALCcontext *context = alcCreateContext(device, attributes);
    platform_audio_unlock();
    if (!context) {
        SDL_SetError("can't create an OpenAL context (error 0x%x)", (unsigned)alcGetError(device));
        return nullptr;
    }
    if (output.device_id) {
        SDL_PauseAudioDevice(output.device_id, 0);
    }
    return context;
}

void platform_audio_close_device(ALCdevice *device)
{
    if (!device) {
        return;
    }
    if (output.device_id) {
        SDL_CloseAudioDevice(output.device_id); // waits for a running callback to end
    }
    stop_driver();
    alcCloseDevice(device);
    if (device == output.loopback) {
        if (output.headless_lock) {
            SDL_DestroyMutex(output.headless_lock);
        }
        output = PlatformAudio{};
    }
}

void platform_audio_lock(void)
{
    if (output.device_id) {
        SDL_LockAudioDevice(output.device_id);
    } else if (output.headless_lock) {
        SDL_LockMutex(output.headless_lock);
    }
}

void platform_audio_unlock(void)
{
    if (output.device_id) {
        SDL_UnlockAudioDevice(output.device_id);
    } else if (output.headless_lock) {
        SDL_UnlockMutex(output.headless_lock);
    }
}

int platform_audio_render(float *out, int frames)
{
    if (!output.loopback || output.device_id) {
        return SDL_SetError("no headless audio output is open");
    }
    platform_audio_lock();
    output.render_samples(output.loopback, out, frames);
    platform_audio_unlock();
    return 0;
}
