// The publishing wizards in the real engine, driven by --eval files that run one console
// command per tick: the store wizard from the blank metadata file to a stand-in packaging
// tool in the installation and to the real one, prompt commands that stay values, the
// tool's failures, and the phone wizard on Linux, which needs a Mac.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

class WizardsTest : public E2eTest
{
protected:
    std::string bin; // stand-in programs, first on PATH
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in the array itself, so pattern holds the created folder's
        // path afterwards; a null answer fails SetUp.
        char pattern[] = "/tmp/tessaroven-e2e-bin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        bin = pattern;
    }
    void TearDown() override
    {
        fs::remove_all(bin);
        E2eTest::TearDown();
    }
    // A program on PATH that appends its name and arguments to bin/called.txt.
    void stand_in(const std::string &name)
    {
        std::string path = bin + "/" + name;
        // The script appends one line per call, its name and then its arguments as the shell
        // expands $*, so a test can check both whether and how the program was called.
        std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> \"" << bin << "/called.txt\"\n";
        // Without the execute bits the shell's PATH lookup would skip the script.
        chmod(path.c_str(), 0755);
    }
    // Runs the wizards fixture with the eval file; the fixture is the installation (with the
    // stand-in tessaroven-publish, or the real one with real_tool) unless without_tool, when
    // only its game is copied.
    void run_eval(const std::string &eval, std::vector<std::string> env = {}, bool without_tool = false,
                  bool real_tool = false)
    {
        E2eOptions o;
        // The real packaging tool is added to the installation's files.
        if (real_tool) {
            o.install_files = { TESSAROVEN_PUBLISH_TOOL };
        }
        // Only the game folder is copied, so the installation has no tessaroven-publish to run.
        if (without_tool) {
            o.fixture = "wizards/mygame";
            o.args = { "{game}", "--eval", eval };
        } else {
            o.fixture = "wizards";
            o.copy_fixture_into_install = true;
            o.args = { "{install}/mygame", "--eval", eval };
        }
        env.push_back("PATH=" + bin + ":/usr/bin:/bin");
        o.env = env;
        o.timeout_s = 60;
        run = e2e_run(o);
        // game is where results.txt and the metadata are read from in either layout.
        game = without_tool ? run.game_dir : run.install_dir + "/mygame";
    }
    std::string game;
    std::string results() { return e2e_read_file(game + "/results.txt"); }
    std::string game_log() { return e2e_read_file(run.install_dir + "/logs/log.txt"); }
};

TEST_F(WizardsTest, WithoutAMetadataFileTheStoreWizardWritesTheBlankTextAndAsksForTheStoreName)
{
    run_eval("store_blank.rb");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(game + "/metadata/game_metadata.txt"),
              "#devid=myname\n#devtitle=My Name\n#gameid=mygame\n#gametitle=My Game\n#version=0.1\n"
              "#icon=metadata/icon.png");
    std::string r = results();
    // rfind with position 0 is a starts-with test: the first result must be the offered dev id
    // command.
    EXPECT_EQ(r.rfind("prompt $wizards.itch.set_dev_id \"myname\"\n", 0), 0u) << r;
    // The run's lines in the console, in order.
    size_t at = 0;
    // Each line is searched from where the previous one was found, so the lines must appear in
    // this order; at moves to the match's start, not past it.
    for (const char *line : { "================\n", "* INFO: Running Itch Wizard Step: ~$wizards.itch.check_metadata~\n",
                              "* INFO: Contents of metadata/game_metadata.txt:\n", "#+begin_src txt\n",
                              "  #devid=myname\n", "  #icon=metadata/icon.png\n", "#+end_src\n", "* PROMPT: ",
                              "* INFO: Exiting wizard. :need_dev_id\n" }) {
        size_t found = r.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << r;
        at = found;
    }
}

TEST_F(WizardsTest, TheSixAnswersRewriteTheFileKeepItsOtherLinesAndPackageTheGameOnce)
{
    stand_in("xdg-open");
    run_eval("store_flow.rb");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The six prompts offer the file's old values in order, and the deploy step answers once.
    EXPECT_EQ(results(), "prompt $wizards.itch.set_dev_id \"old\"\n"
                         "prompt $wizards.itch.set_dev_title \"Old Name\"\n"
                         "prompt $wizards.itch.set_game_id \"oldgame\"\n"
                         "prompt $wizards.itch.set_game_title \"Old Game\"\n"
                         "prompt $wizards.itch.set_version \"0.9\"\n"
                         "prompt $wizards.itch.set_icon \"metadata/old.png\"\n"
                         "deploy :success\n");
    // Every answered key is rewritten without its leading #, and the orientation line, which no
    // step asks about, is kept.
    EXPECT_EQ(e2e_read_file(game + "/metadata/game_metadata.txt"),
              "devid=me\ndevtitle=Me Games\ngameid=rocks\ngametitle=Rocks Falling\nversion=1.0\nicon=sprites/icon.png\n"
              "orientation=portrait\n");
    // A single line means the packaging tool was called once, with --only-package and the game's
    // folder.
    EXPECT_EQ(e2e_read_file(run.install_dir + "/publish_calls.txt"),
              "--only-package " + run.install_dir + "/mygame|" + run.install_dir + "\n");
    std::string log = game_log();
    EXPECT_NE(log.find("#+begin_src\nPackaged mygame into ./builds\n\n#+end_src\n"), std::string::npos) << log;
    EXPECT_NE(run.out.find(run.install_dir + "/builds"), std::string::npos) << "the builds folder is printed";
    ASSERT_TRUE(e2e_wait_for(bin + "/called.txt", "xdg-open", 30000));
    EXPECT_EQ(e2e_read_file(bin + "/called.txt"), "xdg-open https://itch.io/dashboard\n");
}

TEST_F(WizardsTest, WithTheRealPackagingToolTheStoreWizardRunsToItsEndAndShowsTheBuildsFolder)
{
    run_eval("store_flow.rb", {}, false, true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string r = results();
    EXPECT_NE(r.find("deploy :success\n"), std::string::npos) << r;
    // The archive's name is built from the answered game id rocks and version 1.0.
    std::string archive = run.install_dir + "/builds/rocks-1.0-linux-amd64.tar.gz";
    EXPECT_TRUE(e2e_file_exists(archive));
    std::string log = game_log();
    for (const std::string &line : std::vector<std::string>{
             "#+begin_src\nPackaged Rocks Falling 1.0 from " + run.install_dir + "/mygame\n",
             "Wrote " + archive + "\n\n#+end_src\n", "* INFO: Running Itch Wizard Step: ~$wizards.itch.deploy~" }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    }
    EXPECT_NE(run.out.find(run.install_dir + "/builds\n"), std::string::npos) << "the builds folder is printed";
}

TEST_F(WizardsTest, AQuoteInAMetadataValueStaysInsideTheOfferedCommand)
{
    run_eval("store_hostile.rb");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The quote is escaped inside the offered string, so the whole value stays one string
    // argument: $pwned is still nil and the dev id holds the value exactly as written.
    EXPECT_EQ(results(), "prompt $wizards.itch.set_dev_id \"\\\"; $pwned = 1; \\\"\"\n"
                         "pwned nil\n"
                         "dev_id \"; $pwned = 1; \"\n");
}

TEST_F(WizardsTest, AFailingOrMissingPackagingToolStopsTheWizardWithItsOwnAnswer)
{
    stand_in("xdg-open");
    // With WIZARD_PUBLISH_FAIL=1 in the environment, the test expects the packaging step to fail
    // with the tool's own message.
    run_eval("store_publish.rb", { "WIZARD_PUBLISH_FAIL=1" });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(results(), "deploy :publish_failed\n");
    std::string log = game_log();
    EXPECT_NE(log.find("#+begin_src\npublish: no room left in ./builds\n"), std::string::npos) << log;
    EXPECT_NE(log.find("* INFO: Exiting wizard. :publish_failed"), std::string::npos) << log;
    // The first run is cleaned up before the second one replaces run.
    if (!HasFailure()) {
        e2e_cleanup(run);
    }

    // The second run has no packaging tool in the installation at all.
    run_eval("store_publish.rb", {}, true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(results(), "deploy :publish_tool_missing\n");
    log = game_log();
    EXPECT_NE(log.find("* ERROR: The packaging tool " + run.install_dir + "/tessaroven-publish could not be run"),
              std::string::npos)
        << log;
    EXPECT_FALSE(e2e_file_exists(bin + "/called.txt")) << "no dashboard after a failed package";
}

TEST_F(WizardsTest, OnLinuxThePhoneWizardSaysFirstItNeedsAMacThenHowToGetXcode)
{
    run_eval("ios.rb");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The rule is as wide as the console's text.
    std::string r = results();
    // The results start with "run 0\n", six characters, so the rule is everything from there to
    // the next newline.
    std::string rule = r.substr(6, r.find('\n', 6) - 6);
    ASSERT_GE(rule.size(), 16u) << r;
    // The rule is at least 16 characters and made only of '=' signs.
    ASSERT_EQ(rule.find_first_not_of('='), std::string::npos) << r;
    std::string environment = rule + "\n"
                              "* $wizards.ios.start needs to be provided an environment option.\n"
                              "** For a development with remote hotloading enabled, build type: $wizards.ios.start "
                              "env: :hotload\n"
                              "** For a development build type: $wizards.ios.start env: :dev\n"
                              "** For production builds type: $wizards.ios.start env: :prod\n" +
                              rule + "\nprompt $wizards.ios.start env: :\n";
    std::string pictures = ".tessaroven/sprites/wizards/ios/";
    // Runs 0 to 3 are each answered with the environment prompt; the run given an environment then
    // gets the Mac notice and the Xcode steps, and run 4 returns to the environment prompt.
    std::string expected =
        "run 0\n" + environment + "run 1\n" + environment + "run 2\n" + environment + "run 3\n" + rule +
        "\n"
        "* The iOS wizard needs a Mac: the app is built and signed with Xcode, which runs only on macOS. On a Mac:\n"
        "* You need Xcode to use $wizards.ios.start.\n"
        "picture " +
        pictures +
        "xcode.png 75x75\n"
        "** 1. Go to https://developer.apple.com/register and register as a developer (the free account is enough).\n"
        "** 2. Download Xcode 11.3 or later from https://developer.apple.com/download/all/.\n"
        "   NOTE: Don't install Xcode from the Mac App Store. Download it from the page above.\n"
        "picture " +
        pictures +
        "xcode-downloads.png 700x359\n"
        "** 3. After installing. Open up Xcode to accept the EULA.\n" +
        rule + "\nprompt $wizards.ios.start env: :dev\n" +
        // set_app_id's own line came before the instructions and was cleared with the
        // console; it stays in the log file.
        "run 4\n" + environment;
    EXPECT_EQ(r, expected);
    std::string log = game_log();
    EXPECT_NE(log.find("* INFO: App Id set to: com.example.rocks"), std::string::npos);
    // A missing picture would be logged as not found.
    EXPECT_EQ(log.find("not found."), std::string::npos) << "the pictures come with the engine:\n" << log;
    // Nothing past the check ran: no template, no profile folder, no staging.
    for (const char *made : { "/metadata/ios_metadata.txt", "/profiles", "/tmp/ios" }) {
        EXPECT_FALSE(e2e_file_exists(game + made)) << made;
        EXPECT_FALSE(e2e_file_exists(run.install_dir + made)) << made;
    }
}
