// Saved games across two runs of the real executable: what one run saves with save_state the
// next loads with load_state, shared objects and strict entities included; a game_state.txt
// that holds code is refused and runs nothing.
#include <gtest/gtest.h>

#include "harness.h"

// Every run is kept in runs so TearDown can remove them together once the test is over.
class SaveStateTest : public ::testing::Test
{
protected:
    std::vector<E2eRun> runs;

    void TearDown() override
    {
        for (const E2eRun &r : runs) {
            // If any assertion failed, each run's root directory is left in place and its path and
            // stderr are printed.
            if (!HasFailure()) {
                e2e_cleanup(r);
            } else {
                fprintf(stderr, "kept %s\nstderr:\n%s\n", r.root.c_str(), r.err.c_str());
            }
        }
    }

    E2eRun run_game(std::vector<std::pair<std::string, std::string>> files)
    {
        E2eOptions o;
        o.fixture = "save_state";
        o.args = { "{game}" };
        o.files = std::move(files);
        // The run is stored before it is returned, so TearDown sees it even when a later assertion
        // aborts the test.
        runs.push_back(e2e_run(o));
        return runs.back();
    }
};

TEST_F(SaveStateTest, WhatOneRunSavesTheNextLoadsBack)
{
    // The fixture reads mode.txt to choose whether this run saves or loads.
    E2eRun saving = run_game({ { "mode.txt", "save" } });
    ASSERT_EQ(saving.exit_code, 0) << saving.err;
    std::string saved = e2e_read_file(saving.game_dir + "/game_state.txt");
    ASSERT_NE(saved.find(":hero=>{"), std::string::npos) << saved;
    EXPECT_NE(saved.find(":entity_keys_by_ref=>{:second=>:first}"), std::string::npos) << saved;

    // The second run is handed the first run's saved text unchanged.
    E2eRun loading = run_game({ { "mode.txt", "load" }, { "game_state.txt", saved } });
    ASSERT_EQ(loading.exit_code, 0) << loading.err;
    EXPECT_EQ(e2e_read_file(loading.game_dir + "/result.txt"),
              "shared=true\nstrict=true\nplain=true\ntexts=true\nsymbols=true\nfloats=true\nids=true");
}

TEST_F(SaveStateTest, ASavedFileHoldingCodeIsRefusedAndRunsNothing)
{
    // The saved value is a method call that would write pwned.txt if the text were evaluated as
    // code.
    E2eRun r = run_game({ { "mode.txt", "load" },
                                 { "game_state.txt", "{:a=>$vyr.ffi_file.write(\"pwned.txt\", \"x\")}" } });
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(e2e_read_file(r.game_dir + "/result.txt"), "refused true kept=true");
    // The absent file shows that the call in the text never ran.
    EXPECT_FALSE(e2e_file_exists(r.game_dir + "/pwned.txt"));
}
