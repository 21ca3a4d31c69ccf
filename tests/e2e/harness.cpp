// harness.cpp - the end-to-end runner: temporary installation, process control, PNG and HTTP.
#include "harness.h"

#include <curl/curl.h>
#include <arpa/inet.h>
#include <lodepng.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// The next search starts after the inserted text, so a replacement that itself contains from is
// never rescanned; e.g. "{game}/x" with "{game}" becoming "/r/game" yields "/r/game/x" in one
// step.
static std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// Binds a loopback socket to port 0 (sin_port is zeroed by the initializer), so the kernel picks
// an unused port, read back with getsockname; any failure answers 0. The socket is closed before
// returning, so the port is free only at that moment.
int e2e_free_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, (sockaddr *)&a, sizeof a) == 0 && getsockname(s, (sockaddr *)&a, &len) == 0) {
        port = ntohs(a.sin_port);
    }
    if (s >= 0) {
        close(s);
    }
    return port;
}

// Every game starts the development server once loaded; runs in parallel must not all ask
// for port 9001, or a test that talks to its own game's server could reach another's. A run
// that names httpd.port, or brings its own user_cvars.txt, keeps its choice.
static void give_server_own_port(const E2eOptions &options, const E2eRun &run)
{
    // Any argument merely containing "httpd.port" counts as the run's own choice.
    for (const std::string &a : options.args) {
        if (a.find("httpd.port") != std::string::npos) {
            return;
        }
    }
    std::string cvars = run.install_dir + "/user_cvars.txt";
    // A user_cvars.txt in either directory, whether from the fixture, the file lists or
    // before_start, keeps the game's own settings untouched.
    if (fs::exists(cvars) || fs::exists(run.game_dir + "/user_cvars.txt")) {
        return;
    }
    // Port 0 means none was found; no file is written then and the game picks its port itself.
    if (int port = e2e_free_port()) {
        std::ofstream(cvars) << "httpd.port = " << port << "\n";
    }
}

// mkdtemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated buffer rather than
// the string's own data; an unset or empty TMPDIR falls back to /tmp.
static std::string make_root()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaroven-e2e-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        return "";
    }
    return buf.data();
}

// Polls with WNOHANG every 10 ms instead of blocking, so the deadline can be checked; on timeout
// it sends SIGKILL and reaps the child, so the returned status carries that signal.
static int wait_with_timeout(pid_t pid, int timeout_s, E2eRun &run)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return status;
        }
        if (r < 0 && errno != EINTR) {
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

E2eRun e2e_run(const E2eOptions &options)
{
    E2eRun run;
    // A restart reuses the earlier root and skips the fixture copy, but the file lists below are
    // written again over what the earlier run left.
    run.root = options.restart_in.empty() ? make_root() : options.restart_in;
    if (run.root.empty()) {
        run.err = "harness: mkdtemp failed";
        return run;
    }
    run.install_dir = run.root + "/" + options.install_dir_name;
    run.game_dir = run.root + "/" + options.game_dir_name;
    run.home = run.root + "/home";
    fs::create_directories(run.install_dir);
    fs::create_directories(run.home + "/.local/share");
    if (!options.fixture.empty() && options.restart_in.empty()) {
        fs::path src = fs::path(TESSAROVEN_E2E_FIXTURES) / options.fixture;
        // The fixture goes into the installation directory itself, into install/<fixture_subdir>,
        // or by default into the game directory, in that order of precedence.
        fs::path dst = options.copy_fixture_into_install ? fs::path(run.install_dir)
                       : !options.fixture_subdir.empty() ? fs::path(run.install_dir) / options.fixture_subdir
                                                         : fs::path(run.game_dir);
        fs::create_directories(dst);
        fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // Written after the fixture copy, so an entry with the same path as a fixture file replaces
    // it.
    for (const auto &[path, content] : options.files) {
        fs::path p = fs::path(run.game_dir) / path;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    for (const E2eOptions::Hole &hole : options.holes) {
        fs::path p = fs::path(run.game_dir) / hole.path;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << hole.content;
        // Extending the file past its content leaves a hole up to hole.size; a size smaller than
        // the content cuts the content instead.
        fs::resize_file(p, hole.size);
    }
    for (const auto &[path, content] : options.install_written) {
        fs::path p = fs::path(run.install_dir) / path;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    for (const std::string &path : options.fifos) {
        fs::path p = fs::path(run.game_dir) / path;
        fs::create_directories(p.parent_path());
        mkfifo(p.c_str(), 0644);
    }
    for (const std::string &path : options.install_files) {
        fs::copy_file(path, fs::path(run.install_dir) / fs::path(path).filename(), fs::copy_options::overwrite_existing);
    }
    for (const auto &[path, target] : options.links) {
        fs::path p = fs::path(run.game_dir) / path;
        fs::create_directories(p.parent_path());
        // The target is taken as given and need not exist, so dangling links can be made.
        fs::create_symlink(replace_all(target, "{root}", run.root), p);
    }
    if (options.before_start) {
        options.before_start(run);
    }
    // Runs after before_start so a user_cvars.txt that the hook writes is respected.
    give_server_own_port(options, run);
    std::string exe = run.install_dir + "/tessaroven";
    // Copied last and on every run, so neither the fixture, install_files nor a restart can leave
    // a different executable in its place.
    fs::copy_file(TESSAROVEN_EXE, exe, fs::copy_options::overwrite_existing);

    std::vector<std::string> argv_s = { exe };
    for (const std::string &a : options.args) {
        // "{game}" is replaced before "{install}"; both become absolute paths of this run.
        argv_s.push_back(replace_all(replace_all(a, "{game}", run.game_dir), "{install}", run.install_dir));
    }
    // The environment is built from nothing but these entries, the kept sanitizer options and
    // TMPDIR, so nothing from the test's own environment reaches the game; the dummy SDL drivers
    // keep it headless.
    std::vector<std::string> env_s = {
        "PATH=/usr/bin:/bin", "HOME=" + run.home, "XDG_DATA_HOME=" + run.home + "/.local/share",
        "SDL_VIDEODRIVER=dummy", "SDL_RENDER_DRIVER=software", "SDL_AUDIODRIVER=dummy",
    };
    for (const char *keep : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "TMPDIR" }) {
        if (const char *v = getenv(keep)) {
            env_s.push_back(std::string(keep) + "=" + v);
        }
    }
    // A NAME=VALUE of the test replaces the harness's own setting of NAME.
    for (const std::string &e : options.env) {
        // The name keeps its '=', so "HOME=" cannot match "HOMEDIR=..."; an entry without '='
        // gives an empty prefix, which matches and erases every setting before it is added.
        std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env_s, [&](const std::string &have) { return have.rfind(name, 0) == 0; });
        env_s.push_back(e);
    }
    // These pointers point into argv_s and env_s, which are not changed afterwards and outlive
    // execve.
    std::vector<char *> argv_c, env_c;
    for (std::string &s : argv_s) argv_c.push_back(s.data());
    argv_c.push_back(nullptr);
    for (std::string &s : env_s) env_c.push_back(s.data());
    env_c.push_back(nullptr);

    std::string out_path = run.root + "/stdout.txt", err_path = run.root + "/stderr.txt";
    pid_t pid = fork();
    // In the child the streams go to files in the root and the working directory becomes the root;
    // any failure, including execve returning, exits with 127 without running the parent's exit
    // handlers.
    if (pid == 0) {
        FILE *o = freopen(out_path.c_str(), "w", stdout);
        FILE *e = freopen(err_path.c_str(), "w", stderr);
        if (!o || !e || chdir(run.root.c_str()) != 0) {
            _exit(127);
        }
        execve(exe.c_str(), argv_c.data(), env_c.data());
        _exit(127);
    }
    if (pid < 0) {
        run.err = "harness: fork failed";
        return run;
    }
    // The callback runs before waiting begins, so the timeout clock starts only once it returns.
    if (options.while_running) {
        options.while_running(pid, run);
    }
    int status = wait_with_timeout(pid, options.timeout_s, run);
    // exit_code stays -1 when a signal ended the process, and signal stays 0 when it exited
    // normally.
    if (WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    // Read only after the process has been reaped, so both files are complete.
    run.out = e2e_read_file(out_path);
    run.err = e2e_read_file(err_path);
    return run;
}

void e2e_cleanup(const E2eRun &run)
{
    if (!run.root.empty()) {
        std::error_code ec;
        // The error_code overload keeps a removal failure from throwing; it is ignored.
        fs::remove_all(run.root, ec);
    }
}

std::string e2e_read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "";
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t e2e_count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    if (what.empty()) {
        return 0;
    }
    // Each search resumes after the end of the previous match, so overlapping occurrences count
    // once: "aa" in "aaaa" gives 2, not 3.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        n++;
    }
    return n;
}

bool e2e_file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool e2e_wait_for(const std::string &path, const std::string &text, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The do-while checks at least once, even with a timeout of zero.
    do {
        if (e2e_file_exists(path) && (text.empty() || e2e_read_file(path).find(text) != std::string::npos)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string e2e_ticks_line(const E2eRun &run)
{
    // The game truncates the file and writes it in two calls; on a loaded machine its thread can
    // wait well over 100 ms between them, so the retry is bounded by a hang guard, not a count.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    // Stops when text is non-empty, when the file does not exist (answering ""), or at the
    // deadline; only an existing but empty file is retried.
    while ((text = e2e_read_file(run.game_dir + "/ticks.txt")).empty() && e2e_file_exists(run.game_dir + "/ticks.txt") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return text;
}

long e2e_ticks(const E2eRun &run)
{
    // atol reads the leading number and gives 0 for "", so a missing file counts as no ticks.
    return std::atol(e2e_ticks_line(run).c_str());
}

bool e2e_wait_for_ticks(const E2eRun &run, long at_least, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // While ticks.txt is missing e2e_ticks answers 0, so a game that has not written it yet is
    // simply waited for.
    while (e2e_ticks(run) < at_least) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

long e2e_rss_kib(pid_t pid)
{
    std::string status = e2e_read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmRSS:");
    // Parses the number after the six characters of "VmRSS:"; strtol skips the spaces and stops
    // before " kB". Once /proc has no status for the pid the read gives "" and the answer is -1.
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

E2ePng e2e_load_png(const std::string &path)
{
    E2ePng png;
    unsigned char *data = nullptr;
    unsigned w = 0, h = 0;
    // Decodes to 8-bit RGBA; on failure width, height and rgba stay zero and empty.
    if (lodepng_decode32_file(&data, &w, &h, path.c_str()) == 0) {
        png.width = w;
        png.height = h;
        png.rgba.assign(data, data + (size_t)w * h * 4);
    }
    // lodepng allocates with malloc, and free of the still-null pointer after a failure does
    // nothing.
    free(data);
    return png;
}

std::string e2e_png(unsigned w, unsigned h, const std::vector<uint8_t> &rgba)
{
    unsigned char *png = nullptr;
    size_t size = 0;
    // EXPECT_EQ records a failure in the calling test but lets it continue.
    EXPECT_EQ(lodepng_encode32(&png, &size, rgba.data(), w, h), 0u);
    std::string bytes((const char *)png, size);
    free(png);
    return bytes;
}

uint32_t e2e_pixel(const E2ePng &png, unsigned x, unsigned y)
{
    if (x >= png.width || y >= png.height) {
        return 0;
    }
    // Four bytes per pixel, row-major: (2, 1) in a 10-pixel-wide image starts at byte (1 * 10 + 2)
    // * 4 = 48.
    const uint8_t *p = &png.rgba[((size_t)y * png.width + x) * 4];
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// libcurl's write callback; returning the full size * n tells curl every byte was taken, anything
// less would abort the transfer.
static size_t collect(char *data, size_t size, size_t n, void *user)
{
    ((std::string *)user)->append(data, size * n);
    return size * n;
}

int e2e_http(const std::string &method, const std::string &url, const std::string &data, std::string *body,
             const std::string &content_type)
{
    CURL *curl = curl_easy_init();
    if (!curl) {
        return 0;
    }
    std::string sink;
    std::string type_line = "Content-Type: " + content_type;
    // No header list without a content type; a POST then goes out with libcurl's default form
    // encoding.
    curl_slist *headers = content_type.empty() ? nullptr : curl_slist_append(nullptr, type_line.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)data.size());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    // Without a body pointer the response still has to be consumed, so it goes into a local sink
    // that is discarded.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body ? body : &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    long status = 0;
    // A failed transfer, such as a refused connection or the 10 s timeout, leaves status at 0.
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    }
    curl_easy_cleanup(curl);
    // Freed only after the handle's cleanup, since the handle refers to the list until then.
    curl_slist_free_all(headers);
    return (int)status;
}

// The run's directory is removed when the test passed; on failure it is kept and its path and both
// streams are printed to stderr.
void E2eTest::TearDown()
{
    if (!HasFailure()) {
        e2e_cleanup(run);
    } else {
        fprintf(stderr, "kept %s\nstdout:\n%s\nstderr:\n%s\n", run.root.c_str(), run.out.c_str(), run.err.c_str());
    }
}
