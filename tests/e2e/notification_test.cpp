// The notification strip in the real executable: black along the bottom while a
// notification shows, gone once it ends, never for a subdued one or in a production run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"

constexpr uint32_t BACKGROUND = 0xE6E6E6FFu;
constexpr uint32_t BLACK = 0x000000FFu;

// The screenshot's path: the game directory in development, the write directory below HOME
// in a production run.
static std::string find_shot(const E2eRun &run, const std::string &name)
{
    if (std::filesystem::exists(run.game_dir + "/" + name)) {
        return run.game_dir + "/" + name;
    }
    std::error_code ec;
    for (auto &entry : std::filesystem::recursive_directory_iterator(run.home, ec)) {
        if (entry.path().filename() == name) {
            return entry.path().string();
        }
    }
    return "";
}

TEST(NotificationStrip, ShowsWhileTheNotificationLastsAndOnlyWhenItShould)
{
    // The logo comes from the engine's own archive: a blue-grey pixel of its square.
    constexpr uint32_t LOGO = 0x1E285AFFu;
    struct Case { const char *mode; bool production; uint32_t at_30, logo_at_30; } cases[] = {
        { "loud", false, BLACK, LOGO },
        { "subdued", false, BACKGROUND, LOGO },
        { "loud", true, BACKGROUND, BACKGROUND },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.production ? " production" : " development"));
        E2eOptions o;
        o.fixture = "notification_strip";
        o.args = { "{game}" };
        if (c.production) {
            o.args.push_back("--production");
        }
        o.files = { { "mode.txt", c.mode } };
        o.timeout_s = 90;
        E2eRun run = e2e_run(o);
        ASSERT_FALSE(run.timed_out);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string early = find_shot(run, "shot30.png");
        std::string late = find_shot(run, "shot400.png");
        ASSERT_NE(early, "");
        ASSERT_NE(late, "");
        E2ePng at_30 = e2e_load_png(early);
        E2ePng at_400 = e2e_load_png(late);
        EXPECT_EQ(e2e_pixel(at_30, 1000, 710), c.at_30);
        EXPECT_EQ(e2e_pixel(at_30, 1000, 670), BACKGROUND) << "above the strip";
        EXPECT_EQ(e2e_pixel(at_30, 12, 700), c.logo_at_30);
        EXPECT_EQ(e2e_pixel(at_400, 12, 700), BACKGROUND);
        EXPECT_EQ(e2e_pixel(at_400, 1000, 710), BACKGROUND);
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}
