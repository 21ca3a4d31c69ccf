// Sounds in args.audio with the real executable: entries gain cptr, length and playtime, end
// and leave the Hash; malformed ones go at once; the disk driver captures what was mixed.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "harness.h"

// A mono 16-bit WAV file: a half-scale 440 Hz tone.
static std::string tone_wav(double seconds, int rate = 44100)
{
    int frames = (int)(seconds * rate);
    std::string pcm;
    for (int i = 0; i < frames; i++) {
        int16_t v = (int16_t)(16000 * std::sin(2 * M_PI * 440.0 * i / rate));
        pcm.append((const char *)&v, 2);
    }
    auto u32 = [](uint32_t v) { return std::string((const char *)&v, 4); };
    auto u16 = [](uint16_t v) { return std::string((const char *)&v, 2); };
    return "RIFF" + u32(36 + (uint32_t)pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32((uint32_t)pcm.size()) + pcm;
}

using AudioTest = E2eTest;

// Sound time and the engine's clock both run in real time, and a loaded machine only slows
// either: the device mixes at most a few buffers ahead of the clock, so no playtime may run more
// than LOOKAHEAD_S ahead of the clock, and the tone can't end before its half second, less that.
TEST_F(AudioTest, EntriesPlayReportAndLeaveWhenDoneEvenWithAnUnusableDriver)
{
    const double LENGTH_S = 0.5, LOOKAHEAD_S = 0.1;
    for (const char *driver : { "dummy", "no_such_driver" }) {
        E2eOptions o;
        o.fixture = "sounds";
        o.args = { "{game}" };
        o.files = { { "sounds/tone.wav", tone_wav(LENGTH_S) } };
        o.env = { std::string("SDL_AUDIODRIVER=") + driver };
        run = e2e_run(o);
        EXPECT_EQ(run.exit_code, 0) << driver;
        EXPECT_EQ(run.err.find("Startup failure!"), std::string::npos) << driver;
        EXPECT_EQ(e2e_read_file(run.game_dir + "/started.txt"),
                  "[FFI::CPtr, 0.5, Float, Float, false, [:loop, :tone]]")
            << driver << ": missing, malformed and input-less entries are gone; two sources";
        std::istringstream seen(e2e_read_file(run.game_dir + "/playtimes.txt"));
        double playtime, previous = 0, most = 0;
        long ms, steps = 0;
        while (seen >> playtime >> ms) {
            steps++;
            EXPECT_GE(playtime, previous) << driver << ", step " << steps;
            EXPECT_LT(playtime, LENGTH_S) << driver << ", step " << steps;
            EXPECT_LE(playtime, ms / 1000.0 + LOOKAHEAD_S) << driver << ": ahead of the clock at " << ms << " ms";
            previous = playtime;
            most = std::max(most, playtime);
        }
        EXPECT_GT(most, 0.0) << driver << ": the playtime never moved in " << steps << " steps";
        std::string gone = e2e_read_file(run.game_dir + "/gone.txt");
        ASSERT_FALSE(gone.empty()) << driver;
        EXPECT_NE(gone.find("[:loop]"), std::string::npos) << "the looping twin stays: " << gone;
        long gone_ms = std::atol(gone.c_str() + gone.rfind(' ') + 1);
        EXPECT_GE(gone_ms, (LENGTH_S - LOOKAHEAD_S) * 1000) << driver << ": gone before it could have played: " << gone;
        e2e_cleanup(run);
    }
}

static double peak_of_float_file(const std::string &bytes)
{
    double peak = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        float f;
        memcpy(&f, bytes.data() + i, 4);
        if (std::isfinite(f)) {
            peak = std::max(peak, (double)std::fabs(f));
        }
    }
    return peak;
}

TEST_F(AudioTest, TheDiskDriverCapturesTheMixAndGainZeroIsSilence)
{
    // quiet: gain 0; malformed: the tone goes through outputs.sounds beside an entry that
    // can't be parsed, which is refused with its log line while the tone still plays.
    for (const char *variant : { "loud", "quiet", "malformed" }) {
        bool quiet = std::string(variant) == "quiet", malformed = std::string(variant) == "malformed";
        E2eOptions o;
        o.fixture = "sound_out";
        o.args = { "{game}" };
        o.files = { { "sounds/tone.wav", tone_wav(0.2) } };
        if (quiet || malformed) {
            o.files.push_back({ std::string(variant) + ".txt", "1" });
        }
        std::string out = "/tmp/tessaroven-disk-audio-" + std::to_string(getpid()) + "-" + variant + ".raw";
        o.env = { "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out };
        run = e2e_run(o);
        EXPECT_EQ(run.exit_code, 0) << variant;
        std::string bytes = e2e_read_file(out);
        std::remove(out.c_str());
        ASSERT_GT(bytes.size(), 48000u) << "a second of stereo float output";
        double peak = peak_of_float_file(bytes);
        if (quiet) {
            EXPECT_EQ(peak, 0.0);
        } else {
            EXPECT_GT(peak, 0.2) << variant;
            EXPECT_LT(peak, 0.8) << variant;
        }
        std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
        EXPECT_EQ(log.find("An entry of outputs.sounds was refused.") != std::string::npos, malformed) << log;
        EXPECT_EQ(log.find("EXCEPTION"), std::string::npos) << log;
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

TEST_F(AudioTest, OutputsSoundsBecomeEntriesAndMusicStartsOnce)
{
    E2eOptions o;
    o.fixture = "sound_queue";
    o.args = { "{game}" };
    o.files = { { "sounds/tone.wav", tone_wav(1.0) },
                { "sounds/music.ogg", e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) + "/../data/audio/tone.ogg") } };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(e2e_read_file(run.game_dir + "/tick2.txt"),
              "[[:VYR_LEGACY_AUDIO_API_MUSIC, :VYR_LEGACY_AUDIO_API_SOUND_1, :VYR_LEGACY_AUDIO_API_SOUND_2], "
              "[FFI::CPtr, FFI::CPtr, FFI::CPtr]]");
    EXPECT_EQ(e2e_read_file(run.game_dir + "/tick10.txt"), "[true, true]")
        << "repeated requests for the current music don't restart it";
}

TEST_F(AudioTest, TheQuittingTicksFrameIsDrawnWhileALoopingSoundsDeviceCloses)
{
    // disk: a device that plays in real time, as a sound card does.
    for (const char *driver : { "dummy", "disk" }) {
        E2eOptions o;
        o.fixture = "quit_while_playing";
        o.args = { "{game}" };
        o.files = { { "sounds/tone.wav", tone_wav(0.5) } };
        std::string out = "/tmp/tessaroven-quit-audio-" + std::to_string(getpid()) + ".raw";
        o.env = { std::string("SDL_AUDIODRIVER=") + driver, "SDL_DISKAUDIOFILE=" + out };
        run = e2e_run(o);
        std::remove(out.c_str());
        EXPECT_EQ(run.exit_code, 0) << driver << run.err;
        E2ePng shot = e2e_load_png(run.game_dir + "/shot.png");
        ASSERT_EQ(shot.width, 1280u) << driver;
        EXPECT_EQ(e2e_pixel(shot, 640, 360) >> 8, 0xFF0000u) << driver;
        EXPECT_EQ(e2e_read_file(run.install_dir + "/logs/console_history.txt"), "$quit_marker = 1\n")
            << driver << ": the history, written again at quit";
        std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
        EXPECT_EQ(log.find("EXCEPTION"), std::string::npos) << log;
        std::string last = log.substr(0, log.find_last_not_of('\n') + 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_NE(last.find("Logging shutting down"), std::string::npos) << "the log's last line: " << last;
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

// MP3 frames of 24 bytes that each decode to 576 stereo frames of silence (4,608 bytes): 2.6 MB
// of them decode to 507 MB, which took the tick ten seconds when it decoded them itself.
static std::string mp3_bomb(int frames)
{
    std::string frame = std::string("\xFF\xF3\x14\x00", 4) + std::string(20, '\0');
    std::string out;
    for (int i = 0; i < frames; i++) {
        out += frame;
    }
    return out;
}

// A WAV of 705 KB (more than a tick decodes) asked the tick after the long sound starts while
// that one still decodes: the steps it took are in the message.
TEST_F(AudioTest, TheGameStepsOnWhileALongSoundDecodesAndItStartsWhereAsked)
{
    E2eOptions o;
    o.fixture = "sound_decoding";
    o.args = { "{game}" };
    o.files = { { "sounds/long.mp3", mp3_bomb(110000) }, { "sounds/effect.wav", tone_wav(8.0) } };
    o.env = { "SDL_AUDIODRIVER=dummy" };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string effect = e2e_read_file(run.game_dir + "/effect.txt");
    EXPECT_EQ(effect.substr(effect.find(',') + 1), " true]") << "[steps to start, long sound still decoding]: " << effect;
    std::string report = e2e_read_file(run.game_dir + "/decoding.txt");
    ASSERT_FALSE(report.empty()) << run.err;
    // Writing 507 MB and handing it to the mixer takes far longer than two ticks anywhere.
    int loading_ticks = std::atoi(report.c_str() + 1);
    EXPECT_GE(loading_ticks, 2) << report;
    size_t last = report.rfind(',');
    ASSERT_NE(last, std::string::npos) << report;
    EXPECT_EQ(report.substr(report.find(','), last - report.find(',')), ", \"[FFI::CPtr, 0.0, 1.5]\", 2640")
        << "cptr, length 0.0 and the playtime asked for while it decodes; then its length (" << report << ")";
    // The mixer may already have played a little of it by the tick that reads it back, more so on
    // a loaded machine; a sound started from its beginning would read under 1.5.
    double playtime = std::atof(report.c_str() + last + 1);
    EXPECT_GE(playtime, 1.5) << report;
    EXPECT_LT(playtime, 2640.0) << report;
    e2e_cleanup(run);

    // Quitting while it decodes: the loading queue's work is stopped, and the run ends as any does.
    o.files.push_back({ "quit_early.txt", "3" });
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(e2e_file_exists(run.game_dir + "/decoding.txt")) << "it quit before the sound started";
    std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
    EXPECT_NE(log.find("Logging shutting down"), std::string::npos) << log;
    e2e_cleanup(run);
}

// A stereo IMA ADPCM WAV file of 2,048-byte blocks of noise: 127 MB that decode to 506 MB.
static std::string adpcm_wav(uint32_t blocks)
{
    const uint32_t block = 2048, per_block = 2041, rate = 44100, data_bytes = block * blocks;
    auto u32 = [](uint32_t v) { return std::string((const char *)&v, 4); };
    auto u16 = [](uint16_t v) { return std::string((const char *)&v, 2); };
    std::string fmt = u16(0x11) + u16(2) + u32(rate) + u32(rate * block / per_block) + u16(block) + u16(4) + u16(2) +
                      u16(per_block);
    std::string wav = "RIFF" + u32((uint32_t)(4 + 8 + fmt.size() + 8 + data_bytes)) + "WAVEfmt " +
                      u32((uint32_t)fmt.size()) + fmt + "data" + u32(data_bytes);
    size_t at = wav.size();
    wav.resize(at + data_bytes);
    for (uint32_t seed = 1; at < wav.size(); at += 4) {
        seed = seed * 1664525u + 1013904223u;
        std::memcpy(&wav[at], &seed, 4);
    }
    return wav;
}

// The quit half a second in, while the sound decodes: the decoder stops within a slice of the file,
// and the run ends as any does. SDL's loader, given the whole file in one call, takes seconds over
// it whatever is asked meanwhile.
TEST_F(AudioTest, QuittingWhileALargeAdpcmWavDecodesEndsTheRun)
{
    E2eOptions o;
    o.fixture = "sound_decoding";
    o.args = { "{game}" };
    o.files = { { "long_input.txt", "sounds/long.wav" }, { "quit_early.txt", "30" } };
    o.files.emplace_back("sounds/long.wav", adpcm_wav(65024));
    o.env = { "SDL_AUDIODRIVER=dummy" };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/quit.txt"), "true") << "the quit came while the sound decoded";
    EXPECT_FALSE(e2e_file_exists(run.game_dir + "/decoding.txt")) << "it quit before the sound started";
    std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
    EXPECT_NE(log.find("Logging shutting down"), std::string::npos) << log;
    e2e_cleanup(run);
}

// The costly_sounds game on `copies` copies of an Ogg file whose setup header names 1,048,576
// codebook entries (each codebook and the file at the engine's limits), all started in one tick.
// quit_after_ms > 0: SIGTERM that long after they start (or once three ticks have followed them),
// answering in *quit_to_exit_ms how long the run took to end from the signal.
static E2eRun run_costly_sounds(int copies, int quit_after_ms, double *quit_to_exit_ms)
{
    E2eOptions o;
    o.fixture = "costly_sounds";
    o.args = { "{game}" };
    o.env = { "SDL_AUDIODRIVER=dummy" };
    o.timeout_s = 300;
    std::string ogg = e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) + "/../data/audio/codebooks_16.ogg");
    std::string inputs;
    for (int i = 0; i < copies; i++) {
        std::string path = "sounds/copy" + std::to_string(i) + ".ogg";
        o.files.push_back({ path, ogg });
        inputs += path + "\n";
    }
    o.files.push_back({ "inputs.txt", inputs });
    std::chrono::steady_clock::time_point signalled;
    if (quit_after_ms > 0) {
        o.while_running = [&](pid_t pid, const E2eRun &r) {
            if (e2e_wait_for(r.game_dir + "/burst.txt", "yes", 60000)) {
                auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(quit_after_ms);
                while (e2e_ticks(r) < 3 && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            signalled = std::chrono::steady_clock::now();
            kill(pid, SIGTERM);
        };
    }
    E2eRun run = e2e_run(o);
    if (quit_to_exit_ms) {
        *quit_to_exit_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - signalled).count();
    }
    return run;
}

// "ticks since, still loading, started, ticks with some loading, longest tick ms" from ticks.txt.
static std::vector<long> costly_sounds_report(const E2eRun &run)
{
    std::istringstream line(e2e_ticks_line(run));
    std::vector<long> fields;
    for (long v; line >> v;) {
        fields.push_back(v);
    }
    return fields;
}

// A hundred copies of a 554-byte Ogg file inside both codebook limits, started in one tick: the
// tick decoded them all in line, holding it 16.5 s. Their setup headers now cost more than the
// tick's in-line budget, so they are decoded on the loading queue while the game ticks on, and
// every one starts; a quit while they are queued ends the run at once (it waited 3.9 s for the
// tick, or the quit watch's 5 s).
TEST_F(AudioTest, ManyCostlySoundsInOneTickLeaveItTickingAndAQuitEndsThemAtOnce)
{
    run = run_costly_sounds(100, 0, nullptr);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<long> report = costly_sounds_report(run);
    ASSERT_EQ(report.size(), 5u) << e2e_ticks_line(run);
    EXPECT_EQ(report[2], 100) << "every sound started: " << e2e_ticks_line(run);
    EXPECT_GE(report[3], 10) << "ticks the game took while they were decoded: " << e2e_ticks_line(run);
    std::string log = e2e_read_file(run.install_dir + "/logs/costlysounds.log");
    EXPECT_EQ(log.find("is not played"), std::string::npos) << log;
    if (!HasFailure()) {
        e2e_cleanup(run);
    }

    double quit_ms = 0;
    run = run_costly_sounds(100, 3000, &quit_ms);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    report = costly_sounds_report(run);
    ASSERT_EQ(report.size(), 5u) << "the game ticked after starting them: " << e2e_ticks_line(run);
    EXPECT_GT(report[1], 0) << "the quit came while sounds were queued: " << e2e_ticks_line(run);
    // A job under way stops once the codebooks it builds are built: a fraction of a second.
    EXPECT_LT(quit_ms, 2500.0) << "from SIGTERM to the end of the run";
    log = e2e_read_file(run.install_dir + "/logs/costlysounds.log");
    EXPECT_NE(log.find("Logging shutting down"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not played"), std::string::npos) << "a stopped decode refuses no file: " << log;
}
