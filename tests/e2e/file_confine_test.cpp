// FFI::File's writes from a real game stay inside the game directory, and FFI::Misc's
// vyr_dlopen refuses names that leave native/ and everything in a production run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "harness.h"

namespace fs = std::filesystem;

using FileConfineTest = E2eTest;

// Walks every entry under root recursively and returns the first path whose last component equals
// name exactly, or "" when none does, so an empty answer proves the file was written nowhere below
// the run's root.
static std::string find_file(const std::string &root, const std::string &name)
{
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        if (e.path().filename() == name) {
            return e.path().string();
        }
    }
    return "";
}

// native/ext.so: the test's own extension, whose vyr_ext_init sets $native_ext_answer to 42
// through the interpreter API the executable exports.
static std::string some_library()
{
    return e2e_read_file(TESSAROVEN_NATIVE_EXT);
}

// In a development run the fixture's game tries each name listed in answers.txt and records
// whether the write succeeded: only the plain relative path "a/b/c.txt" is accepted, while empty,
// absolute, parent-escaping, backslashed and "a/.." names are refused.
TEST_F(FileConfineTest, WritesStayInsideTheGameDirectory)
{
    E2eOptions o;
    o.fixture = "file_confine";
    o.args = { "{game}" };
    std::string library = some_library();
    ASSERT_FALSE(library.empty());
    // Placed under the game directory's native/, so "ext.so" resolves there and loads, while
    // "../x" would climb out of native/ and is refused.
    o.files = { { "native/ext.so", library } };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/answers.txt"),
              "\"a/b/c.txt\" true\n"
              "\"\" false\n"
              "\"/tmp/tessaroven-e2e-escape.txt\" false\n"
              "\"../x.txt\" false\n"
              "\"a/../../y.txt\" false\n"
              "\"a\\\\b.txt\" false\n"
              "\"a/..\" false\n"
              "dlopen ../x nil\n"
              "dlopen ext.so true\n"
              "ext answer 42");
    EXPECT_EQ(e2e_read_file(run.game_dir + "/a/b/c.txt"), "x");
    EXPECT_FALSE(e2e_file_exists("/tmp/tessaroven-e2e-escape.txt"));
    // Collects the names directly under the root; any entry beyond the fixed five would be a write
    // that escaped into the game directory's parent.
    std::set<std::string> top;
    for (const auto &e : fs::directory_iterator(run.root)) {
        top.insert(e.path().filename().string());
    }
    EXPECT_EQ(top, (std::set<std::string>{ "game", "home", "install", "stdout.txt", "stderr.txt" }))
        << "nothing beside the game directory";
    // x.txt and y.txt are the targets of the two refused ".." names; searching the whole root
    // catches them landing in any directory, not just beside the game.
    EXPECT_EQ(find_file(run.root, "x.txt"), "");
    EXPECT_EQ(find_file(run.root, "y.txt"), "");
    std::string log = e2e_read_file(run.install_dir + "/logs/file_confine.log");
    EXPECT_NE(log.find("Refused to write '../x.txt'"), std::string::npos) << log;
}

TEST_F(FileConfineTest, ProductionRunsLoadNoNativeExtension)
{
    E2eOptions o;
    o.fixture = "file_confine";
    o.args = { "{game}", "--production" };
    std::string library = some_library();
    ASSERT_FALSE(library.empty());
    o.files = { { "native/ext.so", library } }; // loads in development, see above
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The production write directory lies below HOME, not in the game directory, so answers.txt is
    // searched for there instead of read at a known path.
    std::string answers = find_file(run.home, "answers.txt");
    ASSERT_NE(answers, "") << "the production write directory is below HOME";
    std::string text = e2e_read_file(answers);
    EXPECT_NE(text.find("dlopen ext.so nil"), std::string::npos) << text;
    EXPECT_NE(text.find("dlopen ../x nil"), std::string::npos) << text;
}
