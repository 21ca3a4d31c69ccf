// The runtime's services for games from a real run whose game directory is outside the
// installation directory, start-up runs whose file is missing, and an executable whose path
// holds a blank.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace fs = std::filesystem;

class ServicesTest : public ::testing::Test
{
protected:
    E2eRun run;
    std::string bin; // a directory for stand-in programs, first on PATH
    void SetUp() override
    {
        char pattern[] = "/tmp/tessaroven-e2e-bin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        bin = pattern;
    }
    void TearDown() override
    {
        fs::remove_all(bin);
        if (!HasFailure()) {
            e2e_cleanup(run);
        } else {
            fprintf(stderr, "kept %s\nstdout:\n%s\nstderr:\n%s\n", run.root.c_str(), run.out.c_str(), run.err.c_str());
        }
    }
    // An xdg-open that writes its argument to bin/opened.txt.
    void record_xdg_open()
    {
        std::string script = bin + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << bin << "/opened.txt\"\n";
        chmod(script.c_str(), 0755);
    }
};

TEST_F(ServicesTest, FileServicesWorkWithTheGameDirectoryOutsideTheInstallation)
{
    record_xdg_open();
    E2eOptions o;
    o.fixture = "services";
    o.game_dir_name = "my game";
    o.args = { "{game}" };
    o.env = { "PATH=" + bin + ":/usr/bin:/bin" };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string url = "file://" + run.root + "/my%20game";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/results.txt"),
              "list true\n"
              "made true\n"
              "deleted true\n"
              "again Error occurred in delete_file: PHYSFS_ERR_NOT_FOUND\n"
              "url " + url + "\n"
              "game " + run.game_dir + "\n"
              "id services_game");
    EXPECT_FALSE(e2e_file_exists(run.game_dir + "/made"));
    EXPECT_TRUE(e2e_wait_for(bin + "/opened.txt", url, 30000)) << e2e_read_file(bin + "/opened.txt");
}

TEST_F(ServicesTest, AMissingStartupFileEndsTheRunWithStatusOne)
{
    for (const char *option : { "--eval", "--test" }) {
        E2eOptions o;
        o.fixture = "services";
        o.args = { "{game}", option, "missing.rb" };
        if (std::string(option) == "--eval") {
            o.args.push_back("--no-tick");
        }
        o.timeout_s = 30; // a hang guard: start-up alone takes seconds on a loaded machine
        auto start = std::chrono::steady_clock::now();
        run = e2e_run(o);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(run.timed_out) << option;
        EXPECT_EQ(run.exit_code, 1) << option;
        EXPECT_LT(seconds, o.timeout_s) << option;
        EXPECT_NE(run.out.find("File does not exist: missing.rb"), std::string::npos) << option << run.out;
        if (!HasFailure()) {
            e2e_cleanup(run);
        }
    }
}

TEST_F(ServicesTest, AnExecutablePathWithABlankKeepsTheGameDirectory)
{
    E2eOptions o;
    o.fixture = "services";
    o.install_dir_name = "my install";
    o.args = { "{game}" };
    o.env = { "PATH=" + bin + ":/usr/bin:/bin" }; // no xdg-open here: opening fails quietly
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string results = e2e_read_file(run.game_dir + "/results.txt");
    EXPECT_NE(results.find("game " + run.game_dir + "\n"), std::string::npos) << results;
}
