// The audio layer on a headless loopback device: decoders chosen by content, the shared
// buffer cache, static and streamed sources, and the SDL output with its driver fallback.
#include "unit/audio_fixture.h"
#include "unit/log_capture.h"

#include "base/load_cost.h"

#include <SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

static AudioSource file_request(const char *path)
{
    AudioSource r;
    std::memset(&r, 0, sizeof r);
    r.input_kind = AUDIO_INPUT_FILE;
    r.path = path;
    r.gain = 1.0f;
    r.pitch = 1.0f;
    return r;
}

// Plays each path, the caller having set the cap to 1 MB (audio_set_limits): each is refused
// before any room is made for its samples, and named once, in turn, as decoding past the cap.
static void expect_refused_past_a_1mb_cap(std::initializer_list<const char *> paths)
{
    const size_t cap = 1024 * 1024;
    std::vector<std::string> named;
    for (const char *path : paths) {
        AudioSource r = file_request(path);
        SdlAllocWatch watch;
        EXPECT_EQ(audio_play_source(&r), nullptr) << path;
        EXPECT_LT(SdlAllocWatch::largest, cap / 4) << path << ": no room was made for its samples";
        named.push_back(std::string("Sound '") + path + "' is not played: it decodes to more than 1 MB");
    }
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN), named);
}

TEST_F(AudioTest, DecodersAreChosenByContentAndUploadTheirSampleFormat)
{
    auto tone = [](int rate) { return [rate](int f, int c) { return c == 0 ? test_tone(f, rate) : -test_tone(f, rate); }; };
    put("s16_mono_44k.wav", make_wav(44100, 1, 16, 22050, tone(44100)));
    put("u8_mono_48k.wav", make_wav(48000, 1, 8, 12000, tone(48000)));
    put("s16_stereo.wav", make_wav(22050, 2, 16, 2205, tone(22050)));
    put("float_stereo.wav", make_wav(32000, 2, 32, 16000, tone(32000)));
    put("six.wav", make_wav(22050, 6, 16, 2205, tone(22050)));
    put("tone.ogg", fixture("tone.ogg"));
    put("stereo.ogg", fixture("stereo.ogg"));
    put("six.ogg", fixture("six.ogg"));
    put("mp3_named.wav", fixture("mp3_named.wav"));
    put("ogg_named.mp3", fixture("tone.ogg"));
    put("text.wav", "RIFF, but not really: just some words that no decoder takes.\n");
    put("empty.ogg", "");
    std::string truncated_ogg = fixture("tone.ogg");
    put("truncated.ogg", truncated_ogg.substr(0, 200));
    // Chains: a second link of the same format plays on; one of another format, or one whose
    // headers end after its first page (the seeking open lost 8 bytes on it), ends the sound.
    put("chained.ogg", fixture("tone.ogg") + ogg_with_serial(fixture("tone.ogg"), 7));
    put("chained_other_format.ogg", fixture("tone.ogg") + fixture("stereo.ogg"));
    put("chained_bad_link.ogg", fixture("tone.ogg") + ogg_pages(fixture("stereo.ogg"))[0]);
    // Ogg files that crashed a decoder that trusts its input.
    put("abort_vorbis.ogg", fixture("../hostile/abort_vorbis.ogg"));
    put("segv_vorbis_setup.ogg", fixture("../hostile/segv_vorbis_setup.ogg"));
    // PCM data can hold a few bytes that pass for MP3 frames; libmpg123 alone decodes them.
    std::string mp3 = fixture("mp3_named.wav");
    size_t frame = mp3.find("\xFF\xFB", 4);
    ASSERT_NE(frame, std::string::npos);
    std::string pcm = make_wav(22050, 6, 16, 400, [](int, int) { return 0.0; });
    put("frames_in_pcm.wav", pcm + mp3.substr(frame, 627) + std::string(4800, '\0'));
    // One audio frame (the second: the first is the encoder's information frame) as the whole
    // file, bare, between ID3 tags, and followed by other bytes.
    std::string lone = mp3.substr(208, 208);
    ASSERT_EQ(lone.substr(0, 2), "\xFF\xFB");
    std::string id3v2 = std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
    std::string id3v1 = "TAG" + std::string(125, ' ');
    put("one_frame.mp3", lone);
    put("one_frame_tagged.mp3", id3v2 + lone + id3v1);
    put("one_frame_then_bytes.wav", lone + std::string(300, '\x01'));

    struct Case { const char *path; bool ok; uint32_t bits, channels, rate; double length_s; };
    const Case cases[] = {
        { "s16_mono_44k.wav", true, 16, 1, 44100, 0.5 },
        { "u8_mono_48k.wav", true, 8, 1, 48000, 0.25 },
        { "s16_stereo.wav", true, 16, 2, 22050, 0.1 },
        { "float_stereo.wav", true, 32, 2, 32000, 0.5 },
        { "six.wav", false, 0, 0, 0, 0 },
        { "tone.ogg", true, 16, 1, 44100, 0.5 },
        { "stereo.ogg", true, 16, 2, 22050, 0.25 },
        { "six.ogg", false, 0, 0, 0, 0 },
        { "mp3_named.wav", true, 32, 1, 44100, 0.5 },
        { "ogg_named.mp3", true, 16, 1, 44100, 0.5 },
        { "text.wav", false, 0, 0, 0, 0 },
        { "frames_in_pcm.wav", false, 0, 0, 0, 0 },
        { "one_frame.mp3", true, 32, 1, 44100, 1152.0 / 44100 },
        { "one_frame_tagged.mp3", true, 32, 1, 44100, 1152.0 / 44100 },
        { "one_frame_then_bytes.wav", false, 0, 0, 0, 0 },
        { "empty.ogg", false, 0, 0, 0, 0 },
        { "truncated.ogg", false, 0, 0, 0, 0 },
        { "chained.ogg", true, 16, 1, 44100, 1.0 },
        { "chained_other_format.ogg", true, 16, 1, 44100, 0.5 },
        { "chained_bad_link.ogg", true, 16, 1, 44100, 0.5 },
        { "abort_vorbis.ogg", false, 0, 0, 0, 0 },
        { "segv_vorbis_setup.ogg", false, 0, 0, 0, 0 },
        { "missing.wav", false, 0, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        next_tick(); // each first play in a tick of its own, which decodes it
        AudioSource r = file_request(c.path);
        AudioSource *s = audio_play_source(&r);
        const AudioCachedBuffer *e = audio_cache_find(c.path);
        if (!c.ok) {
            EXPECT_EQ(s, nullptr) << c.path;
            EXPECT_STREQ(SDL_GetError(), "get_buffer failed!") << c.path;
            EXPECT_EQ(e, nullptr) << c.path << ": a refused file is not cached";
            continue;
        }
        ASSERT_NE(s, nullptr) << c.path << ": " << SDL_GetError();
        ASSERT_NE(e, nullptr) << c.path;
        EXPECT_NE(e->al_buffer, 0u) << c.path;
        EXPECT_EQ(e->bits, c.bits) << c.path;
        EXPECT_EQ(e->channels, c.channels) << c.path;
        EXPECT_EQ(e->rate, c.rate) << c.path;
        EXPECT_NEAR(s->length_s, c.length_s, 0.001) << c.path;
        ALint bits = 0, channels = 0;
        alGetBufferi(e->al_buffer, AL_BITS, &bits);
        alGetBufferi(e->al_buffer, AL_CHANNELS, &channels);
        EXPECT_EQ((uint32_t)bits, c.bits) << c.path << ": the OpenAL format follows the decoder";
        EXPECT_EQ((uint32_t)channels, c.channels) << c.path;
        audio_stop_source(s);
    }
}

// 24-bit and 32-bit whole-number WAV files, what audio editors export, play as floats: a short
// one decoded in the tick that asks for it, a long one on a decoder thread; each plays the tone it
// was made of. What they take is what the cache counts and the cap refuses from the header, before
// a sample is decoded: a file that decodes to exactly the cap plays, one a sample frame more does
// not, and neither does one whose blocks say one byte a frame (the loader makes four bytes a
// sample of each byte then, where three bytes make one).
TEST_F(AudioTest, WavFilesOfWholeNumbersOf24And32BitsPlayAsFloats)
{
    auto tone = [](int f, int c) { return c == 0 ? test_tone(f, TEST_MIX_RATE) : -test_tone(f, TEST_MIX_RATE); };
    struct Case { const char *path; int channels, bits, frames; bool loading; };
    const Case cases[] = {
        { "s24_stereo.wav", 2, 24, TEST_MIX_RATE / 2, false },
        { "s24_long.wav",   2, 24, TEST_MIX_RATE * 4, true },
        { "s32_mono.wav",   1, 32, TEST_MIX_RATE / 2, false },
        { "s32_long.wav",   2, 32, TEST_MIX_RATE * 2, true },
    };
    for (const Case &c : cases) {
        put(c.path, make_wav(TEST_MIX_RATE, c.channels, c.bits, c.frames, tone, true));
        AudioSource r = file_request(c.path);
        AudioSource *s = audio_play_source(&r);
        ASSERT_NE(s, nullptr) << c.path << ": " << SDL_GetError();
        EXPECT_EQ(s->loading, c.loading) << c.path;
        ASSERT_TRUE(finish_loading(c.path)) << c.path;
        audio_update_source(s);
        const AudioCachedBuffer *e = audio_cache_find(c.path);
        ASSERT_NE(e, nullptr) << c.path;
        EXPECT_EQ(e->bits, 32u) << c.path;
        EXPECT_EQ(e->channels, (uint32_t)c.channels) << c.path;
        EXPECT_EQ(e->size_bytes, (uint32_t)(c.frames * c.channels * 4)) << c.path;
        ALint bits = 0;
        alGetBufferi(e->al_buffer, AL_BITS, &bits);
        EXPECT_EQ(bits, 32) << c.path;
        EXPECT_NEAR(s->length_s, (double)c.frames / TEST_MIX_RATE, 0.001) << c.path;
        float peak = render(0.25);
        int crossings = 0;
        for (size_t i = 2; i < mixed.size(); i += 2) {
            crossings += (mixed[i - 2] < 0) != (mixed[i] < 0);
        }
        EXPECT_GT(peak, 0.2f) << c.path;
        EXPECT_LT(peak, 0.8f) << c.path;
        EXPECT_NEAR(crossings, 220, 12) << c.path << ": the tone, not noise";
        audio_stop_source(s);
    }

    ASSERT_TRUE(log_init());
    log_drain();
    const size_t cap = 1024 * 1024;
    audio_set_limits(cap, 0);
    auto silence = [](int, int) { return 0.0; };
    std::string one_byte_blocks = make_wav(TEST_MIX_RATE, 1, 24, 100000, silence); // 300 KB: 1.2 MB made
    one_byte_blocks[32] = 1; // the block alignment
    put("at_cap.wav", make_wav(TEST_MIX_RATE, 2, 24, (int)(cap / 8), silence));
    put("past_cap.wav", make_wav(TEST_MIX_RATE, 2, 24, (int)(cap / 8) + 1, silence));
    put("past_cap32.wav", make_wav(TEST_MIX_RATE, 2, 32, (int)(cap / 8) + 1, silence, true));
    put("one_byte_blocks.wav", one_byte_blocks);
    expect_refused_past_a_1mb_cap({ "past_cap.wav", "past_cap32.wav", "one_byte_blocks.wav" });
    AudioSource r = file_request("at_cap.wav");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    ASSERT_TRUE(finish_loading("at_cap.wav"));
    ASSERT_NE(audio_cache_find("at_cap.wav"), nullptr) << "decoded, not refused";
    EXPECT_EQ(audio_cache_find("at_cap.wav")->size_bytes, cap);
    audio_stop_source(s);
    audio_set_limits(0, 0);
    log_shutdown();
}

TEST_F(AudioTest, CompressedFixturesDecodeToTheToneTheyWereMadeFrom)
{
    // Both 0.5 s of a half-scale 440 Hz tone: what comes out must be that, not noise.
    put("tone.ogg", fixture("tone.ogg"));
    put("tone.mp3", fixture("mp3_named.wav"));
    for (const char *path : { "tone.ogg", "tone.mp3" }) {
        AudioSource r = file_request(path);
        AudioSource *s = audio_play_source(&r);
        ASSERT_NE(s, nullptr) << path;
        float peak = render(0.25);
        int crossings = 0;
        for (size_t i = 2; i < mixed.size(); i += 2) {
            crossings += (mixed[i - 2] < 0) != (mixed[i] < 0);
        }
        EXPECT_GT(peak, 0.2f) << path;
        EXPECT_LT(peak, 0.8f) << path;
        EXPECT_NEAR(crossings, 220, 12) << path << ": 440 Hz for 0.25 s crosses zero about 220 times";
        audio_stop_source(s);
    }
}

TEST_F(AudioTest, OneCachedBufferServesEverySourceOfAPathAndOutlivesThem)
{
    put_tone_wav();
    AudioSource r = file_request("tone.wav");
    AudioSource *a = audio_play_source(&r);
    AudioSource *b = audio_play_source(&r);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const AudioCachedBuffer *e = audio_cache_find("tone.wav");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(a->cached, e);
    EXPECT_EQ(b->cached, e);
    EXPECT_NE(a->al_source, b->al_source);
    EXPECT_EQ(e->ref_count, 2);
    EXPECT_EQ(a->path, e->path) << "a source keeps the cache's own copy of the path";
    EXPECT_EQ(audio_source_list(), b) << "newest source at the head";
    EXPECT_EQ(b->prev, a);

    audio_stop_source(a);
    audio_stop_source(b);
    EXPECT_EQ(e->ref_count, 0);
    EXPECT_EQ(audio_cache_find("tone.wav"), e) << "the entry stays resident";
    EXPECT_EQ(audio_source_list(), nullptr);

    // Decoded once: the file can go and the path still plays from the cache.
    std::filesystem::remove(dir / "tone.wav");
    AudioSource *c = audio_play_source(&r);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(audio_cache_find("tone.wav")->ref_count, 1);
}

// Once the load memory looks at the file again (at most a second later), a file that is now a
// sound plays; so does one that was missing.
TEST_F(AudioTest, ARefusedFileIsTriedAgainOnTheNextRequest)
{
    put("late.wav", "not yet a sound");
    AudioSource r = file_request("late.wav");
    AudioSource missing = file_request("missing.wav");
    EXPECT_EQ(audio_play_source(&r), nullptr);
    EXPECT_EQ(audio_play_source(&missing), nullptr);
    put_tone_wav("late.wav");
    put_tone_wav("missing.wav");
    let_memory_look();
    EXPECT_NE(audio_play_source(&r), nullptr) << SDL_GetError();
    EXPECT_NE(audio_play_source(&missing), nullptr) << SDL_GetError();
}

// A sound past the cap of one decoded sound is refused, whichever decoder meets it, and every
// refused path is named once: missing, undecodable, no regular file (a FIFO), too many channels,
// too large.
TEST_F(AudioTest, RefusedSoundsAreNamedOnceAndNoneDecodesPastTheCap)
{
    ASSERT_TRUE(log_init());
    log_drain();
    audio_set_limits(1024 * 1024, 0);
    std::string tone = fixture("tone.ogg");
    put("bomb.ogg", make_ogg_bomb(tone, 2000)); // about 4 MB of silence from 4 KB
    put("understated.ogg", make_ogg_bomb(tone, 2000, 1)); // and its pages claim 2,000 samples
    put("small_bomb.ogg", make_ogg_bomb(tone, 200, 1024)); // its pages count what it holds
    put("long.wav", make_wav(TEST_MIX_RATE, 2, 16, 300000, [](int, int) { return 0.0; })); // 1.2 MB
    put("six.ogg", fixture("six.ogg"));
    put("text.wav", "not a sound");
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    for (const char *path : { "bomb.ogg", "understated.ogg", "long.wav", "six.ogg", "text.wav", "pipe.wav",
                              "missing.wav", "bomb.ogg" }) {
        AudioSource r = file_request(path);
        EXPECT_EQ(audio_play_source(&r), nullptr) << path;
    }
    AudioSource small = file_request("small_bomb.ogg");
    AudioSource *s = audio_play_source(&small);
    ASSERT_NE(s, nullptr) << "the generator makes a stream that decodes: " << SDL_GetError();
    ASSERT_TRUE(finish_loading("small_bomb.ogg")); // 400 KB: more than a tick decodes
    ASSERT_NE(audio_cache_find("small_bomb.ogg"), nullptr) << "decoded, not refused";
    EXPECT_GT(audio_cache_find("small_bomb.ogg")->size_bytes, 200u * 256) << "silence, a block a byte";
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              (std::vector<std::string>{
                  "Sound 'bomb.ogg' is not played: it decodes to more than 1 MB",
                  "Sound 'understated.ogg' is not played: it decodes to more than its headers say",
                  "Sound 'long.wav' is not played: it decodes to more than 1 MB",
                  "Sound 'six.ogg' is not played: it has 6 channels, and only mono and stereo sounds play",
                  "Sound 'text.wav' is not played: it is not a WAV, Ogg Vorbis or MP3 file this engine can decode",
                  "Sound 'pipe.wav' is not played: it is not a regular file",
                  "Sound 'missing.wav' not found: it is not played",
              }));
    audio_stop_source(s);
    audio_set_limits(0, 0);
    log_shutdown();
}

// What a sound decodes to is reckoned from its headers before a sample is decoded: one they put
// past the cap is refused while the decoder's buffer, which a decode grows until it passes the
// cap, was never made; one they put exactly at the cap still plays.
TEST_F(AudioTest, ASoundPastTheCapIsRefusedFromItsHeadersBeforeDecoding)
{
    ASSERT_TRUE(log_init());
    log_drain();
    const size_t cap = 1024 * 1024;
    audio_set_limits(cap, 0);
    put("bomb.mp3", make_mp3_bomb(1000)); // 24 KB, 4.6 MB decoded
    put("bomb.ogg", make_ogg_bomb(fixture("tone.ogg"), 1500, 1024)); // 2 KB, 3 MB decoded
    put("long.wav", make_wav(TEST_MIX_RATE, 2, 16, 300000, [](int, int) { return 0.0; })); // 1.2 MB
    expect_refused_past_a_1mb_cap({ "bomb.mp3", "bomb.ogg", "long.wav" });

    audio_set_limits(1000 * MP3_BOMB_FRAME_BYTES, 0);
    AudioSource r = file_request("bomb.mp3");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    ASSERT_TRUE(finish_loading("bomb.mp3")); // 4.6 MB: more than a tick decodes
    const AudioCachedBuffer *e = audio_cache_find("bomb.mp3");
    ASSERT_NE(e, nullptr) << "decoded, not refused";
    EXPECT_EQ(e->channels, 2u);
    EXPECT_EQ(e->rate, 24000u);
    EXPECT_GT(e->size_bytes, 990 * MP3_BOMB_FRAME_BYTES) << "the frames decode to what they were reckoned at";
    audio_stop_source(s);
    audio_set_limits(0, 0);
    log_shutdown();
}

// Headers that say less than the decoder makes of them: frames whose layer changes (the walk
// counted only the first frame's layer), IMA ADPCM inside an EXTENSIBLE wrapper or behind a
// second fmt chunk saying PCM (SDL's loader decodes by the first fmt chunk and the subformat),
// pages whose granule positions understate the packets. Each is refused before its samples are
// made, or at the moment they pass what its headers said; allowed more, each decodes to what it
// was reckoned at, so the files are what they claim to be.
TEST_F(AudioTest, ASoundIsReckonedAsItsDecoderDecodesItWhateverItsHeadersSay)
{
    ASSERT_TRUE(log_init());
    log_drain();
    const size_t cap = 1024 * 1024;
    audio_set_limits(cap, 0);
    struct Case { const char *path; std::string bytes; size_t decoded; const char *refusal; };
    const Case cases[] = {
        { "layers.mp3", make_mp3_layer_change(11, 400), 411 * MP3_LAYER_FRAME_BYTES, "decodes to more than 1 MB" },
        { "extensible.wav", make_wav_ima(300, true), 300 * WAV_IMA_BLOCK_BYTES, "decodes to more than 1 MB" },
        { "two_fmt.wav", make_wav_ima(300, false, true), 300 * WAV_IMA_BLOCK_BYTES, "decodes to more than 1 MB" },
        { "understated.ogg", make_ogg_bomb(fixture("tone.ogg"), 2000, 1), 0, "decodes to more than its headers say" },
    };
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        AudioSource r = file_request(c.path);
        SdlAllocWatch watch;
        EXPECT_EQ(audio_play_source(&r), nullptr) << c.path;
        EXPECT_LT(SdlAllocWatch::largest, cap / 8) << c.path << ": no room was made for its samples";
        expected.push_back(std::string("Sound '") + c.path + "' is not played: it " + c.refusal);
    }
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN), expected);

    audio_set_limits(4 * cap, 0);
    for (const Case &c : cases) {
        if (!c.decoded) {
            continue;
        }
        AudioSource r = file_request(c.path);
        AudioSource *s = audio_play_source(&r);
        ASSERT_NE(s, nullptr) << c.path << ": " << SDL_GetError();
        ASSERT_TRUE(finish_loading(c.path)) << c.path;
        const AudioCachedBuffer *e = audio_cache_find(c.path);
        ASSERT_NE(e, nullptr) << c.path << ": decoded, not refused";
        EXPECT_GT(e->size_bytes, c.decoded * 99 / 100) << c.path;
        EXPECT_LE(e->size_bytes, c.decoded) << c.path;
        audio_stop_source(s);
    }
    audio_set_limits(0, 0);
    log_shutdown();
}

// A file refused for what it holds is refused again without being read while its size and
// modification time stay as they were; changed, it is decoded afresh once the load memory looks
// at it again, which it does at most once a second.
TEST_F(AudioTest, ARefusedFileIsNotReadAgainUntilItChanges)
{
    audio_set_limits(1024 * 1024, 0);
    std::string bomb = make_mp3_bomb(1000); // 24 KB, refused from its frames
    put("bomb.mp3", bomb);
    AudioSource r = file_request("bomb.mp3");
    auto play_and_watch = [&]() {
        SdlAllocWatch watch;
        EXPECT_EQ(audio_play_source(&r), nullptr);
        return SdlAllocWatch::largest.load();
    };
    EXPECT_GE(play_and_watch(), bomb.size()) << "read whole the first time";
    for (int i = 0; i < 3; i++) {
        EXPECT_LT(play_and_watch(), (size_t)4096) << "play " << i + 2 << ": not read again";
    }
    let_memory_look();
    EXPECT_LT(play_and_watch(), (size_t)4096) << "looked at, and as it was";
    auto at = std::filesystem::last_write_time(dir / "bomb.mp3");
    std::filesystem::last_write_time(dir / "bomb.mp3", at + std::chrono::seconds(10));
    EXPECT_LT(play_and_watch(), (size_t)4096) << "not looked at again yet";
    let_memory_look();
    EXPECT_GE(play_and_watch(), bomb.size()) << "the same size, but modified since";
    EXPECT_LT(play_and_watch(), (size_t)4096);
    put_tone_wav("bomb.mp3");
    let_memory_look();
    EXPECT_NE(audio_play_source(&r), nullptr) << "another file now: " << SDL_GetError();
    audio_set_limits(0, 0);
}

// A sound that takes more than a tick to decode is decoded on the loading queue: its sources
// come back at once, loading (silent, length 0, standing where they were asked to start), and
// start when the sound is in; a second source of the path shares the one decode.
TEST_F(AudioTest, ASoundThatTakesLongToDecodeStartsOnceDecodedWhileTheTicksGoOn)
{
    put("long.mp3", make_mp3_bomb(20000)); // 480 KB, 92 MB decoded
    AudioSource r = file_request("long.mp3");
    r.requested_offset_s = 2.0f;
    AudioSource *a = audio_play_source(&r);
    r.requested_offset_s = -1.0f;
    r.paused = 1;
    AudioSource *b = audio_play_source(&r);
    ASSERT_NE(a, nullptr) << SDL_GetError();
    ASSERT_NE(b, nullptr) << SDL_GetError();
    const AudioCachedBuffer *e = audio_cache_find("long.mp3");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->loading) << "not decoded in the tick that asked for it";
    EXPECT_EQ(e->ref_count, 2) << "one entry, one decode";
    for (AudioSource *s : { a, b }) {
        EXPECT_TRUE(s->loading);
        EXPECT_EQ(s->length_s, 0.0f);
        EXPECT_EQ(source_state(s), AL_INITIAL);
    }
    EXPECT_EQ(a->applied_offset_s, 2.0f);
    EXPECT_EQ(b->applied_offset_s, 0.0f);
    int ticks = 0;
    while (a->loading && ticks < 60000) {
        audio_finish_loads();
        audio_update_source(a);
        audio_update_source(b);
        EXPECT_EQ(render(0.001), 0.0f) << "silent while it decodes";
        SDL_Delay(1);
        ticks++;
    }
    ASSERT_FALSE(a->loading);
    EXPECT_FALSE(b->loading);
    EXPECT_GE(ticks, 1);
    EXPECT_FALSE(e->loading);
    EXPECT_EQ(e->size_bytes, 20000 * MP3_BOMB_FRAME_BYTES);
    EXPECT_NEAR(a->length_s, 480.0, 0.01);
    EXPECT_EQ(b->length_s, a->length_s);
    EXPECT_EQ(source_state(a), AL_PLAYING);
    EXPECT_EQ(source_state(b), AL_INITIAL) << "paused: it waits as a sound added paused does";
    render(0.1);
    audio_update_source(a);
    EXPECT_NEAR(a->applied_offset_s, 2.1, 0.01) << "it started where it was asked to";
}

// What the loading queue refuses is named once, its sources finish, and it is refused at once
// when played again.
TEST_F(AudioTest, ASoundTheDecoderThreadRefusesFinishesItsSources)
{
    ASSERT_TRUE(log_init());
    log_drain();
    audio_set_limits(16 * 1024 * 1024, 0);
    put("huge.mp3", make_mp3_bomb(50000)); // 1.2 MB: left to the loading queue unread
    AudioSource r = file_request("huge.mp3");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_TRUE(s->loading);
    ASSERT_TRUE(finish_loading("huge.mp3"));
    EXPECT_EQ(audio_cache_find("huge.mp3"), nullptr);
    EXPECT_FALSE(s->loading);
    EXPECT_TRUE(s->finished);
    audio_update_source(s);
    EXPECT_TRUE(s->finished);
    audio_stop_source(s);
    EXPECT_EQ(audio_play_source(&r), nullptr) << "remembered: refused without a decode";
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              (std::vector<std::string>{ "Sound 'huge.mp3' is not played: it decodes to more than 16 MB" }));
    audio_set_limits(0, 0);
    log_shutdown();
}

// Of the loading queue's threads one takes only short work, so sound effects asked while a long
// sound decodes start long before it is done, whatever their kind: here a WAV file, whose headers
// the tick reads, and an MP3 file the tick reckons. The steps until they play are counted.
TEST_F(AudioTest, SoundEffectsStartWhileALongerSoundStillDecodes)
{
    put("long.mp3", make_mp3_bomb(40000)); // 960 KB, 184 MB decoded: seconds of work
    put("effect.wav", make_wav(TEST_MIX_RATE, 2, 16, 4 * TEST_MIX_RATE, [](int f, int) { return test_tone(f, TEST_MIX_RATE); })); // 4 s, 705 KB
    put("effect.mp3", make_mp3_bomb(300)); // 7 KB, 1.4 MB decoded
    AudioSource r = file_request("long.mp3");
    AudioSource *long_sound = audio_play_source(&r);
    ASSERT_NE(long_sound, nullptr) << SDL_GetError();
    for (int step = 0; step < 20; step++) { // its file is reckoned and its decode begins
        audio_finish_loads();
        SDL_Delay(1);
    }
    std::vector<AudioSource *> effects;
    for (const char *path : { "effect.wav", "effect.mp3" }) {
        AudioSource e = file_request(path);
        effects.push_back(audio_play_source(&e));
        ASSERT_NE(effects.back(), nullptr) << path << ": " << SDL_GetError();
        EXPECT_TRUE(effects.back()->loading) << path << ": more than a tick decodes";
    }
    int steps = 0;
    auto loading = [&]() { return effects[0]->loading || effects[1]->loading; };
    while (loading() && long_sound->loading && steps < 60000) {
        audio_finish_loads();
        for (AudioSource *s : { long_sound, effects[0], effects[1] }) {
            audio_update_source(s);
        }
        SDL_Delay(1);
        steps++;
    }
    EXPECT_FALSE(loading()) << "the effects wait behind the long sound";
    EXPECT_TRUE(long_sound->loading) << "the effects started after " << steps << " steps, the long sound still decoding";
    for (AudioSource *s : effects) {
        EXPECT_EQ(source_state(s), AL_PLAYING) << s->path;
    }
    ASSERT_TRUE(finish_loading("long.mp3"));
    audio_update_source(long_sound);
    EXPECT_EQ(source_state(long_sound), AL_PLAYING) << "and the long sound follows";
}

// Copies of an Ogg file whose setup header names as many codebook entries as the engine takes,
// all first played in one tick: what the tick decodes in line stays within its one budget (each
// costs about its entries' tables, LOAD_COST_CODEBOOK_UNIT an entry), the rest go to the loading
// queue, and every one of them plays. A hundred of the sixteen-codebook file held a tick 16.5 s
// when the tick decoded every sound under a size.
TEST_F(AudioTest, SoundsOfCostlySetupHeadersInOneTickTakeNoMoreThanItsBudgetAndAllPlay)
{
    struct Case { const char *fixture; int64_t entries; };
    const Case cases[] = { { "codebooks_1.ogg", 65536 }, { "codebooks_16.ogg", 16 * 65536 } };
    const int copies = 8;
    for (const Case &c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i < copies; i++) {
            names.push_back(std::string(c.fixture) + "." + std::to_string(i) + ".ogg");
            put(names.back(), fixture(c.fixture));
        }
        next_tick();
        std::vector<AudioSource *> sources;
        for (const std::string &name : names) {
            AudioSource r = file_request(name.c_str());
            sources.push_back(audio_play_source(&r));
            ASSERT_NE(sources.back(), nullptr) << name << ": " << SDL_GetError();
        }
        int in_line = 0;
        for (AudioSource *s : sources) {
            in_line += !s->loading;
        }
        const int fit = (int)(INLINE_BUDGET_UNITS / (c.entries * LOAD_COST_CODEBOOK_UNIT));
        EXPECT_LE(in_line, fit) << c.fixture << ": decoded in line past the tick's budget";
        EXPECT_GE(in_line, std::min(fit, 1)) << c.fixture << ": what fits is decoded in line";
        EXPECT_LT(in_line, copies) << c.fixture << ": every one was decoded in the tick";
        for (size_t i = 0; i < sources.size(); i++) {
            ASSERT_TRUE(finish_loading(names[i].c_str())) << names[i];
            audio_update_source(sources[i]);
            const AudioCachedBuffer *e = audio_cache_find(names[i].c_str());
            ASSERT_NE(e, nullptr) << names[i] << ": decoded, not refused";
            EXPECT_EQ(e->size_bytes, 99u * 128 * 2) << names[i];
            EXPECT_EQ(source_state(sources[i]), AL_PLAYING) << names[i];
            audio_stop_source(sources[i]);
        }
    }
}

// An Ogg file whose setup header lists seven codebooks of 65,536 unused entries, a bit each, which
// a reader of the header walks one by one, then a codebook past the engine's limit: refused once
// the walk reaches it.
static std::string walked_codebooks_ogg()
{
    BitWriter w;
    for (char c : std::string("\x05vorbis")) {
        w.put((uint8_t)c, 8);
    }
    w.put(8 - 1, 8);
    for (int book = 0; book < 8; book++) {
        const uint32_t entries = book < 7 ? 65536 : 65537;
        w.put(0x564342, 24);
        w.put(1, 16);
        w.put(entries, 24);
        if (book < 7) {
            w.put(0, 1); // not ordered...
            w.put(1, 1); // ...and sparse: a bit an entry, 0 for an unused one
            for (int e = 0; e < 65536; e++) {
                w.put(0, 1);
            }
        } else {
            w.put(1, 1); // ordered: one run of its entries
            w.put(16, 5);
            w.put(entries, bit_length(entries));
        }
        w.put(0, 4);
    }
    return setup_link(5, w.bytes + std::string(16, '\0'));
}

// Files inside every limit whose headers take long to walk, many first played in one tick: a
// setup header of half a million codebook entries, read to count them before the decoder has it,
// and MP3 frame headers that chain nine frames long from every fourth byte of 256 KB. What the
// tick reads in line stays within its budget, the rest is read on the loading queue, and every
// one is refused and named once. The tick read all of them, 3 to 7 ms each.
TEST_F(AudioTest, SoundsWhoseHeadersTakeLongToWalkInOneTickTakeNoMoreThanItsBudget)
{
    ASSERT_TRUE(log_init());
    log_drain();
    std::string near_chains;
    while (near_chains.size() < 256 * 1024 - 240) {
        // Nine frames of 24 bytes from every fourth byte, then six headers that end each chain.
        for (int i = 0; i < 54; i++) {
            near_chains += std::string("\xFF\xF3\x14\x00", 4);
        }
        for (int i = 0; i < 6; i++) {
            near_chains += std::string("\xFF\xF3\xF4\x00", 4);
        }
    }
    struct Case { const char *ext; std::string bytes; const char *refusal; };
    const Case cases[] = {
        { "ogg", walked_codebooks_ogg(), "its codebooks are larger than any Vorbis encoder writes" },
        { "mp3", near_chains, "it is not a WAV, Ogg Vorbis or MP3 file this engine can decode" },
    };
    const int copies = 32;
    for (const Case &c : cases) {
        std::vector<std::string> names, expected;
        for (int i = 0; i < copies; i++) {
            names.push_back("walk" + std::to_string(i) + "." + c.ext);
            put(names.back(), c.bytes);
            expected.push_back("Sound '" + names.back() + "' is not played: " + c.refusal);
        }
        next_tick();
        int in_line = 0;
        std::vector<AudioSource *> queued;
        for (const std::string &name : names) {
            AudioSource r = file_request(name.c_str());
            AudioSource *s = audio_play_source(&r);
            in_line += s == nullptr; // refused in the tick
            if (s) {
                EXPECT_TRUE(s->loading) << name;
                queued.push_back(s);
            }
        }
        EXPECT_GE(in_line, 1) << c.ext << ": what fits is read in line";
        EXPECT_LE(in_line, copies / 4) << c.ext << ": read in line past the tick's budget";
        for (const std::string &name : names) {
            ASSERT_TRUE(finish_loading(name.c_str())) << name;
            EXPECT_EQ(audio_cache_find(name.c_str()), nullptr) << name;
        }
        for (AudioSource *s : queued) {
            EXPECT_TRUE(s->finished);
            audio_stop_source(s);
        }
        std::vector<std::string> logged = log_texts(log_drain(), LOG_WARN);
        std::sort(logged.begin(), logged.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(logged, expected) << c.ext;
    }
    log_shutdown();
}

// The tick's budget is one for every kind of file: once other work of the tick has spent it, a
// first play goes to the loading queue, even of a small sound, and starts when it is decoded;
// the next tick decodes one in line again.
TEST_F(AudioTest, ASoundGoesToTheQueueOnceOtherWorkHasSpentTheTicksBudget)
{
    put_tone_wav("a.wav");
    put_tone_wav("b.wav");
    inline_budget_tick_spend(INLINE_BUDGET_UNITS);
    AudioSource r = file_request("a.wav");
    AudioSource *a = audio_play_source(&r);
    ASSERT_NE(a, nullptr) << SDL_GetError();
    EXPECT_TRUE(a->loading);
    ASSERT_TRUE(finish_loading("a.wav"));
    audio_update_source(a);
    EXPECT_FALSE(a->loading);
    EXPECT_EQ(source_state(a), AL_PLAYING);
    next_tick();
    r = file_request("b.wav");
    AudioSource *b = audio_play_source(&r);
    ASSERT_NE(b, nullptr) << SDL_GetError();
    EXPECT_FALSE(b->loading) << "decoded in the tick that asked for it";
}

// Refusals are named once each, however many came before them: they were named through a limit
// of 30 lines, past which a refused sound went unnamed.
TEST_F(AudioTest, EveryRefusedFileIsNamedOnceHoweverManyCameBefore)
{
    ASSERT_TRUE(log_init());
    log_drain();
    std::vector<std::string> expected;
    for (int i = 0; i < 40; i++) {
        std::string name = "bad" + std::to_string(i) + ".wav";
        put(name, "not a sound");
        expected.push_back("Sound '" + name +
                           "' is not played: it is not a WAV, Ogg Vorbis or MP3 file this engine can decode");
    }
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 40; i++) {
            const std::string name = "bad" + std::to_string(i) + ".wav";
            AudioSource r = file_request(name.c_str());
            EXPECT_EQ(audio_play_source(&r), nullptr);
        }
    }
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN), expected);
    log_shutdown();
}

// A file is known by the path the file system resolves: every spelling of one file plays its one
// decoded sound, and a path no file can have is refused before the file system is asked.
TEST_F(AudioTest, TheSpellingsOfAPathAreOneSound)
{
    ASSERT_TRUE(log_init());
    log_drain();
    put_tone_wav("sounds/tone.wav");
    std::vector<AudioSource *> sources;
    for (const char *path : { "sounds/tone.wav", "sounds//tone.wav", "/sounds/tone.wav", "sounds/tone.wav/" }) {
        AudioSource r = file_request(path);
        sources.push_back(audio_play_source(&r));
        ASSERT_NE(sources.back(), nullptr) << path << ": " << SDL_GetError();
    }
    const AudioCachedBuffer *e = audio_cache_find("sounds/tone.wav");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ref_count, 4) << "one entry, one decode";
    EXPECT_EQ(audio_cache_find("sounds//tone.wav"), e);
    for (AudioSource *s : sources) {
        EXPECT_EQ(s->cached, e);
    }
    AudioSource r = file_request("sounds/../sounds/tone.wav");
    EXPECT_EQ(audio_play_source(&r), nullptr);
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              (std::vector<std::string>{ "Sound 'sounds/../sounds/tone.wav' is not played: it is not a path a game's "
                                         "file may have (at most 1024 bytes and 64 parts, no '.' or '..' part, "
                                         "backslash or colon)" }));
    log_shutdown();
}

// A sound file larger than a sound file may be (a WAV file of the 512 MB a sound may decode to) is
// refused unread, in the tick that asks for it, named once: here files of zeros that take no room
// on the disk. One went to the decoder thread, whose walks read it whole.
TEST_F(AudioTest, ASoundFileLargerThanItsCapIsRefusedUnread)
{
    ASSERT_TRUE(log_init());
    log_drain();
    std::vector<std::string> expected;
    for (uintmax_t mb : { 641u, 4096u }) {
        std::string name = "hole" + std::to_string(mb) + ".ogg";
        std::ofstream(dir / name).close();
        std::filesystem::resize_file(dir / name, mb << 20);
        for (int play = 0; play < 2; play++) {
            AudioSource r = file_request(name.c_str());
            EXPECT_EQ(audio_play_source(&r), nullptr) << name;
            EXPECT_EQ(audio_cache_find(name.c_str()), nullptr) << name;
        }
        expected.push_back("Sound '" + name + "' is not played: it is larger than the 640 MB a sound file may be");
    }
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN), expected);
    log_shutdown();
}

// A large sound is moved into its buffer a piece at a time from its end: every part of it plays
// what the file holds there. Each second of this one is a tone of its own loudness.
TEST_F(AudioTest, ALargeSoundPlaysEachPartOfTheFileWhereItStands)
{
    const int seconds = 150; // 13 MB: more than one piece
    auto loudness = [](int second) { return 0.1 + 0.08 * (second % 10); };
    put("long.wav", make_wav(TEST_MIX_RATE, 1, 16, seconds * TEST_MIX_RATE, [&](int f, int) {
        return loudness(f / TEST_MIX_RATE) / 0.5 * test_tone(f, TEST_MIX_RATE);
    }));
    AudioSource r = file_request("long.wav");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    ASSERT_TRUE(finish_loading("long.wav"));
    audio_update_source(s);
    ASSERT_EQ(audio_cache_find("long.wav")->size_bytes, (uint32_t)seconds * TEST_MIX_RATE * 2);
    s->requested_offset_s = 0.25f;
    audio_update_source(s);
    const float scale = render(0.5) / (float)loudness(0);
    for (int second : { 1, 47, 95, 96, 142, 149 }) {
        s->requested_offset_s = second + 0.25f;
        audio_update_source(s);
        EXPECT_NEAR(render(0.5), scale * loudness(second), 0.01) << "second " << second;
    }
}

// Every decode is counted against the cache before it begins: where the cache holds two of four
// long sounds asked in one step, two are decoded and the others refused before a sample of them
// is made, whether their headers were read in the tick (WAV files) or on the loading queue (MP3
// files too large for the tick to read).
TEST_F(AudioTest, DecodesAreCountedAgainstTheCacheBeforeTheyBegin)
{
    struct Case { const char *ext; std::string bytes; size_t decoded; };
    const Case cases[] = {
        { "wav", make_wav(TEST_MIX_RATE, 2, 16, 1500000, [](int, int) { return 0.0; }), 6000000 },
        { "mp3", make_mp3_bomb(11000), 11000 * MP3_BOMB_FRAME_BYTES }, // 264 KB, 51 MB decoded
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(log_init());
        log_drain();
        audio_set_limits(0, c.decoded * 5 / 2);
        std::vector<std::string> names;
        for (const char *name : { "a", "b", "c", "d" }) {
            names.push_back(std::string(name) + "." + c.ext);
            put(names.back(), c.bytes);
        }
        std::vector<AudioSource *> sources;
        {
            SdlAllocWatch watch(1024 * 1024);
            for (const std::string &name : names) {
                AudioSource r = file_request(name.c_str());
                sources.push_back(audio_play_source(&r));
            }
            for (const std::string &name : names) {
                ASSERT_TRUE(finish_loading(name.c_str())) << name;
            }
            EXPECT_LT(SdlAllocWatch::large_bytes, 3 * c.decoded) << c.ext << ": two sounds' samples were made, no more";
        }
        // Which two: the WAV files' headers are read as they are asked; the MP3 files are
        // reckoned on both threads, which may finish in any order.
        std::vector<std::string> refusals;
        int played = 0;
        for (int i = 0; i < 4; i++) {
            const AudioCachedBuffer *e = audio_cache_find(names[i].c_str());
            if (e) {
                played++;
                EXPECT_EQ(e->size_bytes, c.decoded) << names[i];
                audio_update_source(sources[i]);
                EXPECT_EQ(source_state(sources[i]), AL_PLAYING) << names[i];
            } else {
                EXPECT_TRUE(!sources[i] || sources[i]->finished) << names[i];
                refusals.push_back("Sound '" + names[i] + "' is not played: the sounds playing already take the " +
                                   std::to_string(c.decoded * 5 / 2 >> 20) + " MB kept for sounds");
            }
        }
        EXPECT_EQ(played, 2) << c.ext;
        if (std::string(c.ext) == "wav") {
            EXPECT_TRUE(audio_cache_find("a.wav") && audio_cache_find("b.wav")) << "the first two asked";
        }
        std::vector<std::string> warned = log_texts(log_drain(), LOG_WARN);
        std::sort(warned.begin(), warned.end());
        EXPECT_EQ(warned, refusals) << c.ext;
        audio_quit(); // the next case starts with the cache empty
        ASSERT_EQ(audio_init_headless(TEST_MIX_RATE), 1);
        audio_set_limits(0, 0);
        log_shutdown();
    }
}

// SDL's loader allocates what a WAV chunk claims before it reads what is there: a header that
// claims 4 GB of samples is cut to the file's size first, and the samples there still play.
// The same holds for a file that starts at "WAVE" without its RIFF header, which the loader
// reads as well.
TEST_F(AudioTest, AWavHeaderThatClaimsMoreThanTheFileHoldsCostsOnlyWhatIsThere)
{
    std::string wav = make_wav(TEST_MIX_RATE, 1, 16, 1000, [](int f, int) { return test_tone(f, TEST_MIX_RATE); });
    std::string lying = wav;
    lying.replace(40, 4, "\xF0\xFF\xFF\xFF"); // the data chunk's size
    put("lying.wav", lying);
    put("bare.wav", lying.substr(8)); // from "WAVE" on
    for (const char *path : { "lying.wav", "bare.wav" }) {
        AudioSource r = file_request(path);
        AudioSource *s = nullptr;
        {
            SdlAllocWatch watch;
            s = audio_play_source(&r);
        }
        EXPECT_LT(SdlAllocWatch::largest, (size_t)1024 * 1024) << path;
        ASSERT_NE(s, nullptr) << path << ": " << SDL_GetError();
        EXPECT_EQ(audio_cache_find(path)->size_bytes, 2000u) << path;
        audio_stop_source(s);
    }
}

// The cache as a whole has a cap too: a new sound first frees cached sounds nothing plays,
// oldest first, saying so once, and is refused when what plays fills it.
TEST_F(AudioTest, TheCacheFreesSoundsNothingPlaysOldestFirst)
{
    ASSERT_TRUE(log_init());
    log_drain();
    audio_set_limits(0, 3 * 2000);
    for (const char *name : { "a.wav", "b.wav", "c.wav", "d.wav" }) {
        put_tone_wav(name, 1000); // 2,000 bytes each
    }
    AudioSource *a = nullptr;
    for (const char *name : { "a.wav", "b.wav", "c.wav" }) {
        AudioSource r = file_request(name);
        AudioSource *s = audio_play_source(&r);
        ASSERT_NE(s, nullptr) << name;
        if (name[0] == 'a') {
            a = s; // still playing
        } else {
            audio_stop_source(s);
        }
    }
    AudioSource d = file_request("d.wav");
    AudioSource *ds = audio_play_source(&d);
    ASSERT_NE(ds, nullptr) << SDL_GetError();
    EXPECT_NE(audio_cache_find("a.wav"), nullptr) << "playing";
    EXPECT_EQ(audio_cache_find("b.wav"), nullptr) << "the oldest that nothing plays";
    EXPECT_NE(audio_cache_find("c.wav"), nullptr);
    AudioSource c = file_request("c.wav");
    AudioSource *cs = audio_play_source(&c);
    AudioSource b = file_request("b.wav");
    EXPECT_EQ(audio_play_source(&b), nullptr) << "a, c and d play and fill the cache";
    for (AudioSource *s : { a, ds, cs }) {
        audio_stop_source(s);
    }
    for (const char *name : { "b.wav", "e.wav", "f.wav", "g.wav" }) {
        put_tone_wav(name, 1000);
        AudioSource r = file_request(name);
        audio_stop_source(audio_play_source(&r)); // each frees the oldest
    }
    EXPECT_EQ(audio_cache_find("a.wav"), nullptr);
    int freeing = 0;
    for (const std::string &text : log_texts(log_drain(), LOG_WARN)) {
        freeing += text == "Sounds take more than the 0 MB kept for them: sounds that aren't playing are freed, "
                           "oldest first, and decoded again when next played";
    }
    EXPECT_EQ(freeing, 1) << "said once, not at each of five evictions";
    audio_set_limits(0, 0);
    log_shutdown();
}

TEST_F(AudioTest, PlaybackFollowsTheMixerAndEndsOnceThePlaysOut)
{
    put_tone_wav();
    AudioSource r = file_request("tone.wav");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(source_state(s), AL_PLAYING);
    EXPECT_GT(render(0.2), 0.2f);
    audio_update_source(s);
    EXPECT_NEAR(s->applied_offset_s, 0.2, 0.001);
    EXPECT_FLOAT_EQ(s->requested_offset_s, s->applied_offset_s);
    EXPECT_FALSE(s->finished);
    render(0.31);
    EXPECT_LT(render(0.01), 1e-6f) << "silent once played out";
    audio_update_source(s);
    EXPECT_TRUE(s->finished);
}

TEST_F(AudioTest, NegativeOrNaNGainAndPitchPlayAsZeroInsteadOfFullVolume)
{
    put_tone_wav();
    struct Case { float gain, pitch; bool audible; };
    const Case cases[] = {
        { 1.0f, 1.0f, true }, { -1.0f, 1.0f, false }, { NAN, 1.0f, false }, { 0.0f, 1.0f, false },
    };
    for (const Case &c : cases) {
        AudioSource r = file_request("tone.wav");
        r.gain = c.gain;
        r.pitch = c.pitch;
        AudioSource *s = audio_play_source(&r);
        ASSERT_NE(s, nullptr);
        float peak = render(0.05);
        EXPECT_EQ(peak > 0.1f, c.audible) << "gain " << c.gain << " peak " << peak;
        ALfloat gain = -2;
        alGetSourcef(s->al_source, AL_GAIN, &gain);
        EXPECT_EQ(gain, c.audible ? 1.0f : 0.0f);
        audio_stop_source(s);
    }
    // A negative pitch holds the sound still rather than playing it at normal speed.
    AudioSource r = file_request("tone.wav");
    r.pitch = -2.0f;
    AudioSource *s = audio_play_source(&r);
    render(0.1);
    audio_update_source(s);
    EXPECT_LT(s->applied_offset_s, 0.01f);
}

TEST_F(AudioTest, PositionIsXZeroY)
{
    put_tone_wav();
    AudioSource r = file_request("tone.wav");
    r.x = 100;
    r.y = 50;
    r.z = 7;
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr);
    ALfloat p[3];
    alGetSource3f(s->al_source, AL_POSITION, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 100.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[2], 50.0f);
}

TEST_F(AudioTest, StaticSamplesPlayOnceOrLoop)
{
    std::vector<float> samples(4410 * 2);
    for (size_t i = 0; i < samples.size(); i++) {
        samples[i] = (float)test_tone((int)(i / 2), TEST_MIX_RATE);
    }
    AudioSource r;
    std::memset(&r, 0, sizeof r);
    r.input_kind = AUDIO_INPUT_STATIC;
    r.samples = samples.data();
    r.sample_count = (uint32_t)samples.size();
    r.channels = 2;
    r.rate = TEST_MIX_RATE;
    r.gain = r.pitch = 1.0f;
    AudioSource *once = audio_play_source(&r);
    r.looping = 1;
    AudioSource *looped = audio_play_source(&r);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(looped, nullptr);
    EXPECT_NEAR(once->length_s, 0.1, 1e-6);
    render(0.15);
    audio_update_source(once);
    audio_update_source(looped);
    EXPECT_TRUE(once->finished);
    EXPECT_FALSE(looped->finished);
    EXPECT_NEAR(looped->applied_offset_s, 0.05, 0.001);

    struct Bogus { uint32_t kind, channels, rate; const float *samples; } bogus[] = {
        { AUDIO_INPUT_STATIC, 3, TEST_MIX_RATE, samples.data() },
        { AUDIO_INPUT_STATIC, 2, 0, samples.data() },
        { AUDIO_INPUT_STATIC, 2, TEST_MIX_RATE, nullptr },
        { AUDIO_INPUT_DYNAMIC, 1, TEST_MIX_RATE, nullptr },
    };
    for (const Bogus &b : bogus) {
        r.input_kind = b.kind;
        r.channels = b.channels;
        r.rate = b.rate;
        r.samples = b.samples;
        r.producer = nullptr;
        EXPECT_EQ(audio_play_source(&r), nullptr);
        EXPECT_STREQ(SDL_GetError(), "bogus params supplied");
    }
    r.input_kind = 7;
    EXPECT_EQ(audio_play_source(&r), nullptr);
    EXPECT_STREQ(SDL_GetError(), "unkown audio source input type?!");
}

// A producer of `blocks` blocks of 0.05 s mono, then NULL.
struct ToneStream
{
    int blocks;
    int produced = 0;
    static float *produce(void *user, int *count)
    {
        ToneStream *t = (ToneStream *)user;
        if (t->produced == t->blocks) {
            return nullptr;
        }
        const int frames = TEST_MIX_RATE / 20;
        float *block = (float *)SDL_malloc(frames * sizeof(float));
        for (int i = 0; i < frames; i++) {
            block[i] = (float)test_tone(t->produced * frames + i, TEST_MIX_RATE);
        }
        t->produced++;
        *count = frames;
        return block;
    }
};

static AudioSource stream_request(ToneStream *t)
{
    AudioSource r;
    std::memset(&r, 0, sizeof r);
    r.input_kind = AUDIO_INPUT_DYNAMIC;
    r.producer = ToneStream::produce;
    r.producer_user = t;
    r.channels = 1;
    r.rate = TEST_MIX_RATE;
    r.gain = r.pitch = 1.0f;
    return r;
}

TEST_F(AudioTest, StreamsRefillTheirTwoBuffersUntilTheProducerStopsThenPlayOut)
{
    ToneStream t { 6 };
    AudioSource r = stream_request(&t);
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(t.produced, 2) << "both buffers filled at start";
    EXPECT_EQ(s->length_s, 0.0f);
    int ticks = 0;
    while (!s->finished && ticks < 100) {
        EXPECT_GT(render(0.02), 0.1f) << "tick " << ticks << ": never silent while samples are due";
        audio_update_source(s);
        ticks++;
    }
    EXPECT_TRUE(s->finished);
    EXPECT_EQ(t.produced, 6);
    EXPECT_TRUE(s->draining);
    EXPECT_NEAR(ticks, 15, 1) << "0.3 s of samples at 0.02 s per tick";
}

TEST_F(AudioTest, AStarvedStreamIsRestartedAndAnEmptyOneFinishesAtOnce)
{
    ToneStream t { 100 };
    AudioSource r = stream_request(&t);
    AudioSource *s = audio_play_source(&r);
    render(0.5); // far longer than the two queued buffers: the source runs dry and stops
    EXPECT_EQ(source_state(s), AL_STOPPED);
    audio_update_source(s);
    EXPECT_FALSE(s->finished);
    EXPECT_EQ(source_state(s), AL_PLAYING);
    EXPECT_GT(render(0.02), 0.1f);

    ToneStream none { 0 };
    r = stream_request(&none);
    AudioSource *empty = audio_play_source(&r);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->finished);
    EXPECT_TRUE(empty->paused);

    ToneStream one { 1 };
    r = stream_request(&one);
    AudioSource *single = audio_play_source(&r);
    EXPECT_TRUE(single->draining);
    render(0.06);
    audio_update_source(single);
    EXPECT_TRUE(single->finished) << "the one buffer played, then the source finished";
}

TEST_F(AudioTest, QuitStopsEverythingAndCanBeRepeated)
{
    put_tone_wav();
    AudioSource r = file_request("tone.wav");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr);
    audio_quit();
    EXPECT_EQ(audio_source_list(), nullptr);
    EXPECT_EQ(audio_cache_find("tone.wav"), nullptr);
    EXPECT_FALSE(audio_is_running());
    EXPECT_EQ(audio_play_source(&r), nullptr);
    audio_quit();
    ASSERT_EQ(audio_init_headless(TEST_MIX_RATE), 1) << "and it starts again";
}

static std::string read_raw(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The largest magnitude among the float samples the disk driver wrote.
static float float_peak(const std::string &bytes)
{
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    float peak = 0;
    for (float v : frames) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

// The SDL output: the driver SDL_AUDIODRIVER names, falling back to the dummy driver.
class AudioDeviceTest : public VfsTest
{
protected:
    std::string saved_driver;
    void SetUp() override
    {
        VfsTest::SetUp();
        const char *d = SDL_getenv("SDL_AUDIODRIVER");
        saved_driver = d ? d : "";
    }
    void TearDown() override
    {
        audio_quit();
        SDL_setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
        VfsTest::TearDown();
    }
};

TEST_F(AudioDeviceTest, AnUnusableDriverFallsBackToTheDummyDriver)
{
    SDL_setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    ASSERT_EQ(audio_init(), 1) << SDL_GetError();
    EXPECT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "dummy");
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
    EXPECT_TRUE(audio_has_float());
    EXPECT_EQ(audio_render(nullptr, 0), -1) << "SDL mixes; nobody else may";
}

TEST_F(AudioDeviceTest, TheDiskDriverCapturesTheMixedOutput)
{
    std::string raw = (dir / "out.raw").string();
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    ASSERT_EQ(audio_init(), 1) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    int rate = 48000;
    put("tone.wav", make_wav(rate, 1, 16, rate / 5, [rate](int f, int) { return test_tone(f, rate); }));
    AudioSource r = file_request("tone.wav");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    // The device plays in real time, slower on a loaded machine: the bound only ends a sound
    // that never finishes.
    for (int i = 0; i < 1500 && !s->finished; i++) {
        SDL_Delay(20);
        audio_update_source(s);
    }
    EXPECT_TRUE(s->finished) << "the sound never played out";
    audio_quit();
    SDL_setenv("SDL_DISKAUDIOFILE", "", 1);

    std::string bytes = read_raw(raw);
    ASSERT_GE(bytes.size(), (size_t)rate / 5 * 8) << "at least the sound's 0.2 s as stereo floats";
    float peak = float_peak(bytes);
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.8f);
}

// Start-up opens the output on a thread and goes on without it: the first sound must wait for
// the device rather than be lost, and the fallback must not write the environment, which
// other threads read meanwhile.
TEST_F(AudioDeviceTest, ASoundStartedWhileTheDeviceOpensInTheBackgroundStillPlays)
{
    std::string raw = (dir / "early.raw").string();
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    int rate = 48000;
    put("tone.wav", make_wav(rate, 1, 16, rate / 5, [rate](int f, int) { return test_tone(f, rate); }));
    audio_init_begin();
    AudioSource r = file_request("tone.wav");
    AudioSource *s = audio_play_source(&r);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(audio_init_poll(), 1) << "playing joined the opening thread";
    for (int i = 0; i < 1500 && !s->finished; i++) {
        SDL_Delay(20);
        audio_update_source(s);
    }
    EXPECT_TRUE(s->finished);
    audio_quit();
    SDL_setenv("SDL_DISKAUDIOFILE", "", 1);

    EXPECT_GT(float_peak(read_raw(raw)), 0.2f) << "the tone reached the device";
}

TEST_F(AudioDeviceTest, TheBackgroundOpenFallsBackToTheDummyDriverWithoutWritingTheEnvironment)
{
    SDL_setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    audio_init_begin();
    ASSERT_EQ(audio_init_wait(), 1) << SDL_GetError();
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
    EXPECT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "no_such_driver");
    EXPECT_TRUE(audio_has_float());
    EXPECT_EQ(audio_init_poll(), 1) << "once joined, the answer stays";
    audio_quit();
    EXPECT_FALSE(audio_is_running());

    // Shutting down while the thread may still be opening waits for it and closes what it made;
    // the output can then be opened again.
    audio_init_begin();
    audio_quit();
    EXPECT_FALSE(audio_is_running());
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr) << "the named driver was stopped too";
    ASSERT_EQ(audio_init(), 1) << SDL_GetError();
}

TEST_F(AudioTest, PastOpenALsSourceLimitASoundFailsToStartInsteadOfDrivingNoSource)
{
    put_tone_wav();
    AudioSource r = file_request("tone.wav");
    std::vector<AudioSource *> started;
    AudioSource *s;
    while (started.size() < 1000 && (s = audio_play_source(&r)) != nullptr) {
        started.push_back(s);
    }
    ASSERT_LT(started.size(), 1000u);
    EXPECT_GE(started.size(), 64u);
    EXPECT_EQ(audio_cache_find("tone.wav")->ref_count, (int32_t)started.size()) << "the failed start holds no reference";
    audio_stop_source(started.back());
    EXPECT_NE(audio_play_source(&r), nullptr) << "a stopped source makes room";
}
