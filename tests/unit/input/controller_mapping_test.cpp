// The user's mapping file: a line with a line break or NUL is refused whole, a good line is
// added to SDL and appended ending in "\r\n" (also after a last line without one), and what is
// written, or was written with "\n" alone before, reads back at the next start with its last
// pair intact.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL.h>
#include <physfs.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "input/controller_mapping.h"
#include "unit/log_capture.h"

static const char GUID[] = "0300000012ab000034cd000001000000";

class ControllerMappingTest : public ::testing::Test
{
protected:
    std::string dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/tessaroven-unit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }

    void TearDown() override
    {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); // forgets every mapping added
        std::filesystem::remove_all(dir);
    }

    std::string file() const
    {
        std::ifstream in(dir + "/" + CONTROLLER_USER_MAPPINGS, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The mapping SDL holds for GUID, or "" for none.
    static std::string held()
    {
        char *m = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(GUID));
        std::string text = m ? m : "";
        SDL_free(m);
        return text;
    }
};

TEST_F(ControllerMappingTest, ALineWithABreakOrNulIsRefusedWhole)
{
    std::string base = std::string(GUID) + ",Pad,platform:Linux,a:b0";
    const std::string bad[] = { base + "\n", base + "\r", base + "\nother,line", base + std::string("\0,b:b1", 6) };
    for (const std::string &line : bad) {
        EXPECT_EQ(controller_mapping_add(dir.c_str(), line.data(), line.size()), -1);
        EXPECT_NE(std::string(SDL_GetError()).find("one line"), std::string::npos) << SDL_GetError();
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + CONTROLLER_USER_MAPPINGS));
    EXPECT_EQ(held(), "");
}

TEST_F(ControllerMappingTest, LinesAreAppendedEndingInCrLfAfterWhatTheFileHeld)
{
    struct Case { const char *before; const char *after; } cases[] = {
        { nullptr, "" },
        { "", "" },
        { "# mine\r\n", "# mine\r\n" },
        { "# mine\n", "# mine\n" },
        { "# mine", "# mine\r\n" }, // a last line without a line end keeps its own line
    };
    std::string line = std::string(GUID) + ",Pad,platform:Linux,a:b0,start:b9";
    for (const Case &c : cases) {
        std::filesystem::remove(dir + "/" + CONTROLLER_USER_MAPPINGS);
        if (c.before) {
            std::ofstream(dir + "/" + CONTROLLER_USER_MAPPINGS, std::ios::binary) << c.before;
        }
        EXPECT_EQ(controller_mapping_add(dir.c_str(), line.data(), line.size()), 0) << SDL_GetError();
        EXPECT_EQ(file(), std::string(c.after) + line + "\r\n") << (c.before ? c.before : "(no file)");
    }
    EXPECT_NE(held().find("start:b9"), std::string::npos) << held();
}

TEST_F(ControllerMappingTest, WithoutAWriteDirectoryTheMappingStillHoldsForThisRun)
{
    std::string line = std::string(GUID) + ",Pad,platform:Linux,a:b0";
    EXPECT_EQ(controller_mapping_add(nullptr, line.data(), line.size()), -1);
    EXPECT_NE(held().find("a:b0"), std::string::npos);
}

TEST_F(ControllerMappingTest, TheSavedLineReadsBackAtTheNextStartWithItsLastPairIntact)
{
    std::string line = std::string(GUID) + ",Pad,platform:Linux,a:b0,start:b9";
    ASSERT_EQ(controller_mapping_add(dir.c_str(), line.data(), line.size()), 0);
    std::string second = std::string(GUID).replace(0, 2, "05") + ",Pad Two,platform:Linux,a:b1,back:b7";
    ASSERT_EQ(controller_mapping_add(dir.c_str(), second.data(), second.size()), 0);
    std::string written = file();
    std::string before_crlf = line + "\n" + second + "\n"; // as earlier versions wrote it

    std::string path = dir + "/" + CONTROLLER_USER_MAPPINGS;
    for (const std::string &text : { written, before_crlf }) {
        std::ofstream(path, std::ios::binary) << text;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
        ASSERT_EQ(held(), "") << "a new start knows nothing yet";
        EXPECT_EQ(controller_mapping_load(SDL_RWFromFile(path.c_str(), "rb")), 2) << SDL_GetError();
        std::string mapping = held();
        EXPECT_EQ(mapping.substr(mapping.size() - 9), ",start:b9") << "no stray \\r in the last pair: " << mapping;
    }
}

TEST_F(ControllerMappingTest, AMappingFileTooLargeOrMissingIsRefused)
{
    std::string path = dir + "/big.txt";
    std::ofstream(path, std::ios::binary) << std::string(CONTROLLER_MAPPINGS_MAX_BYTES + 1, '#');
    EXPECT_EQ(controller_mapping_load(SDL_RWFromFile(path.c_str(), "rb")), -1);
    EXPECT_NE(std::string(SDL_GetError()).find("not read"), std::string::npos) << SDL_GetError();
    EXPECT_EQ(controller_mapping_load(nullptr), -1);
}

// A mapping file of thousands of controllers froze start-up: the media layer takes time in
// proportion to the mappings it holds for each one it adds. Start-up reads a bounded number of
// mapping lines from its files together and names what it leaves out.
TEST_F(ControllerMappingTest, StartUpReadsAtMostTheLimitOfMappingLinesAndWarnsOfTheRest)
{
    std::filesystem::create_directories(dir + "/metadata");
    std::ofstream game(dir + "/metadata/game_controller_mappings.txt", std::ios::binary);
    game << "# many pads\n\n";
    for (int i = 0; i < 1000; i++) {
        char line[96];
        SDL_snprintf(line, sizeof line, "03000000%04x0000%04x000001000000,Pad %d,platform:Linux,a:b0,\n", i, i, i);
        game << line;
    }
    game.close();
    std::ofstream(dir + "/user.txt", std::ios::binary) << "03000000ffff0000ffff000001000000,Late,platform:Linux,a:b0,";
    ASSERT_TRUE(PHYSFS_init(nullptr));
    ASSERT_TRUE(PHYSFS_mount(dir.c_str(), nullptr, 1));
    ASSERT_TRUE(log_init());
    log_drain();
    const char *paths[] = { "missing.txt", "metadata/game_controller_mappings.txt", "user.txt" };
    int before = SDL_GameControllerNumMappings();
    EXPECT_EQ(controller_mappings_load(paths, 3, 300), 300);
    EXPECT_EQ(SDL_GameControllerNumMappings() - before, 300);
    auto mapped = [](const char *guid) {
        char *m = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
        SDL_free(m);
        return m != nullptr;
    };
    EXPECT_TRUE(mapped("03000000012b0000012b000001000000")) << "the 300th line";
    EXPECT_FALSE(mapped("03000000012c0000012c000001000000")) << "the 301st";
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              (std::vector<std::string>{ "metadata/game_controller_mappings.txt: only the first 300 controller "
                                         "mappings are read; 700 more are left out",
                                         "user.txt: only the first 300 controller mappings are read; 1 more are "
                                         "left out" }));
    log_shutdown();
    PHYSFS_deinit();
}

// The media layer skips no comment line: one that holds a platform field became a mapping of
// its own, beyond the count that bounds start-up (a file of such lines inside the byte limit
// made hundreds of thousands). Only the lines counted reach it.
TEST_F(ControllerMappingTest, CommentAndBlankLinesNeverBecomeMappings)
{
    std::string text = "\r\n   \t\n";
    for (int i = 0; i < 40; i++) {
        char line[112];
        SDL_snprintf(line, sizeof line, "%s#03000000%04x0000%04x000001000000,Comment %d,platform:Linux,a:b0,\r\n",
                     i % 2 ? " \t" : "", i, i, i);
        text += line;
    }
    text += std::string(GUID) + ",Pad,platform:Linux,a:b0,start:b9\r\n# last\n";
    int before = SDL_GameControllerNumMappings();
    int left_out = -1;
    EXPECT_EQ(controller_mapping_load(SDL_RWFromConstMem(text.data(), (int)text.size()), 300, &left_out), 1);
    EXPECT_EQ(left_out, 0);
    EXPECT_EQ(SDL_GameControllerNumMappings() - before, 1);
    EXPECT_EQ(held(), std::string(GUID) + ",Pad,platform:Linux,a:b0,start:b9");
}
