// target_once.h - what the target_once fixture game needs and shows: its images, written by the
// test (solid colours, each tile its own), and the reading of its screenshots. Shared by the
// headless test (target_once_test.cpp) and the renderer parity test, which runs it on each
// renderer under an X server.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace target_once {

struct Rgb
{
    int r, g, b;
};

inline Rgb small_tile(int i) { return Rgb{ 10 + i * 15, 200 - i * 10, 40 + i * 12 }; }
inline Rgb large_tile(int i) { return Rgb{ 250 - i * 12, 30 + i * 13, 200 - i * 5 }; }
constexpr Rgb BIG = { 30, 200, 90 };
constexpr Rgb LATE = { 240, 200, 20 };
// The target drawn over: red at alpha 128 over transparent black, then blue at alpha 128, shown
// over the black screen. Blue drawn twice over the red would show (28, 0, 168).
constexpr Rgb OVER_ONCE = { 48, 0, 96 };

// A side x side PNG of one colour (a few kilobytes).
inline std::string solid_png(unsigned side, Rgb c)
{
    std::vector<uint8_t> pixels((size_t)side * side * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = (unsigned char)c.r;
        pixels[i + 1] = (unsigned char)c.g;
        pixels[i + 2] = (unsigned char)c.b;
        pixels[i + 3] = 255;
    }
    return e2e_png(side, side, pixels);
}

inline std::vector<std::pair<std::string, std::string>> files()
{
    std::vector<std::pair<std::string, std::string>> f;
    for (int i = 0; i < 16; i++) {
        f.push_back({ "sprites/small" + std::to_string(i) + ".png", solid_png(512, small_tile(i)) });
        f.push_back({ "sprites/large" + std::to_string(i) + ".png", solid_png(1024, large_tile(i)) });
    }
    f.push_back({ "sprites/big.png", solid_png(2048, BIG) });
    f.push_back({ "sprites/late.png", solid_png(4096, LATE) });
    return f;
}

// What one screenshot shows.
struct Seen
{
    int small = 0, large = 0; // tiles of each target in their own colour
    bool big = false, late = false;
    Rgb over = { 0, 0, 0 }; // the left half of the target drawn over
    bool all() const { return small == 16 && large == 16 && big && late; }
};

inline bool near(const E2ePng &shot, unsigned x, unsigned y, Rgb c, int tolerance = 3)
{
    uint32_t p = e2e_pixel(shot, x, y);
    return std::abs((int)(p >> 24) - c.r) <= tolerance && std::abs((int)((p >> 16) & 255) - c.g) <= tolerance &&
           std::abs((int)((p >> 8) & 255) - c.b) <= tolerance;
}

// The screen shows each 1280 x 720 tile target at half size, :small in the top-left quarter and
// :large in the top-right; :big at (100, 100) and the target drawn over at (700, 150), from the
// bottom left.
inline Seen look(const E2ePng &shot)
{
    Seen s;
    for (int i = 0; i < 16; i++) {
        unsigned x = (unsigned)(i % 4) * 160 + 80, y = 720 - (360 + (unsigned)(i / 4) * 90 + 45);
        s.small += near(shot, x, y, small_tile(i));
        s.large += near(shot, 640 + x, y, large_tile(i));
    }
    s.big = near(shot, 200, 520, BIG);
    s.late = near(shot, 850, 520, LATE);
    uint32_t p = e2e_pixel(shot, 750, 520);
    s.over = Rgb{ (int)(p >> 24), (int)((p >> 16) & 255), (int)((p >> 8) & 255) };
    return s;
}

// Runs the fixture with the options' environment and waits for a screenshot that shows every
// image (60 s at most: a guard, not a measure), then ends the run. Answers that screenshot's
// path, or "" when none came; *last is what the last one read showed.
inline std::string run_until_drawn(E2eRun *run, E2eOptions o, Seen *last)
{
    o.fixture = "target_once";
    o.args = { "{game}" };
    o.files = files();
    o.timeout_s = 120;
    std::string found;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        int next = 20;
        for (int waited_ms = 0; waited_ms < 60000 && found.empty();) {
            std::string path = r.game_dir + "/shot_" + std::to_string(next) + ".png";
            E2ePng shot = std::filesystem::exists(path) ? e2e_load_png(path) : E2ePng{};
            if (shot.width != 1280 || shot.height != 720) {
                usleep(50 * 1000); // not taken yet, or still being written
                waited_ms += 50;
                continue;
            }
            *last = look(shot);
            if (last->all()) {
                found = path;
            }
            next += 20;
        }
        kill(pid, SIGTERM);
    };
    *run = e2e_run(o);
    return found;
}

} // namespace target_once
