// What a game writes it reads back, in every layout a development build runs: the game's
// folder named on the command line, a mygame/ folder beside the executable, and app/ beside
// the executable (the installation is the game). Each is run twice, as a restart.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

class WriteReadTest : public ::testing::Test
{
protected:
    std::vector<E2eRun> runs;

    void TearDown() override
    {
        if (!HasFailure()) {
            for (const E2eRun &r : runs) {
                e2e_cleanup(r);
            }
        }
    }
};

TEST_F(WriteReadTest, AWrittenFileIsReadBackAndAgainAfterARestartInEveryLayout)
{
    struct Case
    {
        const char *layout;
        bool into_install;      // the fixture is the installation itself (app/ beside the executable)
        const char *subdir;     // or sits in this folder of the installation
        bool named;             // or is named on the command line
        const char *written_at; // where w2.txt lands, under the run's root
    } cases[] = {
        { "app/ beside the executable", true, "", false, "install/w2.txt" },
        { "mygame/ beside the executable", false, "mygame", false, "install/mygame/w2.txt" },
        { "the game folder on the command line", false, "", true, "game/w2.txt" },
    };
    for (const Case &c : cases) {
        E2eOptions o;
        o.fixture = "write_read";
        o.copy_fixture_into_install = c.into_install;
        o.fixture_subdir = c.subdir;
        if (c.named) {
            o.args = { "{game}" };
        }
        runs.push_back(e2e_run(o));
        E2eRun first = runs.back();
        ASSERT_EQ(first.exit_code, 0) << c.layout << "\n" << first.err;
        EXPECT_EQ(e2e_read_file(first.install_dir + "/result.txt"), "before=nil\nwritten=true\nafter=\"hello\"\n")
            << c.layout;
        EXPECT_EQ(e2e_read_file(first.root + "/" + c.written_at), "hello") << c.layout;
        if (c.into_install) {
            EXPECT_FALSE(e2e_file_exists(first.install_dir + "/mygame/w2.txt")) << "nothing outside the game";
        }

        o.restart_in = first.root;
        runs.push_back(e2e_run(o));
        E2eRun second = runs.back();
        ASSERT_EQ(second.exit_code, 0) << c.layout << "\n" << second.err;
        EXPECT_EQ(e2e_read_file(second.install_dir + "/result.txt"),
                  "before=\"hello\"\nwritten=true\nafter=\"hello again\"\n")
            << c.layout << ": after a restart";
        EXPECT_EQ(e2e_read_file(second.root + "/" + c.written_at), "hello again") << c.layout;
    }
}
