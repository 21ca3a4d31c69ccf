// A window taken away by another program, as xkill does (its connection to the X server killed)
// or by destroying it: the run ends as a closed window ends it, with the sound device open at the
// time, where the window system's library used to end the process and OpenAL asserted. Skipped
// when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "harness.h"
#include "x_display.h"

class WindowLostE2e : public XWindowTest
{
};

// A mono 16-bit WAV file of a 440 Hz tone.
static std::string tone_wav(double seconds, int rate = 44100)
{
    std::string pcm;
    for (int i = 0; i < (int)(seconds * rate); i++) {
        int16_t v = (int16_t)(16000 * std::sin(2 * M_PI * 440.0 * i / rate));
        pcm.append((const char *)&v, 2);
    }
    auto u32 = [](uint32_t v) { return std::string((const char *)&v, 4); };
    auto u16 = [](uint16_t v) { return std::string((const char *)&v, 2); };
    return "RIFF" + u32(36 + (uint32_t)pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32((uint32_t)pcm.size()) + pcm;
}

TEST_F(WindowLostE2e, AKilledOrDestroyedWindowShutsDownAsAClosedOneDoes)
{
    // windowkill is xkill's XKillClient; windowclose destroys the window.
    for (const char *how : { "windowkill", "windowclose" }) {
        E2eOptions o = window_game("window_lost");
        o.env.push_back("SDL_AUDIODRIVER=dummy");
        o.files = { { "sounds/tone.wav", tone_wav(0.5) } };
        std::string driven, stage;
        o.while_running = [&](pid_t, const E2eRun &r) {
            if (!focus_when_ready(r, "Window Lost Test", &driven)) {
                stage = "the game never got ready";
                return;
            }
            driven += x_display_xdotool(x.display, std::string(how) + " " + window);
        };
        run = e2e_run(o);
        ASSERT_EQ(stage, "") << how << driven;
        EXPECT_FALSE(run.timed_out) << how;
        EXPECT_EQ(run.signal, 0) << how << ": " << run.err;
        EXPECT_EQ(run.exit_code, 0) << how << ": " << run.err;
        EXPECT_EQ(run.err.find("Assertion"), std::string::npos) << how << ": " << run.err;
        std::string log = e2e_read_file(run.install_dir + "/logs/windowlost.log");
        EXPECT_NE(log.find("The window was lost to another program: quitting."), std::string::npos) << how << log;
        std::string last = log.substr(0, log.find_last_not_of('\n') + 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_NE(last.find("Logging shutting down"), std::string::npos) << how << ": the log's last line: " << last;
        EXPECT_EQ(e2e_read_file(run.install_dir + "/logs/console_history.txt"), "$lost_marker = 1\n")
            << how << ": the history, written again at quit";
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}
