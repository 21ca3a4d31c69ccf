// What the developer tools keep under the write root, on the real executable: the console's
// history and the log page are the write root's files (never a game folder's of the same name)
// and only their end, every file the server serves as the engine's is the engine's in every
// layout (the manual this run's export, its style sheet and pictures the executable's), source
// backups skip large files and keep their archive within its total, oldest out, and a
// production build keeps no backups at all.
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

namespace
{

// The three layouts a development build runs: the game folder named on the command line, a
// mygame/ folder beside the executable, and app/ beside the executable, where the game folder
// is the write root itself (what the engine writes lands among the game's own files).
struct Layout
{
    const char *name;
    bool named;            // the game folder is named on the command line (root/game)
    const char *subdir;    // or sits in this folder beside the executable
    const char *game_dir;  // the game folder, under the run's root
    bool game_is_root;     // the game folder is the write root
};

const Layout LAYOUTS[] = {
    { "GameFolderNamed", true, "", "game", false },
    { "MygameBesideTheExecutable", false, "mygame", "install/mygame", false },
    { "AppBesideTheExecutable", false, "", "install", true },
};

void PrintTo(const Layout &l, std::ostream *os)
{
    *os << l.name;
}

E2eOptions layout_options(const Layout &l, int port)
{
    E2eOptions o;
    o.fixture = "dev_files";
    o.copy_fixture_into_install = l.game_is_root;
    o.fixture_subdir = l.subdir;
    o.game_dir_name = l.game_dir;
    if (l.named) {
        o.args = { "{game}" };
    }
    o.args.insert(o.args.end(), { "--set", "httpd.port", std::to_string(port) });
    o.files = { { "serve.txt", "yes" } };
    return o;
}

// The file's bytes when it is a regular file, else "" (never opened: a named pipe would block).
std::string regular_file(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) ? e2e_read_file(path) : "";
}

std::string engine_file(const std::string &name)
{
    return e2e_read_file(std::string(TESSAROVEN_E2E_FIXTURES) + "/../../engine_files/" + name);
}

std::string get(int port, const std::string &uri)
{
    std::string body;
    int status = e2e_http("GET", "http://127.0.0.1:" + std::to_string(port) + uri, "", &body);
    return std::to_string(status) + " " + body;
}

const char MANUAL_START[] = "<!DOCTYPE html>\n<html lang='en'>\n<head>\n<meta charset='UTF-8'>\n"
                            "<title>Tessaroven Documentation</title>";
const char UNWRITTEN_NOTE[] = "This is the running engine's manual, served from its memory: docs/docs.html";

} // namespace

class DevFilesLayoutTest : public E2eTest, public ::testing::WithParamInterface<Layout>
{
};

// Every route that serves a file of the engine's own answers the engine's, in every layout,
// whatever the game folder holds at the same path: a plain file, a link out of the folder or a
// named pipe nobody writes to. The manual is this run's export (the page written under the
// write root when that could be written there, else the same page with a note of why); its style
// sheet and pictures are those packed into the executable; the source backups and their lists,
// the boot time and the log are the files this run wrote under the write root, or the answer
// for a missing file where it wrote none (where the game folder is the write root, the game's
// own file there is not one this run wrote). The game steps on after the last answer.
TEST_P(DevFilesLayoutTest, TheServersFilesAreTheEnginesOwnWhateverTheGameFolderHolds)
{
    const Layout &layout = GetParam();
    struct Route
    {
        const char *uri, *path;
        bool written; // the engine writes it in every run
        const char *packed = nullptr; // the engine's own file served, under engine_files/
    } routes[] = {
        { "/docs.html", "docs/docs.html", true },
        { "/docs.css", "docs/docs.css", false, "docs/docs.css" },
        { "/favicon.ico", "docs/favicon.ico", false, "docs/favicon.ico" },
        { "/docs_search.gif", "docs/docs_search.gif", false, "docs/docs_search.gif" },
        { "/tessar/boot/", "tmp/src_backup/boot.txt", true },
        { "/tessar/changes/", "tmp/src_backup/src_backup_changes.txt", true },
        { "/src_backup_changes.txt", "tmp/src_backup/src_backup_changes.txt", true },
        { "/src_backup_changes.html", "tmp/src_backup/src_backup_changes.html", true },
        { "/src_backup_index.html", "tmp/src_backup/src_backup_index.html", true },
        { "/src_backup_index.txt", "tmp/src_backup/src_backup_index.txt", false },
        { "/src_backup.css", "tmp/src_backup/src_backup.css", true },
        { "/tessar/src_backup_app_main.rb", "tmp/src_backup/src_backup_app_main.rb", true },
        { "/tessar/log/", "logs/hello-SDL.log", true },
    };
    const char *const decoys[] = { "a plain file", "a link out of the folder", "a named pipe" };
    for (const char *decoy : decoys) {
        SCOPED_TRACE(decoy);
        int port = e2e_free_port();
        E2eOptions o = layout_options(layout, port);
        // The packed files are decoyed where the engine mounts its own a second time as well.
        std::set<std::string> decoyed;
        for (const Route &r : routes) {
            decoyed.insert(r.path); // two routes serve the change list
            if (r.packed) {
                decoyed.insert(std::string(".tessaroven/engine/") + r.path);
            }
        }
        for (const std::string &path : decoyed) {
            if (decoy == decoys[0]) {
                o.files.push_back({ path, "<p>the game folder's " + path + "</p>" });
            } else if (decoy == decoys[1]) {
                o.links.push_back({ path, "{root}/outside.html" });
            } else {
                o.fifos.push_back(path);
            }
        }
        // Where the game folder is the write root, the engine's log is the decoy itself: a link or
        // a pipe there leaves the engine without a log file.
        bool has_log = !layout.game_is_root || decoy == decoys[0];
        std::vector<std::string> answers;
        long before = -1;
        bool stepped_on = false;
        o.while_running = [&](pid_t pid, const E2eRun &r) {
            std::ofstream(r.root + "/outside.html") << "<p>outside the game folder</p>";
            // The log's start is in its file (written behind the ticks, see above) before it is asked for.
            if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 10, 30000) &&
                (!has_log || e2e_wait_for(r.install_dir + "/logs/hello-SDL.log", "Log started at", 30000))) {
                for (const Route &route : routes) {
                    answers.push_back(get(port, route.uri));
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
            const Route &route = routes[i];
            std::string own = route.written ? regular_file(run.install_dir + "/" + route.path) : "";
            if (route.packed) {
                own = engine_file(route.packed);
                EXPECT_FALSE(own.empty()) << route.uri;
            }
            if (std::string(route.uri) == "/docs.html") {
                EXPECT_EQ(answers[i].rfind(std::string("200 ") + MANUAL_START, 0), 0u) << answers[i].substr(0, 200);
                EXPECT_NE(answers[i].find("<h1>Table Of Contents</h1>"), std::string::npos);
                if (own.empty()) {
                    EXPECT_NE(answers[i].find(UNWRITTEN_NOTE), std::string::npos) << "the page says why";
                } else {
                    EXPECT_EQ(answers[i], "200 " + own) << route.uri;
                }
            } else if (std::string(route.uri) == "/tessar/log/") {
                // The log goes on growing after the answer: the answer is its start.
                EXPECT_EQ(own.rfind(answers[i].substr(4), 0), 0u) << route.uri;
                EXPECT_EQ(answers[i].find("Log started at") != std::string::npos, has_log) << route.uri;
            } else {
                EXPECT_EQ(answers[i], "200 " + own) << route.uri;
            }
            EXPECT_EQ(answers[i].find("the game folder"), std::string::npos) << route.uri;
        }
        if (!layout.game_is_root) {
            EXPECT_FALSE(regular_file(run.install_dir + "/docs/docs.html").empty()) << "the manual was exported";
            EXPECT_FALSE(e2e_file_exists(run.install_dir + "/tmp/src_backup/src_backup_index.txt"));
        }
        EXPECT_TRUE(stepped_on) << "the tick went on past " << before;
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}

// The manual is this run's export whatever the write root holds. An export an earlier engine
// left there (docs/docs.html after a rebuild) is never served: the manual is made at the first
// request and written over it. Where docs is a link out of the folder the export can't be
// written: the page is made once in the run and served from memory with a note of why, and
// asking again neither exports again nor writes anything outside. Exports are counted in the
// log, which names each class it retrieves.
TEST_P(DevFilesLayoutTest, TheManualIsThisRunsExportWhateverTheWriteRootHolds)
{
    const Layout &layout = GetParam();
    const char *const cases[] = { "an earlier engine's export", "docs a link out of the folder" };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        bool stale = c == cases[0];
        int port = e2e_free_port();
        E2eOptions o = layout_options(layout, port);
        if (stale) {
            o.install_written = { { "docs/docs.html", "<p>an earlier engine's manual</p>" } };
        }
        std::vector<std::string> answers;
        std::string log;
        o.while_running = [&](pid_t pid, const E2eRun &r) {
            if (!stale) {
                std::filesystem::create_directories(r.root + "/outside");
                std::filesystem::create_directory_symlink(r.root + "/outside", r.install_dir + "/docs");
            }
            if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 10, 30000)) {
                for (int i = 0; i < 3; i++) {
                    answers.push_back(get(port, "/docs.html"));
                }
                // The export's last line is in the log (written behind the ticks) before it is counted.
                std::string last = stale ? "* INFO: All docs have been exported to docs/docs.html."
                                         : "* ERROR: The docs could not be written to docs/docs.txt";
                e2e_wait_for(r.install_dir + "/logs/hello-SDL.log", last, 30000);
                log = e2e_read_file(r.install_dir + "/logs/hello-SDL.log");
            }
            kill(pid, SIGTERM);
        };
        run = e2e_run(o);
        ASSERT_EQ(answers.size(), 3u) << "the game ran and served";
        std::string written = regular_file(run.install_dir + "/docs/docs.html");
        for (const std::string &answer : answers) {
            EXPECT_EQ(answer.rfind(std::string("200 ") + MANUAL_START, 0), 0u) << answer.substr(0, 200);
            EXPECT_EQ(answer.find("earlier engine"), std::string::npos);
            if (stale) {
                EXPECT_EQ(answer, "200 " + written) << "the page this run wrote";
            } else {
                EXPECT_NE(answer.find(UNWRITTEN_NOTE), std::string::npos) << "the page says why";
                EXPECT_NE(answer.find("symbolic link"), std::string::npos) << answer.substr(0, 600);
            }
        }
        EXPECT_EQ(answers[0], answers[2]) << "the same page each time";
        EXPECT_EQ(e2e_count_of(log, "Retrieving docs for Vyr::ReadMe."), 1u) << "one export in the run";
        if (!stale) {
            EXPECT_TRUE(std::filesystem::is_empty(run.root + "/outside")) << "nothing written outside the folder";
        }
        if (HasFailure()) {
            return;
        }
        e2e_cleanup(run);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DevFilesLayoutTest, ::testing::ValuesIn(LAYOUTS),
                         [](const ::testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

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
