// Remote hot load on the real executable: a production build follows a development build, or
// a stand-in for its server, on 127.0.0.1:9001; it fetches only source files under app/,
// retries a download that failed, keeps its pace, memory and disk whatever the server sends,
// keeps its downloads from the runs that don't follow, and makes no request at all unless it
// is a production build whose marker holds a valid address. Every test here holds port 9001 (RESOURCE_LOCK within
// one CTest run, and a lock file across runs from other checkouts on the same machine).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "harness.h"

namespace fs = std::filesystem;

namespace
{

// Held while the tests run (not while CTest lists them), released when the process ends.
struct Port9001Lock : ::testing::Environment
{
    void SetUp() override
    {
        int fd = open("/tmp/tessaroven-port9001.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            flock(fd, LOCK_EX);
        }
    }
};
::testing::Environment *const port9001_lock = ::testing::AddGlobalTestEnvironment(new Port9001Lock);

const char NEW_A[] = "def value_a; \"a#{20 + 22}\"; end\n";
// The folder of the per-user directory that holds what a follower downloads.
const std::string DOWNLOADS = "remote_hotload_downloads";
const char NEW_B[] = "def value_b; \"b#{6 * 7}\"; end\n";

// The stand-in server (hotload_standin/server.py) run by the system's python3.
struct Standin
{
    pid_t pid = -1;
    std::string dir, log;
};

std::string json_text(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// routes: path -> the answers in turn, each {status, body}.
using Routes = std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>;

Standin standin_start(const Routes &routes)
{
    Standin s;
    char pattern[] = "/tmp/tessaroven-standin-XXXXXX";
    if (!mkdtemp(pattern)) {
        return s;
    }
    s.dir = pattern;
    s.log = s.dir + "/requests.log";
    std::string table = "{";
    for (size_t i = 0; i < routes.size(); i++) {
        table += (i ? ", " : "") + json_text(routes[i].first) + ": [";
        for (size_t j = 0; j < routes[i].second.size(); j++) {
            table += (j ? ", [" : "[") + std::to_string(routes[i].second[j].first) + ", " +
                     json_text(routes[i].second[j].second) + "]";
        }
        table += "]";
    }
    table += "}";
    std::ofstream(s.dir + "/table.json") << table;
    std::string script = std::string(TESSAROVEN_E2E_FIXTURES) + "/hotload_standin/server.py";
    std::string table_path = s.dir + "/table.json";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/python3", "python3", script.c_str(), "9001", table_path.c_str(), s.log.c_str(),
              (char *)nullptr);
        _exit(127);
    }
    s.pid = pid;
    if (!e2e_wait_for(s.log + ".ready", "", 25000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        s.pid = -1;
    }
    return s;
}

void standin_stop(Standin &s)
{
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        waitpid(s.pid, nullptr, 0);
        s.pid = -1;
    }
    std::error_code ec;
    fs::remove_all(s.dir, ec);
}

std::vector<std::string> standin_requests(const Standin &s)
{
    std::vector<std::string> lines;
    std::istringstream in(e2e_read_file(s.log));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The first file of that name below dir, or "".
std::string find_file(const std::string &dir, const std::string &name)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == name) {
            return it->path().string();
        }
    }
    return "";
}

// A production build writes below HOME, in its per-user directory.
std::string production_dir(const E2eRun &r)
{
    std::string result = find_file(r.home, "result.txt");
    return result.empty() ? "" : fs::path(result).parent_path().string();
}

std::string engine_log(const E2eRun &r, bool production)
{
    std::string dir = production ? production_dir(r) : r.install_dir;
    return e2e_read_file(dir + "/logs/follower.log");
}

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The result the game wrote last: in the game directory during development, in the per-user
// directory in a production build.
std::string result_of(const E2eRun &r, bool production)
{
    if (!production) {
        return e2e_read_file(r.game_dir + "/result.txt");
    }
    std::string dir = production_dir(r);
    return dir.empty() ? "" : e2e_read_file(dir + "/result.txt");
}

// Runs several engines at once; each test says when each one stops. Runs of a passing test
// are removed, those of a failing one kept and their streams printed.
class RemoteHotloadTest : public ::testing::Test
{
protected:
    std::vector<E2eRun> runs;
    Standin standin;

    void TearDown() override
    {
        for (const E2eRun &r : runs) {
            if (!HasFailure()) {
                e2e_cleanup(r);
            } else {
                fprintf(stderr, "kept %s\nstdout:\n%s\nstderr:\n%s\n", r.root.c_str(), r.out.c_str(), r.err.c_str());
            }
        }
        if (HasFailure() && !standin.log.empty()) {
            fprintf(stderr, "stand-in requests:\n%s\n", e2e_read_file(standin.log).c_str());
        }
        standin_stop(standin);
    }
};

E2eOptions production_options(const std::string &marker, bool with_marker = true)
{
    E2eOptions o;
    o.fixture = "remote_hotload";
    o.args = { "{game}", "--production" };
    o.timeout_s = 120;
    if (with_marker) {
        o.files = { { "metadata/TESSAROVEN_REMOTE_HOTLOAD", marker } };
    }
    return o;
}

// The game's step counter and engine clock, as "steps ms" in ticks.txt every ten steps (of the
// per-user directory in a production build).
const char *const COUNTING_MAIN = "require \"app/a.rb\"\nrequire \"app/b.rb\"\n"
                                  "def tick(args)\n"
                                  "  $vyr.ffi_file.write(\"ticks.txt\", \"#{Kernel.global_tick_count} #{$vyr.sdl_tick}\") "
                                  "if Kernel.global_tick_count % 10 == 0\n"
                                  "  $vyr.ffi_file.write(\"result.txt\", \"#{value_a}-#{value_b}\") "
                                  "if args.state.tick_count % 30 == 0\n"
                                  "end\n";

// Appended to the main file: the most change-list lines one step of the client read (none
// when it doesn't follow), in lines.txt of the per-user directory every ten steps. The client ticks once in each
// step, before the game.
const char *const LIST_PROBE = "$most_lines = 0\n"
                               "module ListProbe\n"
                               "  def tick(args)\n"
                               "    super\n"
                               "    client = $remote_hotload_client && $remote_hotload_client.remote_hotload_client\n"
                               "    list = client && client.local_state.change_list\n"
                               "    if list\n"
                               "      $list_pos = 0 unless list.equal?($list)\n"
                               "      read = list[:text].byteslice($list_pos, list[:pos] - $list_pos).to_s.count(\"\\n\")\n"
                               "      $most_lines = read if read > $most_lines\n"
                               "      $list_pos = list[:pos]\n"
                               "    end\n"
                               "    $list = list\n"
                               "    $vyr.ffi_file.write(\"lines.txt\", $most_lines.to_s) if Kernel.global_tick_count % 10 == 0\n"
                               "  end\n"
                               "end\n"
                               "class << self\n"
                               "  prepend ListProbe\n"
                               "end\n";

// A step by which a client would have asked for the boot time (at step 360, RemoteHotloadClient's
// first poll) and then for the change list.
const long FIRST_POLL_PASSED_STEPS = 480;

struct StepClock
{
    long steps = -1, ms = -1;
};

// In the per-user directory of a production build, the game directory of a development one. The
// game truncates the file before it writes it: a read that meets it empty is made again.
StepClock step_clock(const E2eRun &r, bool production = true)
{
    for (int attempt = 0; attempt < 50; attempt++) {
        StepClock c;
        std::istringstream in(e2e_read_file((production ? production_dir(r) : r.game_dir) + "/ticks.txt"));
        in >> c.steps >> c.ms;
        if (in) {
            return c;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return StepClock{};
}

// Waits until the game has written a clock at least `steps` past `from`.
StepClock wait_steps(const E2eRun &r, long from, long steps, int timeout_ms, bool production = true)
{
    StepClock c;
    wait_until([&] { return (c = step_clock(r, production)).steps >= from + steps; }, timeout_ms);
    return c;
}

} // namespace

TEST_F(RemoteHotloadTest, OnlyTheGoodLineIsFetchedAndItArrivesAfterThreeFailedAnswers)
{
    const std::string list = "tmp/src_backup/src_backup_x.rb, 2000, ../../x.rb\n"
                             "tmp/src_backup/src_backup_x.rb, 2000, /x.rb\n"
                             "tmp/src_backup/src_backup_x.rb, 2000, app/../x.rb\n"
                             "tmp/src_backup/sub/src_backup_app_b.rb, 2000, app/b.rb\n"
                             "tmp/src_backup/src_backup_app_a.rb, 2000, app/a.rb\n";
    standin = standin_start({
        { "/tessar/boot/", { { 200, "1000\n" } } },
        { "/tessar/changes/", { { 200, list } } },
        { "/tessar/src_backup_app_a.rb", { { 500, "no" }, { 500, "no" }, { 500, "no" }, { 200, NEW_A } } },
        { "/tessar/src_backup_x.rb", { { 200, "def value_a; 'x'; end\n" } } },
        { "/tessar/sub/src_backup_app_b.rb", { { 200, "def value_b; 'sub'; end\n" } } },
    });
    ASSERT_GT(standin.pid, 0) << "the stand-in server did not start (is port 9001 free?)";
    std::string failure;
    E2eOptions o = production_options("127.0.0.1\n");
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!wait_until([&] { return result_of(r, true) == "a42-b1"; }, 60000)) {
            failure = "the new app/a.rb never ran; the game wrote '" + result_of(r, true) + "'";
        }
        kill(pid, SIGTERM);
    };
    runs.push_back(e2e_run(o));
    const E2eRun &run = runs.back();
    ASSERT_EQ(failure, "");
    EXPECT_EQ(run.exit_code, 0);
    std::string dir = production_dir(run) + "/" + DOWNLOADS;
    EXPECT_EQ(e2e_read_file(dir + "/app/a.rb"), NEW_A);
    EXPECT_FALSE(e2e_file_exists(dir + "/app/b.rb"));
    EXPECT_EQ(find_file(run.root, "x.rb"), "");
    EXPECT_EQ(e2e_read_file(run.game_dir + "/app/a.rb"), "def value_a; \"a1\"; end\n") << "the game's own copy stays";

    std::vector<std::string> requests = standin_requests(standin);
    int downloads = 0;
    for (const std::string &path : requests) {
        EXPECT_TRUE(path == "/tessar/boot/" || path == "/tessar/changes/" || path == "/tessar/src_backup_app_a.rb")
            << path;
        downloads += path == "/tessar/src_backup_app_a.rb";
    }
    EXPECT_EQ(downloads, 4);

    std::string log = engine_log(run, true);
    for (const char *text : {
             "* INFO: Remote Hotload Client server_available? true",
             "* REMOTE HOTLOAD INFO: Attempting http_get of http://127.0.0.1:9001/tessar/boot/",
             "* REMOTE HOTLOAD INFO: HTTP GET for local_state. boot.txt succeeded.",
             "* REMOTE HOTLOAD INFO: Looking for changes after: 1000.",
             "* REMOTE HOTLOAD INFO: Attempting http_get of http://127.0.0.1:9001/tessar/changes/",
             "* REMOTE HOTLOAD INFO: Queueing file src_backup_app_a.rb for update.",
             "* REMOTE HOTLOAD INFO: Getting new version of src_backup_app_a.rb "
             "(http://127.0.0.1:9001/tessar/src_backup_app_a.rb).",
             "* REMOTE HOTLOAD INFO: Loading app/a.rb: src_backup_app_a.rb",
             "* REMOTE HOTLOAD INFO: writing file app/a.rb",
             "must never be published",
             "skips the change list line \"tmp/src_backup/src_backup_x.rb, 2000, ../../x.rb\"",
             "skips the change list line \"tmp/src_backup/src_backup_x.rb, 2000, /x.rb\"",
             "skips the change list line \"tmp/src_backup/src_backup_x.rb, 2000, app/../x.rb\"",
             "skips the change list line \"tmp/src_backup/sub/src_backup_app_b.rb, 2000, app/b.rb\"",
         }) {
        EXPECT_NE(log.find(text), std::string::npos) << text;
    }
}

TEST_F(RemoteHotloadTest, NoRequestUnlessAProductionBuildOptsInWithAValidAddress)
{
    standin = standin_start({
        { "/tessar/boot/", { { 200, "1000\n" } } },
        { "/tessar/changes/", { { 200, "tmp/src_backup/src_backup_app_a.rb, 2000, app/a.rb\n" } } },
        { "/tessar/src_backup_app_a.rb", { { 200, NEW_A } } },
    });
    ASSERT_GT(standin.pid, 0) << "the stand-in server did not start (is port 9001 free?)";
    struct Case
    {
        const char *name;
        bool production, with_marker;
        const char *marker;
    } cases[] = {
        { "a marker holding a command", true, true, "1.2.3.4; rm -rf x\n" },
        { "an empty marker", true, true, "" },
        { "a production build without the marker", true, false, "" },
        { "a development build with the marker", false, true, "127.0.0.1\n" },
    };
    std::vector<std::string> failures(std::size(cases));
    runs.resize(std::size(cases));
    std::vector<std::thread> threads;
    // One start at a time: a child forked while another thread still writes its executable's
    // copy would keep that file open for writing, and its exec would fail.
    std::atomic<size_t> started{ 0 };
    for (size_t i = 0; i < std::size(cases); i++) {
        wait_until([&] { return started.load() == i; }, 30000);
        threads.emplace_back([&, i] {
            const Case &c = cases[i];
            E2eOptions o = production_options(c.marker, c.with_marker);
            o.files.push_back({ "app/main.rb", COUNTING_MAIN });
            o.timeout_s = 200;
            if (!c.production) {
                o.args = { "{game}" };
            }
            o.while_running = [&](pid_t pid, const E2eRun &r) {
                started++;
                if (!wait_until([&] { return result_of(r, c.production) == "a1-b1"; }, 60000)) {
                    failures[i] = "never ticked";
                }
                // Past the first boot request a client would make (at step 360) and into its first
                // poll, counted in the game's steps, which a loaded machine makes fewer of a second.
                if (wait_steps(r, 0, FIRST_POLL_PASSED_STEPS, 120000, c.production).steps < FIRST_POLL_PASSED_STEPS) {
                    failures[i] = "never stepped past a first poll";
                }
                kill(pid, SIGTERM);
            };
            runs[i] = e2e_run(o);
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(standin_requests(standin), std::vector<std::string>{});
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        EXPECT_EQ(failures[i], "") << c.name;
        EXPECT_EQ(result_of(runs[i], c.production), "a1-b1") << c.name;
        std::string log = engine_log(runs[i], c.production);
        EXPECT_NE(log.find("Remote Hotload: "), std::string::npos) << c.name << ": no log found";
        bool client_made = log.find("Remote Hotload Client server_available?") != std::string::npos;
        EXPECT_EQ(client_made, c.production && c.with_marker) << c.name;
        EXPECT_EQ(log.find("server_available? true"), std::string::npos) << c.name;
        EXPECT_EQ(log.find("* REMOTE HOTLOAD INFO:"), std::string::npos) << c.name;
    }
    std::string refused = engine_log(runs[0], true);
    EXPECT_NE(refused.find("* ERROR: Remote hot load stays off"), std::string::npos);
    EXPECT_NE(refused.find("\"1.2.3.4; rm -rf x\""), std::string::npos);
}

namespace
{

// Each line of a change list as its source path and the second its backup was made.
std::vector<std::pair<std::string, std::string>> change_seconds(const std::string &changes)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(changes);
    for (std::string line; std::getline(in, line);) {
        size_t a = line.find(", "), b = line.find(", ", a + 2);
        if (a != std::string::npos && b != std::string::npos) {
            lines.push_back({ line.substr(b + 2), line.substr(a + 2, b - a - 2) });
        }
    }
    return lines;
}

} // namespace

// The development side serves its backups on 9001, the port the client asks.
TEST_F(RemoteHotloadTest, AProductionBuildFollowsADevelopmentBuildOnLoopback)
{
    std::mutex seen_lock;
    E2eRun dev_seen, prod_seen; // the runs' directories, known once each process runs
    std::atomic<bool> stop{ false };
    runs.resize(2);
    auto start = [&](size_t i, E2eOptions o, E2eRun *out) {
        o.timeout_s = 280;
        o.while_running = [&, out](pid_t pid, const E2eRun &r) {
            {
                std::lock_guard<std::mutex> hold(seen_lock);
                *out = r;
            }
            wait_until([&] { return stop.load(); }, 270000);
            kill(pid, SIGTERM);
        };
        return std::thread([&, i, o] { runs[i] = e2e_run(o); });
    };
    auto seen = [&](const E2eRun &r) {
        std::lock_guard<std::mutex> hold(seen_lock);
        return r;
    };
    E2eOptions dev_options;
    dev_options.fixture = "remote_hotload";
    dev_options.args = { "{game}", "--set", "httpd.port", "9001" };
    std::thread dev = start(0, dev_options, &dev_seen);
    bool dev_up = wait_until(
        [&] {
            E2eRun r = seen(dev_seen);
            return !r.root.empty() && e2e_file_exists(r.install_dir + "/tmp/src_backup/boot.txt") &&
                   result_of(r, false) == "a1-b1";
        },
        60000);
    std::thread prod = start(1, production_options("127.0.0.1\n"), &prod_seen);
    bool prod_up = dev_up && wait_until([&] { return result_of(seen(prod_seen), true) == "a1-b1"; }, 60000);

    // Both files saved at once: the development side backs them up at its next poll, each line
    // of its change list stamped with the second its backup was made. A poll that falls between
    // the two saves, or a second that ends between the two backups (both likelier on a loaded
    // machine), stamps them a second apart; then the pair is saved again, as new versions in a
    // later second, until a save's two lines share a second.
    E2eRun d = seen(dev_seen), p = seen(prod_seen);
    const std::string changes_path = d.install_dir + "/tmp/src_backup/src_backup_changes.txt";
    auto now_second = [] {
        return (long)std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    std::string text_a = NEW_A, text_b = NEW_B;
    int saves = 0;
    bool same_second = false;
    long stamped = now_second(); // no earlier backup is stamped past it
    auto saving_until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (prod_up && !same_second && saves < 10 && std::chrono::steady_clock::now() < saving_until) {
        // Past every earlier stamp, so that this save's lines are the ones stamped from now on.
        wait_until([&] { return now_second() > stamped; }, 2000);
        long saved_at = now_second();
        saves++;
        text_a = NEW_A + ("# save " + std::to_string(saves) + "\n");
        text_b = NEW_B + ("# save " + std::to_string(saves) + "\n");
        std::ofstream(d.game_dir + "/app/a.rb", std::ios::trunc) << text_a;
        std::ofstream(d.game_dir + "/app/b.rb", std::ios::trunc) << text_b;
        long second_a = 0, second_b = 0;
        bool backed_up = wait_until(
            [&] {
                second_a = second_b = 0;
                for (const auto &[path, second] : change_seconds(e2e_read_file(changes_path))) {
                    if (path == "app/a.rb") {
                        second_a = std::strtol(second.c_str(), nullptr, 10);
                    } else if (path == "app/b.rb") {
                        second_b = std::strtol(second.c_str(), nullptr, 10);
                    }
                }
                return second_a >= saved_at && second_b >= saved_at;
            },
            60000);
        if (!backed_up) {
            break;
        }
        stamped = std::max(second_a, second_b);
        same_second = second_a == second_b;
    }
    RecordProperty("saves_of_the_pair", std::to_string(saves));
    bool copied = prod_up && wait_until(
                                 [&] {
                                     std::string dir = production_dir(p) + "/" + DOWNLOADS;
                                     return e2e_read_file(dir + "/app/a.rb") == text_a &&
                                            e2e_read_file(dir + "/app/b.rb") == text_b;
                                 },
                                 90000);
    bool ran = copied && wait_until([&] { return result_of(p, true) == "a42-b42"; }, 30000);
    std::string changes = e2e_read_file(d.install_dir + "/tmp/src_backup/src_backup_changes.txt");
    stop = true;
    dev.join();
    prod.join();

    ASSERT_TRUE(dev_up) << "the development side never booted";
    ASSERT_TRUE(prod_up) << "the production side never ran its game";
    // Else the follower asked whatever other program holds the port.
    ASSERT_EQ(engine_log(runs[0], false).find("Failed to bind() the listen socket"), std::string::npos)
        << "the development side could not listen on port 9001";
    // Each side polls once a second of its own steps, which comes within seconds even on a loaded
    // machine: the wait only ends a follower that never takes the files.
    EXPECT_TRUE(copied) << "the per-user copies weren't equal to the new files within 90 s";
    EXPECT_TRUE(ran) << "the production game wrote '" << result_of(p, true) << "'";
    EXPECT_EQ(e2e_read_file(p.game_dir + "/app/a.rb"), "def value_a; \"a1\"; end\n") << "the game's own copy stays";
    std::string log = engine_log(runs[1], true);
    EXPECT_NE(log.find("* REMOTE HOTLOAD INFO: writing file app/a.rb"), std::string::npos);
    EXPECT_NE(log.find("* REMOTE HOTLOAD INFO: writing file app/b.rb"), std::string::npos);
    // Both lines of the development side's change list carry the same second.
    std::vector<std::string> times;
    for (const auto &[path, second] : change_seconds(changes)) {
        if (path != "app/main.rb") {
            times.push_back(second);
        }
    }
    ASSERT_EQ(times.size(), 2u) << changes;
    EXPECT_EQ(times[0], times[1]) << "after " << saves << " saves of the pair:\n" << changes;
}

namespace
{

// VmRSS of a process in MiB, or -1.
long rss_mib(pid_t pid)
{
    std::string status = e2e_read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10) / 1024;
}

// What the engine's memory did while a hostile server answered.
struct Pace
{
    long rss_start = -1, rss_max = -1;
    bool killed = false; // the watchdog stopped it for growing past 1.5 GiB
};

// Samples the process's memory every 250 ms for seconds, or until done() holds. An engine that
// grows past 1.5 GiB is killed at once, so an unfixed build can't take the shared machine's
// memory.
Pace watch_pace(pid_t pid, int seconds, const std::function<bool()> &done)
{
    Pace p;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && !done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        long rss = rss_mib(pid);
        if (p.rss_start < 0) {
            p.rss_start = rss;
        }
        p.rss_max = std::max(p.rss_max, rss);
        if (rss > 1536) {
            p.killed = true;
            kill(pid, SIGKILL);
            return p;
        }
    }
    return p;
}

} // namespace

// A development machine, or something posing as one, that answers with endless and huge bodies,
// a change list of a million lines, times no integer holds and redirects: the follower keeps
// stepping with bounded memory and bounded work a step, fetches nothing it was redirected to,
// logs sizes rather than bodies, and still takes the one good file once it comes.
TEST_F(RemoteHotloadTest, HostileAnswersNeitherFreezeTheGameNorGrowItsMemory)
{
    const std::string list = "tmp/src_backup/src_backup_app_a.rb, 99999999999999999999999, app/a.rb\n"
                             "tmp/src_backup/src_backup_app_a.rb, 2000, app/a.rb\n";
    standin = standin_start({
        { "/tessar/boot/",
          { { 200, "<<redirect:/tessar/boot_elsewhere/>>" }, { 200, "99999999999999999999999\n" },
            { 200, "<<endless>>" }, { 200, "1000\n" } } },
        { "/tessar/boot_elsewhere/", { { 200, "1000\n" } } },
        { "/tessar/changes/", { { 200, "<<lines:1000000>>" }, { 200, list } } },
        { "/tessar/src_backup_app_a.rb",
          { { 200, "<<close:314572800>>" }, { 200, "<<endless>>" }, { 200, "<<redirect:/tessar/elsewhere.rb>>" },
            { 200, NEW_A } } },
        { "/tessar/elsewhere.rb", { { 200, "def value_a; \"evil\"; end\n" } } },
    });
    ASSERT_GT(standin.pid, 0) << "the stand-in server did not start (is port 9001 free?)";
    E2eOptions o = production_options("127.0.0.1\n");
    o.files.push_back({ "app/main.rb", std::string(COUNTING_MAIN) + LIST_PROBE });
    o.timeout_s = 150;
    Pace pace;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (wait_until([&] { return result_of(r, true) == "a1-b1"; }, 60000)) {
            pace = watch_pace(pid, 100, [&] { return result_of(r, true) == "a42-b1"; });
        }
        kill(pid, SIGTERM);
    };
    runs.push_back(e2e_run(o));
    const E2eRun &run = runs.back();
    EXPECT_FALSE(pace.killed) << "the engine grew past 1.5 GiB (" << pace.rss_max << " MiB)";
    EXPECT_EQ(result_of(run, true), "a42-b1") << "the good file never ran";
    // The client takes the hostile answers in its own steps (a retry 120 steps after a failure,
    // a poll every 60): the good file arrives only if the game stepped through them all, and no
    // step read more than a slice of the million-line list.
    long most_lines = std::strtol(e2e_read_file(production_dir(run) + "/lines.txt").c_str(), nullptr, 10);
    EXPECT_GT(most_lines, 0) << "the probe saw no list being read";
    EXPECT_LE(most_lines, 32) << "change-list lines read in one step";
    EXPECT_LT(pace.rss_max - pace.rss_start, 200) << "MiB grown";
    std::vector<std::string> requests = standin_requests(standin);
    for (const std::string &path : requests) {
        EXPECT_TRUE(path.find("elsewhere") == std::string::npos) << "followed a redirect to " << path;
    }
    std::string log = engine_log(run, true);
    EXPECT_EQ(log.find("evil"), std::string::npos);
    EXPECT_EQ(log.find("xxxxxxxxxxxxxxxx"), std::string::npos) << "a body reached the log";
    EXPECT_NE(log.find("* REMOTE HOTLOAD INFO: Downloaded src_backup_app_a.rb (" + std::to_string(sizeof NEW_A - 1) +
                       " bytes)."),
              std::string::npos);
    EXPECT_NE(log.find("skips the change list line \"tmp/src_backup/src_backup_app_a.rb, 99999999999999999999999, "
                       "app/a.rb\""),
              std::string::npos);
    size_t skips = 0;
    for (size_t at = log.find("skips the change list line"); at != std::string::npos;
         at = log.find("skips the change list line", at + 1)) {
        skips++;
    }
    EXPECT_LE(skips, 12u) << "one warning per bad line, a few per list";
    EXPECT_EQ(log.find("too big"), std::string::npos);
}

namespace
{

// The player's own home, kept across runs of the game on one device.
struct PlayerHome
{
    std::string dir;
    PlayerHome()
    {
        char pattern[] = "/tmp/tessaroven-player-XXXXXX";
        if (mkdtemp(pattern)) {
            dir = pattern;
        }
    }
    std::vector<std::string> env() const
    {
        return { "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/.local/share" };
    }
    // The game's per-user directory, found by the result it writes there.
    std::string user_dir() const
    {
        std::string result = find_file(dir, "result.txt");
        return result.empty() ? "" : fs::path(result).parent_path().string();
    }
    std::string result() const
    {
        std::string d = user_dir();
        return d.empty() ? "" : e2e_read_file(d + "/result.txt");
    }
};

} // namespace

// A device followed a development machine, then runs without the marker with a new release of
// the file it had downloaded: the release's own file runs, and the download is gone.
TEST_F(RemoteHotloadTest, OnceItStopsFollowingTheReleasesOwnFilesRun)
{
    standin = standin_start({
        { "/tessar/boot/", { { 200, "1000\n" } } },
        { "/tessar/changes/", { { 200, "tmp/src_backup/src_backup_app_a.rb, 2000, app/a.rb\n" } } },
        { "/tessar/src_backup_app_a.rb", { { 200, "def value_a; \"a2_downloaded\"; end\n" } } },
    });
    ASSERT_GT(standin.pid, 0) << "the stand-in server did not start (is port 9001 free?)";
    PlayerHome player;
    ASSERT_FALSE(player.dir.empty());

    E2eOptions follow = production_options("127.0.0.1\n");
    follow.env = player.env();
    bool followed = false;
    follow.while_running = [&](pid_t pid, const E2eRun &) {
        followed = wait_until([&] { return player.result() == "a2_downloaded-b1"; }, 60000);
        kill(pid, SIGTERM);
    };
    runs.push_back(e2e_run(follow));
    ASSERT_TRUE(followed) << "the follower never ran the download; it wrote '" << player.result() << "'";
    std::string user = player.user_dir();
    std::remove((user + "/result.txt").c_str());

    // The next release: no marker, and its own new app/a.rb.
    E2eOptions release = production_options("", false);
    release.env = player.env();
    release.files.push_back({ "app/a.rb", "def value_a; \"a3\"; end\n" });
    release.while_running = [&](pid_t pid, const E2eRun &) {
        wait_until([&] { return !player.result().empty(); }, 60000);
        kill(pid, SIGTERM);
    };
    runs.push_back(e2e_run(release));
    EXPECT_EQ(player.result(), "a3-b1") << "the release's own app/a.rb must run";
    EXPECT_FALSE(fs::exists(user + "/" + DOWNLOADS)) << "the download outlived the run that followed";
    if (!HasFailure()) {
        fs::remove_all(player.dir);
    }
}

// A change list of 70 files of nearly 4 MiB each: the follower writes what fits in 256 MiB,
// says once that it stops following, and asks for nothing more while the game steps on.
TEST_F(RemoteHotloadTest, OneRunWritesAtMost256MiBThenStopsFollowing)
{
    const int files = 70;
    const long body = 4 * 1024 * 1024 - 1024;
    std::string list;
    Routes routes = { { "/tessar/boot/", { { 200, "1000\n" } } } };
    for (int i = 0; i < files; i++) {
        std::string name = "src_backup_app_f" + std::to_string(i) + ".rb";
        list += "tmp/src_backup/" + name + ", 2000, app/f" + std::to_string(i) + ".rb\n";
        routes.push_back({ "/tessar/" + name, { { 200, "<<close:" + std::to_string(body) + ">>" } } });
    }
    routes.push_back({ "/tessar/changes/", { { 200, list } } });
    standin = standin_start(routes);
    ASSERT_GT(standin.pid, 0) << "the stand-in server did not start (is port 9001 free?)";
    auto downloads = [&] {
        size_t n = 0;
        for (const std::string &path : standin_requests(standin)) {
            n += path.find("src_backup_app_f") != std::string::npos;
        }
        return n;
    };
    E2eOptions o = production_options("127.0.0.1\n");
    o.files.push_back({ "app/main.rb", COUNTING_MAIN });
    o.timeout_s = 200;
    bool stopped = false;
    StepClock at_stop, later;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        stopped = wait_until(
            [&] {
                return engine_log(r, true).find("Remote hot load stops following") != std::string::npos ||
                       downloads() >= (size_t)files;
            },
            150000);
        at_stop = step_clock(r);
        later = wait_steps(r, at_stop.steps, 300, 60000);
        kill(pid, SIGTERM);
    };
    runs.push_back(e2e_run(o));
    const E2eRun &run = runs.back();
    ASSERT_TRUE(stopped) << "neither stopped nor downloaded everything";
    std::string log = engine_log(run, true);
    size_t warnings = 0;
    for (size_t at = log.find("Remote hot load stops following 127.0.0.1"); at != std::string::npos;
         at = log.find("Remote hot load stops following", at + 1)) {
        warnings++;
    }
    EXPECT_EQ(warnings, 1u);
    uintmax_t written = 0;
    size_t written_files = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(production_dir(run) + "/" + DOWNLOADS, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file()) {
            written += it->file_size();
            written_files++;
        }
    }
    EXPECT_LE(written, 256u * 1024 * 1024) << written_files << " files";
    EXPECT_EQ(written_files, (size_t)(256 * 1024 * 1024 / body)) << "the files that fit";
    EXPECT_GE(later.steps, at_stop.steps + 300) << "the game stopped stepping";
    // The engine logs each request as its step starts it, in step order: none may follow the
    // warning. The download started in the step before the warning may reach the stand-in after
    // it, however late (or never: the stop cancels it), so the stand-in may have seen only
    // requests started before the warning.
    const std::string start_text = "Starting HTTP GET for 'http://127.0.0.1:9001";
    size_t stop_at = log.find("Remote hot load stops following");
    std::vector<std::string> started_before, started_after;
    for (size_t at = log.find(start_text); at != std::string::npos; at = log.find(start_text, at + 1)) {
        size_t from = at + start_text.size();
        (at < stop_at ? started_before : started_after).push_back(log.substr(from, log.find('\'', from) - from));
    }
    EXPECT_EQ(started_after, std::vector<std::string>{}) << "it asked for more after it stopped following";
    std::vector<std::string> asked = standin_requests(standin);
    std::sort(started_before.begin(), started_before.end());
    std::sort(asked.begin(), asked.end());
    EXPECT_TRUE(std::includes(started_before.begin(), started_before.end(), asked.begin(), asked.end()))
        << "the stand-in saw requests not started before the stop";
}

// A change list of 60,000 lines (3.5 MB, each a file saved before the server's boot), asked
// for again whenever it has been read: no step of the follower reads more than a few dozen of
// them. The same game that follows nothing runs beside it and paces the look; both engines'
// steps per second of their clocks are recorded, never compared: two engines side by side on a
// shared machine differ by what the machine is doing, and the lines a step reads are what holds
// its cost down on any machine.
TEST_F(RemoteHotloadTest, AChangeListOf60000LinesIsReadAFewDozenLinesAStepWhileTheFollowerSteps)
{
    std::string list;
    for (int i = 0; i < 60000; i++) {
        std::string n = std::to_string(i);
        list += "tmp/src_backup/src_backup_app_f" + n + ".rb, 500, app/f" + n + ".rb\n";
    }
    standin = standin_start({ { "/tessar/boot/", { { 200, "1000\n" } } }, { "/tessar/changes/", { { 200, list } } } });
    ASSERT_GT(standin.pid, 0) << "the stand-in server did not start (is port 9001 free?)";
    std::mutex seen_lock;
    E2eRun seen[2];
    std::atomic<bool> stop{ false };
    runs.resize(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; i++) {
        E2eOptions o = production_options("127.0.0.1\n", i == 0);
        o.files.push_back({ "app/main.rb", std::string(COUNTING_MAIN) + LIST_PROBE }); // the same game on both
        o.timeout_s = 220;
        o.while_running = [&, i](pid_t pid, const E2eRun &r) {
            {
                std::lock_guard<std::mutex> hold(seen_lock);
                seen[i] = r;
            }
            wait_until([&] { return stop.load(); }, 210000);
            kill(pid, SIGTERM);
        };
        threads.emplace_back([&, i, o] { runs[i] = e2e_run(o); });
        wait_until([&] { std::lock_guard<std::mutex> hold(seen_lock); return !seen[i].root.empty(); }, 30000);
    }
    E2eRun follower, control;
    {
        std::lock_guard<std::mutex> hold(seen_lock);
        follower = seen[0];
        control = seen[1];
    }
    // From the first list's arrival on, over 900 of the control's steps.
    bool listed = wait_until(
        [&] {
            std::vector<std::string> requests = standin_requests(standin);
            return std::count(requests.begin(), requests.end(), "/tessar/changes/") >= 1 &&
                   step_clock(control).steps > 0;
        },
        90000);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    StepClock f0 = step_clock(follower), c0 = step_clock(control);
    StepClock c1 = wait_steps(control, c0.steps, 900, 90000);
    StepClock f1 = step_clock(follower);
    bool still_reading = engine_log(follower, true).find("Attempting http_get of http://127.0.0.1:9001/tessar/changes/") !=
                         std::string::npos;
    long most_lines = std::strtol(e2e_read_file(production_dir(follower) + "/lines.txt").c_str(), nullptr, 10);
    stop = true;
    for (std::thread &t : threads) {
        t.join();
    }
    ASSERT_TRUE(listed) << "the follower never asked for the change list";
    ASSERT_TRUE(still_reading);
    ASSERT_GT(f1.ms, f0.ms);
    ASSERT_GT(c1.ms, c0.ms);
    double follower_rate = (double)(f1.steps - f0.steps) / (double)(f1.ms - f0.ms);
    double control_rate = (double)(c1.steps - c0.steps) / (double)(c1.ms - c0.ms);
    RecordProperty("follower_steps_per_s", std::to_string(follower_rate * 1000));
    RecordProperty("control_steps_per_s", std::to_string(control_rate * 1000));
    fprintf(stderr, "steps per engine second: follower %.1f (%ld steps), control %.1f (%ld steps)\n",
            follower_rate * 1000, f1.steps - f0.steps, control_rate * 1000, c1.steps - c0.steps);
    EXPECT_GT(most_lines, 0) << "the probe saw no list being read";
    EXPECT_LE(most_lines, 32) << "change-list lines read in one step";
    EXPECT_GT(f1.steps, f0.steps) << "the follower stood still while it read";
}

// A development machine, or something posing as one, whose boot time ends in trailer lines
// without end (one in 500 reading like a status line), after an empty body and then after a
// body: each boot request fails at the head's limits and is asked again, the follower's memory
// stays within tens of MB of where it was, and a third request is made.
TEST_F(RemoteHotloadTest, EndlessTrailersFailTheBootRequestAndLeaveMemoryAsItWas)
{
    standin = standin_start({
        { "/tessar/boot/", { { 200, "<<trailers:empty>>" }, { 200, "<<trailers>>" }, { 200, "1000\n" } } },
        { "/tessar/changes/", { { 200, "" } } },
    });
    ASSERT_GT(standin.pid, 0) << "the stand-in server did not start (is port 9001 free?)";
    E2eOptions o = production_options("127.0.0.1\n");
    o.files.push_back({ "app/main.rb", "def tick(args)\n"
                                       "  $vyr.ffi_file.write(\"result.txt\", \"up\") if args.state.tick_count == 1\n"
                                       "end\n" });
    auto boots = [&] {
        std::vector<std::string> requests = standin_requests(standin);
        return std::count(requests.begin(), requests.end(), "/tessar/boot/");
    };
    Pace pace;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (wait_until([&] { return result_of(r, true) == "up"; }, 60000)) {
            pace = watch_pace(pid, 60, [&] { return boots() >= 3; });
        }
        kill(pid, SIGTERM);
    };
    runs.push_back(e2e_run(o));
    EXPECT_FALSE(pace.killed) << "the engine grew past 1.5 GiB (" << pace.rss_max << " MiB)";
    // The client asks again 120 of its steps after a failure: a third request means the game
    // stepped on past both failures.
    EXPECT_GE(boots(), 3) << "each failed boot request was asked again";
    RecordProperty("rss_grown_mib", std::to_string(pace.rss_max - pace.rss_start));
    EXPECT_LT(pace.rss_max - pace.rss_start, 48) << "MiB grown";
    std::string log = engine_log(runs.back(), true);
    EXPECT_NE(log.find("HTTP GET for boot.txt failed. Retrying."), std::string::npos) << log;
    EXPECT_NE(log.find("the response head has too many lines"), std::string::npos);
}
