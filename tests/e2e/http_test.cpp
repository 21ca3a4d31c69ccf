// Games make HTTP requests: the real engine against a server on 127.0.0.1, with the game
// reporting what its progress Hashes held; hostile answers (endless trailers, redirects into
// the game's own development server) leave it as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "harness.h"
#include "unit/http_test_server.h"
#include "unit/socket_client.h"

static std::string pattern_bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        s[i] = (char)(i * 7 % 251);
    }
    return s;
}

static std::string ok_with(const std::string &body, const std::string &extra = "")
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

static std::string line_of(const std::string &text, const std::string &name)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + " ", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    return "(missing)";
}

static std::string request_to(const std::vector<std::string> &raw, const std::string &start)
{
    for (const std::string &r : raw) {
        if (r.rfind(start, 0) == 0) {
            return r;
        }
    }
    return "";
}

static std::string body_of(const std::string &raw)
{
    size_t at = raw.find("\r\n\r\n");
    return at == std::string::npos ? "" : raw.substr(at + 4);
}

TEST(HttpRequests, GamesSeeProgressHeadersAndDataAndTheServerSeesTheBodies)
{
    const std::string big = pattern_bytes(20000);
    std::string slow = "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n";
    for (int i = 0; i < 200; i++) {
        slow += std::string(1000, 's') + HTTP_TEST_PAUSE;
    }
    TestHttpServer server({
        { "/big", ok_with(big) },
        { "/head", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Kind: head\r\n\r\n" },
        { "/form", ok_with("ok") },
        { "/body", ok_with("ok") },
        { "/put", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n" },
        { "/slow", slow },
        { "/auth", ok_with("in") },
    });
    E2eOptions o;
    o.fixture = "http_requests";
    o.args = { "{game}" };
    o.timeout_s = 60;
    o.files = { { "port.txt", std::to_string(server.port) }, { "upload.bin", big } };
    std::chrono::steady_clock::time_point result_seen;
    o.while_running = [&](pid_t, const E2eRun &r) {
        e2e_wait_for(r.game_dir + "/result.txt", "", 50000);
        result_seen = std::chrono::steady_clock::now();
    };
    E2eRun run = e2e_run(o);
    auto quit_took = std::chrono::steady_clock::now() - result_seen;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // A hang guard: a quit that waited on the unanswered request would wait out curl's 30 s
    // low-speed limit; a quick one takes well under a second, a few on a loaded machine.
    EXPECT_LT(quit_took, std::chrono::seconds(20)) << "quitting with a request the server never answers";

    std::string result = e2e_read_file(run.game_dir + "/result.txt");
    // complete, code, written, request total, read, response total, data size
    EXPECT_EQ(line_of(result, "get"), "true 200 0 0 20000 20000 20000") << result;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/get.bin"), big);
    EXPECT_EQ(line_of(result, "get_length_header"), "20000");
    EXPECT_EQ(line_of(result, "head"), "true 200 0 0 0 5 0");
    EXPECT_EQ(line_of(result, "head_header"), "head");
    EXPECT_EQ(line_of(result, "form"), "true 200 0 11 2 2 2");
    EXPECT_EQ(line_of(result, "body"), "true 200 0 3 2 2 2");
    EXPECT_EQ(line_of(result, "put"), "true 201 20000 20000 0 0 0");
    EXPECT_EQ(line_of(result, "refused"), "true -1 0 0 0 0 0");
    EXPECT_EQ(line_of(result, "secret"), "true 200 0 0 2 2 2");
    EXPECT_EQ(line_of(result, "raising"), "true 200 20000") << "a receiver that raises lets the request go on";
    EXPECT_NE(run.out.find("receiver boom at Content-Length"), std::string::npos) << run.out;
    EXPECT_EQ(line_of(result, "ftp"), "nil");
    EXPECT_EQ(line_of(result, "missing_put"), "nil");
    EXPECT_EQ(line_of(result, "non_string"), "TypeError");
    EXPECT_EQ(line_of(result, "crlf"), "ArgumentError");

    std::string slow_line = line_of(result, "slow");
    EXPECT_EQ(slow_line.rfind("true -1 ", 0), 0u) << slow_line;
    int cancel_size = 0, final_size = 0, ticks = 0;
    ASSERT_EQ(sscanf(line_of(result, "slow_cancel").c_str(), "%d %d %d", &cancel_size, &final_size, &ticks), 3);
    EXPECT_GT(cancel_size, 0);
    EXPECT_LT(final_size, 20000) << "no growth beyond what was queued at the cancel";
    EXPECT_LE(ticks, 120) << "complete within two seconds of the cancel";

    std::vector<std::string> raw = server.requests();
    std::string form = request_to(raw, "POST /form ");
    EXPECT_EQ(body_of(form), "a=x%20y&b=z");
    EXPECT_NE(form.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << form;
    EXPECT_EQ(body_of(request_to(raw, "POST /body ")), std::string("a\0b", 3));
    EXPECT_EQ(body_of(request_to(raw, "PUT /put ")), big);
    EXPECT_NE(request_to(raw, "GET /auth ").find("Authorization: Bearer tok-s3cret"), std::string::npos);
    EXPECT_EQ(request_to(raw, "GET /x"), "") << "nothing sent for ftp";

    std::string logs = run.out + run.err;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(run.root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt" &&
            entry.path().string().find("/logs/") != std::string::npos) {
            logs += e2e_read_file(entry.path().string());
        }
    }
    EXPECT_NE(logs.find("Starting HTTP GET"), std::string::npos) << "the log was found";
    for (const char *secret : { "pw-s3cret", "tok-s3cret" }) {
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    }
    if (!HasFailure()) {
        e2e_cleanup(run);
    } else {
        fprintf(stderr, "kept %s\n", run.root.c_str());
    }
}

// The resident memory of a running process, in bytes (0 once it has gone).
static uint64_t rss_of(pid_t pid)
{
    std::istringstream in(e2e_read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// Hostile servers against a game: a body a byte per chunk ends at the request's max_bytes in
// few data calls and leaves memory as it was, and an endless body against the plain
// one-argument http_get fails at the default ceiling of 64 MiB with memory bounded meanwhile.
// A request that fails keeps no body, with max_bytes or without: the game's Hash holds none
// (988,812 and 67 MB of it were kept), and a second such request while the game keeps the first
// one's Hash takes next to no more memory than the first left (it took 64 MB more: both bodies).
TEST(HttpRequests, TinyChunksAndEndlessBodiesLeaveTheGameAsItWas)
{
    TestHttpServer server({
        { "/tiny", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" HTTP_TEST_BYTE_CHUNKS },
        { "/endless", "HTTP/1.1 200 OK\r\n\r\n" HTTP_TEST_ENDLESS },
    });
    E2eOptions o;
    o.fixture = "http_hostile";
    o.args = { "{game}" };
    o.timeout_s = 150;
    o.files = { { "port.txt", std::to_string(server.port) } };
    uint64_t baseline = 0, tiny_peak = 0, peak = 0, held = UINT64_MAX, held_two = UINT64_MAX;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!e2e_wait_for(r.game_dir + "/ready.txt", "", 60000)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        baseline = rss_of(pid);
        std::ofstream(r.game_dir + "/go.txt") << "go\n";
        bool tiny_done = false;
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!e2e_file_exists(r.game_dir + "/result.txt") && std::chrono::steady_clock::now() < limit) {
            uint64_t rss = rss_of(pid);
            tiny_done = tiny_done || e2e_file_exists(r.game_dir + "/tiny_done.txt");
            if (!tiny_done) {
                tiny_peak = std::max(tiny_peak, rss);
            }
            peak = std::max(peak, rss);
            if (rss > 0 && e2e_file_exists(r.game_dir + "/plain2_done.txt")) {
                held_two = std::min(held_two, rss);
            } else if (rss > 0 && e2e_file_exists(r.game_dir + "/plain_done.txt") &&
                       !e2e_file_exists(r.game_dir + "/plain2_start.txt")) {
                held = std::min(held, rss);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string result = e2e_read_file(run.game_dir + "/result.txt");
    ASSERT_GT(baseline, 0u) << result;

    RecordProperty("rss_baseline", std::to_string(baseline));
    RecordProperty("rss_peak_tiny", std::to_string(tiny_peak));
    RecordProperty("rss_peak", std::to_string(peak));
    int calls = 0, bytes = 0;
    ASSERT_EQ(sscanf(line_of(result, "tiny").c_str(), "true -1 %d %d", &calls, &bytes), 2) << result;
    RecordProperty("tiny_data_calls", calls);
    EXPECT_LE(bytes, 300000);
    EXPECT_LT(calls, 3000) << "each byte of the body became a message of its own";
    EXPECT_LT(tiny_peak, baseline + (64u << 20)) << "baseline " << baseline;

    long long size = 0, capped = 0;
    ASSERT_EQ(sscanf(line_of(result, "capped").c_str(), "true -1 %lld", &capped), 1) << result;
    EXPECT_EQ(capped, 0) << "a request failed at its max_bytes keeps no body";
    ASSERT_EQ(sscanf(line_of(result, "plain").c_str(), "true -1 %lld", &size), 1) << result;
    EXPECT_EQ(size, 0) << "a request failed at the 64 MiB ceiling keeps no body";
    EXPECT_LT(peak, baseline + (400u << 20)) << "baseline " << baseline;
    ASSERT_EQ(sscanf(line_of(result, "plain2").c_str(), "true -1 %lld", &size), 1) << result;
    EXPECT_EQ(size, 0);
    RecordProperty("rss_after_one", std::to_string(held));
    RecordProperty("rss_after_two", std::to_string(held_two));
    ASSERT_NE(held, UINT64_MAX) << "no reading after the first failed request";
    ASSERT_NE(held_two, UINT64_MAX) << "no reading after the second";
    EXPECT_LT(held_two, held + (32u << 20)) << "baseline " << baseline << ": the failed answers' bodies stayed";
    std::string log = run.out + run.err;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(run.root)) {
        if (entry.is_regular_file() && entry.path().string().find("/logs/") != std::string::npos) {
            log += e2e_read_file(entry.path().string());
        }
    }
    EXPECT_NE(log.find("larger than the request's limit of 67108864 bytes"), std::string::npos);
    EXPECT_NE(log.find("larger than the request's limit of 300000 bytes"), std::string::npos);
    if (!HasFailure()) {
        e2e_cleanup(run);
    } else {
        fprintf(stderr, "kept %s\n", run.root.c_str());
    }
}

// The manual's example of failing requests, run as the manual prints it: each kind of answer
// leaves the message the example says it does.
TEST(HttpRequests, TheManualsFailureExampleRuns)
{
    TestHttpServer server({
        { "/scores.json", ok_with("[1,2,3]") },
        { "/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone" },
        { "/endless", "HTTP/1.1 200 OK\r\n\r\n" HTTP_TEST_ENDLESS },
    });
    E2eOptions o;
    o.fixture = "http_manual";
    o.args = { "{game}" };
    o.timeout_s = 90;
    o.files = { { "port.txt", std::to_string(server.port) } };
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string result = e2e_read_file(run.game_dir + "/result.txt");
    EXPECT_EQ(result, "ok got 7 bytes\n"
                      "missing the server said 404\n"
                      "too_large no answer: refused, timed out, cut off or too large\n"
                      "refused no answer: refused, timed out, cut off or too large\n"
                      "not_http can't ask: not an http or https address\n")
        << run.out << run.err;
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}

// The redirects a server the game talks to could answer with, into the game's own development
// server: eval (code that writes ssrf.txt), a code update of app/main.rb, record, and the
// log, each with 302, 307 and 308. From a stand-in on this machine the request arrives marked
// as the engine's own and is refused 403; from one on another address (the machine's own
// non-loopback address, when it has one) the client never follows it (-1). Nothing acts, and
// the game's result says so.
TEST(HttpRequests, RedirectsIntoTheGamesOwnServerActOnNothing)
{
    int dev_port = e2e_free_port();
    std::string dev = "http://127.0.0.1:" + std::to_string(dev_port);
    std::map<std::string, std::string> routes;
    const char *actions[][2] = { { "eval", "/tessar/eval/" },
                                 { "update", "/tessar/code/update/?file=app/main.rb" },
                                 { "record", "/tessar/record/" },
                                 { "log", "/tessar/log/" } };
    for (int code : { 302, 307, 308 }) {
        for (const auto &a : actions) {
            routes["/" + std::to_string(code) + "/" + a[0]] = "HTTP/1.1 " + std::to_string(code) +
                                                              " Moved\r\nLocation: " + dev + a[1] +
                                                              "\r\nContent-Length: 0\r\n\r\n";
        }
    }
    TestHttpServer here(routes);
    std::string outside = client_non_loopback_ipv4();
    std::unique_ptr<TestHttpServer> elsewhere;
    E2eOptions o;
    o.fixture = "http_redirects";
    o.args = { "{game}", "--set", "httpd.port", std::to_string(dev_port) };
    o.timeout_s = 90;
    o.files = { { "here.txt", here.url("") } };
    if (!outside.empty()) {
        elsewhere = std::make_unique<TestHttpServer>(routes, false, outside);
        o.files.push_back({ "elsewhere.txt", elsewhere->url("") });
    }
    E2eRun run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string expected;
    for (const char *from : { "here", "elsewhere" }) {
        if (std::string(from) == "elsewhere" && outside.empty()) {
            continue;
        }
        for (int code : { 302, 307, 308 }) {
            for (const auto &a : actions) {
                expected += std::string(from) + " " + std::to_string(code) + " " + a[0] + ": " +
                            (std::string(from) == "here" ? "403 \"This request was refused, sorry.\\n\"" : "-1 \"\"") +
                            "\n";
            }
        }
    }
    expected += "ssrf.txt absent\nrecording false\napp/main.rb as it was\n";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/result.txt"), expected);
    EXPECT_FALSE(e2e_file_exists(run.game_dir + "/ssrf.txt"));
    if (outside.empty()) {
        RecordProperty("skipped", "no non-loopback address: the client's own refusal was not tried");
    }
    if (!HasFailure()) {
        e2e_cleanup(run);
    } else {
        fprintf(stderr, "kept %s\n", run.root.c_str());
    }
}

// A server whose chunked answers end in trailer lines without end, one in 500 reading like a
// status line: after a body (asked twice in turn), after an empty body, and after the body of a
// redirect the client follows. Each request fails at the head's limits (which every header line
// of the transfer counts against, whatever its text) and the game's memory stays within tens of
// MB of where it was. A watchdog stops a game that grows past 1 GiB.
TEST(HttpRequests, EndlessTrailersFailTheRequestAndLeaveTheGameAsItWas)
{
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    TestHttpServer server(std::map<std::string, std::string>{
        { "/trailers", chunked + "5\r\nhello\r\n0\r\n" HTTP_TEST_ENDLESS_TRAILERS },
        { "/empty", chunked + "0\r\n" HTTP_TEST_ENDLESS_TRAILERS },
        { "/redirect", "HTTP/1.1 302 Found\r\nLocation: /final\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "5\r\nmoved\r\n0\r\n" HTTP_TEST_ENDLESS_TRAILERS },
        { "/final", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\narrived" },
    });
    E2eOptions o;
    o.fixture = "http_trailers";
    o.args = { "{game}" };
    o.timeout_s = 90;
    o.files = { { "port.txt", std::to_string(server.port) }, { "paths.txt", "trailers\ntrailers\nempty\nredirect\n" } };
    uint64_t baseline = 0, peak = 0;
    bool killed = false;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!e2e_wait_for(r.game_dir + "/ready.txt", "", 60000)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        baseline = rss_of(pid);
        std::ofstream(r.game_dir + "/go.txt") << "go\n";
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!e2e_file_exists(r.game_dir + "/result.txt") && std::chrono::steady_clock::now() < limit) {
            peak = std::max(peak, rss_of(pid));
            if (peak > baseline + (1u << 30)) {
                killed = true;
                kill(pid, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    E2eRun run = e2e_run(o);
    EXPECT_FALSE(killed) << "grew past 1 GiB";
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/result.txt"),
              "trailers true -1\ntrailers true -1\nempty true -1\nredirect true -1\n");
    ASSERT_GT(baseline, 0u);
    RecordProperty("rss_grown_kib", std::to_string((peak - baseline) / 1024));
    EXPECT_LT(peak, baseline + (48u << 20)) << "baseline " << baseline;
    if (!HasFailure()) {
        e2e_cleanup(run);
    } else {
        fprintf(stderr, "kept %s\n", run.root.c_str());
    }
}
