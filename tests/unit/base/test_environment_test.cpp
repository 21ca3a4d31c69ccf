// The environment CTest gives every unit test: no test may reach a real display or sound card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, UnitTestsRunWithTheDummyVideoAndSoundDrivers)
{
    const char *video = std::getenv("SDL_VIDEODRIVER");
    const char *audio = std::getenv("SDL_AUDIODRIVER");
    EXPECT_EQ(std::string(video ? video : "(unset)"), "dummy");
    EXPECT_EQ(std::string(audio ? audio : "(unset)"), "dummy");
}
