// What the developer tools keep under the write root, on the real executable: the console's
// history and the log page are the write root's files (never a game folder's of the same name)
// and only their end, source backups skip large files and keep their archive within its total,
// oldest out, and a production build keeps no backups at all.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "harness.h"
#include "unit/socket_client.h"

namespace
{

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory(dir)) {
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

constexpr size_t MIB = 1024 * 1024;

} // namespace

class DevFilesTest : public E2eTest
{
};

// The history file is read from its last mebibyte: the line that cuts into is left out.
TEST_F(DevFilesTest, TheConsoleHistoryIsTheWriteRootsFileAndOnlyItsEnd)
{
    E2eOptions o;
    o.fixture = "dev_files";
    o.args = { "{game}" };
    o.files = { { "logs/console_history.txt", "from the game folder\n" } };
    o.install_written = { { "logs/console_history.txt",
                            "early\n" + std::string(2 * MIB, 'x') + "\nlate 1\nlate 2\n" } };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/history.txt"), "late 2|late 1 2");
    EXPECT_EQ(e2e_read_file(run.install_dir + "/logs/console_history.txt"), "late 1\nlate 2\n")
        << "saved at quit as it was loaded";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/logs/console_history.txt"), "from the game folder\n");
}

// The log page shows the engine's log under the write root, whatever the game folder holds at
// logs/hello-SDL.log: its own file is never shown, and a named pipe nobody writes to neither
// holds up the answer nor stops the tick (the open would wait for a writer for good).
TEST_F(DevFilesTest, TheLogPageIsTheWriteRootsLogNeverTheGameFoldersFileOrPipe)
{
    const bool pipe_cases[] = { false, true };
    for (bool pipe : pipe_cases) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a plain file");
        int port = e2e_free_port();
        E2eOptions o;
        o.fixture = "dev_files";
        o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
        o.files = { { "serve.txt", "yes" } };
        if (pipe) {
            o.fifos = { "logs/hello-SDL.log" };
        } else {
            o.files.push_back({ "logs/hello-SDL.log", "the game folder's file\n" });
        }
        o.timeout_s = 60;
        int status = -1, before = -1;
        bool stepped_on = false;
        std::string body;
        o.while_running = [&](pid_t pid, const E2eRun &r) {
            // A low-priority worker writes the log, which a loaded machine holds back for seconds
            // after the ticks that logged: the page is asked for once the lines it must show are in.
            if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 10, 30000) &&
                e2e_wait_for(r.install_dir + "/logs/hello-SDL.log", "Game Dir: " + r.game_dir, 30000)) {
                status = e2e_http("GET", "http://127.0.0.1:" + std::to_string(port) + "/tessar/log/", "", &body);
                before = e2e_ticks(r);
                stepped_on = e2e_wait_for_ticks(r, before + 30, 30000);
            }
            kill(pid, SIGTERM);
        };
        run = e2e_run(o);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        ASSERT_GE(before, 10) << "the game ran and served";
        EXPECT_EQ(status, 200) << body;
        EXPECT_NE(body.find("Log started at"), std::string::npos) << body;
        EXPECT_NE(body.find("Game Dir: " + run.game_dir), std::string::npos) << body;
        EXPECT_EQ(body.find("the game folder's file"), std::string::npos) << body;
        EXPECT_TRUE(stepped_on) << "the tick went on past " << before;
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}

// Every route that serves a file the engine writes (the manual's export, the source backups
// and their lists, the boot time, the log) answers the engine's own file under the write root,
// or the answer for a missing file where the engine wrote none, whatever the game folder holds
// at the same path: a plain file, a link out of the folder or a named pipe nobody writes to.
// The game steps on after the last answer.
TEST_F(DevFilesTest, TheServersFilesAreTheEnginesOwnWhateverTheGameFolderHolds)
{
    struct Route
    {
        const char *uri, *path;
    } routes[] = {
        { "/docs.html", "docs/docs.html" },
        { "/tessar/boot/", "tmp/src_backup/boot.txt" },
        { "/tessar/changes/", "tmp/src_backup/src_backup_changes.txt" },
        { "/src_backup_changes.txt", "tmp/src_backup/src_backup_changes.txt" },
        { "/src_backup_changes.html", "tmp/src_backup/src_backup_changes.html" },
        { "/src_backup_index.html", "tmp/src_backup/src_backup_index.html" },
        { "/src_backup_index.txt", "tmp/src_backup/src_backup_index.txt" },
        { "/src_backup.css", "tmp/src_backup/src_backup.css" },
        { "/tessar/src_backup_app_main.rb", "tmp/src_backup/src_backup_app_main.rb" },
        { "/tessar/log/", "logs/hello-SDL.log" },
    };
    const char *const decoys[] = { "a plain file", "a link out of the folder", "a named pipe" };
    for (const char *decoy : decoys) {
        SCOPED_TRACE(decoy);
        int port = e2e_free_port();
        E2eOptions o;
        o.fixture = "dev_files";
        o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
        o.files = { { "serve.txt", "yes" } };
        std::set<std::string> decoyed;
        for (const Route &r : routes) {
            if (!decoyed.insert(r.path).second) {
                continue; // two routes serve the change list
            }
            if (decoy == decoys[0]) {
                o.files.push_back({ r.path, std::string("<p>the game folder's ") + r.path + "</p>" });
            } else if (decoy == decoys[1]) {
                o.links.push_back({ r.path, "{root}/outside.html" });
            } else {
                o.fifos.push_back(r.path);
            }
        }
        std::vector<std::string> answers;
        long before = -1;
        bool stepped_on = false;
        o.while_running = [&](pid_t pid, const E2eRun &r) {
            std::ofstream(r.root + "/outside.html") << "<p>outside the game folder</p>";
            // The log's start is in its file (written behind the ticks, see above) before it is asked for.
            if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 10, 30000) &&
                e2e_wait_for(r.install_dir + "/logs/hello-SDL.log", "Log started at", 30000)) {
                for (const Route &route : routes) {
                    std::string body;
                    int status = e2e_http("GET", "http://127.0.0.1:" + std::to_string(port) + route.uri, "", &body);
                    answers.push_back(std::to_string(status) + " " + body);
                }
                before = e2e_ticks(r);
                stepped_on = e2e_wait_for_ticks(r, before + 30, 30000);
            }
            kill(pid, SIGTERM);
        };
        run = e2e_run(o);
        EXPECT_FALSE(run.timed_out);
        ASSERT_EQ(answers.size(), sizeof routes / sizeof routes[0]) << "the game ran and served";
        for (size_t i = 0; i < answers.size(); i++) {
            std::string own = e2e_read_file(run.install_dir + "/" + routes[i].path);
            if (std::string(routes[i].uri) == "/tessar/log/") {
                // The log goes on growing after the answer: the answer is its start.
                EXPECT_EQ(own.rfind(answers[i].substr(4), 0), 0u) << routes[i].uri;
                EXPECT_NE(answers[i].find("Log started at"), std::string::npos) << routes[i].uri;
            } else {
                EXPECT_EQ(answers[i], "200 " + own) << routes[i].uri;
            }
            EXPECT_EQ(answers[i].find("the game folder"), std::string::npos) << routes[i].uri;
        }
        EXPECT_FALSE(e2e_read_file(run.install_dir + "/docs/docs.html").empty()) << "the manual was exported";
        EXPECT_FALSE(e2e_file_exists(run.install_dir + "/tmp/src_backup/src_backup_index.txt"));
        EXPECT_TRUE(stepped_on) << "the tick went on past " << before;
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}

// The archive may hold 64 MiB: two copies from earlier runs, 8 bytes short of it, lose the
// older (by time, then name) to the first new copy.
TEST_F(DevFilesTest, BackupsDropTheOldestArchiveCopiesOverTheTotal)
{
    E2eOptions o;
    o.fixture = "dev_files";
    o.args = { "{game}" };
    std::string archive = "tmp/src_backup/archived/";
    o.install_written = { { archive + "src_backup_app_old_1000.rb", std::string(40 * MIB, 'o') },
                          { archive + "src_backup_app_old_2000.rb", std::string(24 * MIB - 8, 'p') } };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/history.txt"), " 0");
    std::vector<std::string> archived = names_in(run.install_dir + "/" + archive);
    ASSERT_EQ(archived.size(), 2u) << testing::PrintToString(archived);
    EXPECT_EQ(archived[0].rfind("src_backup_app_main_", 0), 0u) << archived[0];
    EXPECT_EQ(archived[1], "src_backup_app_old_2000.rb");
    EXPECT_TRUE(e2e_file_exists(run.install_dir + "/tmp/src_backup/src_backup_app_main.rb"));
}

// A source file over 1 MiB (here the main file, with a long comment) is not copied at all.
TEST_F(DevFilesTest, BackupsSkipASourceFileOverOneMebibyte)
{
    E2eOptions o;
    o.fixture = "dev_files";
    o.args = { "{game}" };
    std::string main_rb = e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) + "/dev_files/app/main.rb");
    std::string comment = "# " + std::string(MIB + 1 - main_rb.size() - 3, 'b') + "\n";
    o.files = { { "app/main.rb", main_rb + comment } };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/history.txt"), " 0") << "the game ran";
    EXPECT_FALSE(e2e_file_exists(run.install_dir + "/tmp/src_backup/src_backup_app_main.rb"));
    EXPECT_EQ(names_in(run.install_dir + "/tmp/src_backup/archived"), std::vector<std::string>{});
    std::string log = e2e_read_file(run.install_dir + "/logs/hello-SDL.log");
    EXPECT_NE(log.find("app/main.rb is not backed up: it is 1048577 bytes, and source backups skip files over "
                       "1048576 bytes."),
              std::string::npos)
        << log;
}

// The write root of a production build is the player's save folder.
TEST_F(DevFilesTest, AProductionBuildKeepsNoSourceBackups)
{
    E2eOptions o;
    o.fixture = "dev_files";
    o.args = { "{game}", "--production" };
    run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string share = run.home + "/.local/share";
    std::vector<std::string> saves;
    for (const std::string &name : names_in(share)) {
        if (e2e_file_exists(share + "/" + name + "/history.txt")) {
            saves.push_back(share + "/" + name);
        }
    }
    ASSERT_EQ(saves.size(), 1u) << "the game ran and wrote into its save folder";
    EXPECT_FALSE(std::filesystem::exists(saves[0] + "/tmp")) << testing::PrintToString(names_in(saves[0]));
    EXPECT_FALSE(std::filesystem::exists(run.install_dir + "/tmp"));
}
