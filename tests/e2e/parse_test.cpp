// A game reads JSON and XML files from its own directory with the runtime's parse wrappers.
#include <gtest/gtest.h>

#include "harness.h"

TEST(ParseFiles, AGameReadsItsMapAsXmlAndAsJson)
{
    E2eOptions o;
    o.fixture = "parse_files";
    o.args = { "{game}" };
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/found.txt"),
              "xml 3x2 Caves & Lakes grass@0,0 water@2,1\n"
              "json 3x2 Caves & Lakes grass@0,0 water@2,1.5\n"
              "missing nil nil\n");
    if (!HasFailure()) e2e_cleanup(run);
}
