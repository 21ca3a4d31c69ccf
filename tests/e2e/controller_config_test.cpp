// The binding screen in the real executable: a virtual joystick SDL has no mapping for is
// plugged in by the game (a native extension), the screen opens and holds the game's tick,
// SDL's own button, axis, hat and key events bind it and save it; the mapping line lands in
// the write directory and the pad is player one's controller, and at a second start the
// saved line makes it a controller at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"

using ControllerConfigTest = E2eTest;

static const char PAIRS[] = "a:b0,b:b1,x:b2,y:b3,leftx:a0,-lefty:h0.1,+lefty:b4,leftstick:b5,-rightx:b6,"
                            "+rightx:b7,-righty:b8,+righty:b9,rightstick:b10,leftshoulder:b11,lefttrigger:b12,"
                            "rightshoulder:b13,righttrigger:b14,dpup:b15,dpright:b16,dpdown:b17,dpleft:b18,back:b19,"
                            "start:b20";

static bool is_hex_guid(const std::string &s)
{
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

static void expect_near(uint32_t rgba, int r, int g, int b, const char *what)
{
    int got[3] = { (int)(rgba >> 24), (int)(rgba >> 16 & 255), (int)(rgba >> 8 & 255) };
    int want[3] = { r, g, b };
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(got[i], want[i], 6) << what << ": 0x" << std::hex << rgba;
    }
}

TEST_F(ControllerConfigTest, AnUnknownJoystickIsBoundSavedAndAttachedAgainAtTheNextStart)
{
    std::string pad = e2e_read_file(TESSAROVEN_VIRTUAL_PAD_EXT);
    ASSERT_FALSE(pad.empty());
    E2eOptions o;
    o.fixture = "controller_config";
    o.args = { "{game}", "--set", "controller.config_ui", "0" };
    o.files = { { "native/pad.so", pad } };
    // The dummy video driver's window never has the keyboard focus, and SDL drops joystick
    // events of an unfocused application unless told otherwise.
    o.env = { "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1" };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string report = e2e_read_file(run.game_dir + "/report.txt");
    int open_ticks = -1, closing_ticks = -2;
    size_t held = report.find("game ticks while open ");
    ASSERT_NE(held, std::string::npos) << report;
    ASSERT_EQ(sscanf(report.c_str() + held, "game ticks while open %d %d", &open_ticks, &closing_ticks), 2) << report;
    EXPECT_EQ(open_ticks, closing_ticks) << "the game's tick count stops while the screen is open";
    EXPECT_EQ(report.substr(0, held), "attached true\nscreen opened true\n");
    EXPECT_NE(report.find("controller one connected true\nbutton 0 is a\n"), std::string::npos) << report;

    // Development build: the write directory is the installation directory.
    std::string mappings = e2e_read_file(run.install_dir + "/user_controller_mappings.txt");
    ASSERT_GT(mappings.size(), 33u) << "saved in the write directory";
    EXPECT_TRUE(is_hex_guid(mappings.substr(0, 32))) << mappings;
    EXPECT_EQ(mappings.substr(32), std::string(",Tessaroven Test Pad,platform:Linux,") + PAIRS + "\r\n");
    std::string log = e2e_read_file(run.install_dir + "/logs/controllerconfig.log");
    EXPECT_NE(log.find("Assigned to: player 1"), std::string::npos) << log;

    E2ePng shot = e2e_load_png(run.game_dir + "/steady.png");
    ASSERT_EQ(shot.width, 1280u) << "a screenshot while the screen was steady";
    expect_near(e2e_pixel(shot, 10, 10), 255, 255, 255, "the white canvas");
    expect_near(e2e_pixel(shot, 640, 400), 214, 218, 224, "the controller's shell");
    expect_near(e2e_pixel(shot, 939, 418), 86, 150, 96, "the A button");
    expect_near(e2e_pixel(shot, 338, 377), 74, 79, 90, "the D-pad");

    E2eOptions again = o;
    again.files.push_back({ "second.txt", "yes" });
    // The first start's file, found by start-up through the search path.
    again.files.push_back({ "user_controller_mappings.txt", mappings });
    E2eRun second = e2e_run(again);
    std::string second_report = e2e_read_file(second.game_dir + "/report.txt");
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second_report.rfind("attached true\nscreen opened false\n", 0), 0u) << second_report;
    EXPECT_NE(second_report.find("controller one connected true\nbutton 0 is a\n"), std::string::npos) << second_report;
    if (!HasFailure()) {
        e2e_cleanup(second);
    }
}
