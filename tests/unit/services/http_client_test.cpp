// The HTTP client against a real server on 127.0.0.1: what goes on the wire, which messages
// come back through the drain and in what sizes, failures, secrets kept out of the log,
// redirects that may not reach this machine, and shutdown with a transfer still running.
#include <SDL.h>
#include <physfs.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/cmdbuf.h"
#include "base/cvar.h"
#include "base/janitor.h"
#include "base/metadata.h"
#include "services/http_client.h"
#include "services/http_client_internal.h"
#include "unit/http_test_server.h"
#include "unit/log_capture.h"
#include "unit/socket_client.h"
#include "unit/vfs_fixture.h"

// What the callbacks saw of one request.
struct Outcome
{
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<uint32_t> chunks;
    bool refuse_headers = false;
    int refuse_data_after = -1; // refuse the data chunk after this many, or never
    int done_count = 0;
    int calls_after_done = 0;
    int code = 0;
    uint64_t written = 0, request_total = 0, read = 0, response_total = 0;
};

static Outcome *outcome_of(HttpClientRequest *request)
{
    return (Outcome *)request->owner_block[0];
}

static int on_header(HttpClientRequest *request)
{
    Outcome *o = outcome_of(request);
    o->calls_after_done += o->done_count;
    o->headers.emplace_back(std::string(request->name, request->name_len),
                            std::string(request->value, request->value_len));
    return o->refuse_headers ? 0 : 1;
}

static int on_data(HttpClientRequest *request)
{
    Outcome *o = outcome_of(request);
    o->calls_after_done += o->done_count;
    o->body.append(request->value, request->value_len);
    o->chunks.push_back(request->value_len);
    return (int)o->chunks.size() - 1 == o->refuse_data_after ? 0 : 1;
}

static void on_done(HttpClientRequest *request)
{
    Outcome *o = outcome_of(request);
    o->done_count++;
    o->code = request->http_response_code;
    o->written = request->request_written;
    o->request_total = request->request_total;
    o->read = request->response_read;
    o->response_total = request->response_total;
    EXPECT_EQ(request->complete, 1);
    SDL_free(request);
}

static HttpClientRequest *new_request(Outcome *o)
{
    HttpClientRequest *request = (HttpClientRequest *)SDL_calloc(1, sizeof *request);
    request->on_header = on_header;
    request->on_data = on_data;
    request->on_done = on_done;
    request->owner_block[0] = o;
    return request;
}

// Polls until done() holds; false when a generous guard passes first (a stuck transfer).
static bool wait_for(const std::function<bool()> &done)
{
    for (int i = 0; i < 15000; i++) {
        if (done()) {
            return true;
        }
        SDL_Delay(2);
    }
    return done();
}

static std::string pattern_bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        s[i] = (char)(i * 7 % 251); // holds NUL bytes too
    }
    return s;
}

static std::string ok_with(const std::string &body, const std::string &extra = "")
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

static std::string header_of(const Outcome &o, const std::string &name)
{
    for (const auto &h : o.headers) {
        if (h.first == name) {
            return h.second;
        }
    }
    return "(none)";
}

static std::string request_header(const std::string &raw, const std::string &name)
{
    size_t at = raw.find("\r\n" + name + ": ");
    if (at == std::string::npos) {
        return "(none)";
    }
    at += name.size() + 4;
    return raw.substr(at, raw.find("\r\n", at) - at);
}

static std::string request_body(const std::string &raw)
{
    return raw.substr(raw.find("\r\n\r\n") + 4);
}

// Logging at spam level into the pending list, over a temporary write directory.
class HttpClientTest : public VfsTest
{
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1", 1); // the test server is local, whatever proxy the machine has
        VfsTest::SetUp();
        ASSERT_TRUE(PHYSFS_setWriteDir(dir.c_str()));
        ASSERT_TRUE(PHYSFS_mkdir("logs"));
        ASSERT_TRUE(log_init());
        cvar_set_by_name("log.level", "spam");
        cvar_set_by_name("log.stdout", "false");
        ASSERT_TRUE(log_configure());
        ASSERT_TRUE(cmdbuf_pool_init());
        log_drain();
    }

    void TearDown() override
    {
        http_client_shutdown();
        game_metadata.devid = game_metadata.gameid = game_metadata.version = nullptr;
        log_shutdown();
        janitor_shutdown();
        cvar_shutdown();
        cmdbuf_pool_shutdown();
        VfsTest::TearDown();
    }

    // Drains until every outcome is done (or 25 s pass, a hang guard under curl's 30 s stall
    // limit), then a little longer to catch anything arriving after done.
    void run_until_done(const std::vector<Outcome *> &outcomes)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(25);
        auto all_done = [&] {
            for (Outcome *o : outcomes) {
                if (o->done_count == 0) {
                    return false;
                }
            }
            return true;
        };
        while (!all_done() && std::chrono::steady_clock::now() < limit) {
            http_drain_messages();
            SDL_Delay(2);
        }
        for (int i = 0; i < 20; i++) {
            http_drain_messages();
            SDL_Delay(2);
        }
    }
};

TEST_F(HttpClientTest, RequestsAndResponsesAsOnTheWire)
{
    const std::string big = pattern_bytes(20000);
    put("upload.bin", big);
    TestHttpServer server({
        { "/big", ok_with(big) },
        { "/closed", "HTTP/1.1 200 OK\r\n\r\nno length here" },
        { "/chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n" },
        { "/head", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Kind: head\r\n\r\n" },
        { "/form", ok_with("ok") },
        { "/typed", ok_with("") },
        { "/put", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n" },
        { "/redirect", "HTTP/1.1 302 Found\r\nLocation: /final\r\nX-Hop: first\r\nContent-Length: 7\r\n\r\nmovedto" },
        { "/final", ok_with("arrived", "X-Hop: last\r\n") },
        { "/continue", "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n" + ok_with("after", "X-Final: yes\r\n") },
        { "/refuse", ok_with("never seen", "X-One: 1\r\nX-Two: 2\r\n") },
        { "/nocolon", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Folded: a\r\n  continued\r\nX-After: fine\r\n\r\nhi" },
    });
    const char *form[] = { "a", "x y", "b", "z", nullptr };
    const char *typed[] = { "content-type: text/plain", "X-Extra: 1", nullptr };
    const char *crlf[] = { "X-Evil: 1\r\nX-Injected: 2", nullptr };
    const char *unmark[] = { "X-Tessaroven-Client: 0", "x-tessaroven-client:", "X-Tessaroven-Client;", nullptr };

    struct Case
    {
        const char *name;
        int32_t kind;
        std::string url;
        const char *const *headers;
        const void *body;
        bool refuse_headers;
        int started;
        int code;
        std::string data;
        uint64_t response_total;
        std::function<void(const Outcome &, const std::vector<std::string> &raw)> check;
    } cases[] = {
        { "GET of 20,000 bytes", HTTP_KIND_GET, server.url("/big"), nullptr, nullptr, false, 1, 200, big, 20000,
          [](const Outcome &o, const std::vector<std::string> &raw) {
              EXPECT_GE(o.chunks.size(), 3u);
              for (uint32_t n : o.chunks) {
                  EXPECT_LE(n, 8192u);
              }
              EXPECT_EQ(o.read, 20000u);
              EXPECT_EQ(raw[0].rfind("GET /big HTTP/1.1\r\n", 0), 0u);
              EXPECT_EQ(request_header(raw[0], "Content-Type"), "application/octet-stream");
              EXPECT_EQ(request_header(raw[0], "User-Agent"), "Tessaroven-devx-gamey/1.2 (Linux)");
              EXPECT_EQ(request_header(raw[0], "Accept"), "(none)");
              EXPECT_EQ(request_header(raw[0], "Expect"), "(none)");
              EXPECT_EQ(request_header(raw[0], "X-Tessaroven-Client"), "1");
          } },
        { "close-delimited body", HTTP_KIND_GET, server.url("/closed"), nullptr, nullptr, false, 1, 200,
          "no length here", 0, nullptr },
        { "chunked body", HTTP_KIND_GET, server.url("/chunked"), nullptr, nullptr, false, 1, 200, "hello world", 0,
          nullptr },
        { "HEAD", HTTP_KIND_HEAD, server.url("/head"), nullptr, nullptr, false, 1, 200, "", 5,
          [](const Outcome &o, const std::vector<std::string> &raw) {
              EXPECT_TRUE(o.chunks.empty());
              EXPECT_EQ(header_of(o, "X-Kind"), "head");
              EXPECT_EQ(raw[0].rfind("HEAD /head HTTP/1.1\r\n", 0), 0u);
          } },
        { "form POST", HTTP_KIND_POST_FORM, server.url("/form"), nullptr, form, false, 1, 200, "ok", 2,
          [](const Outcome &o, const std::vector<std::string> &raw) {
              EXPECT_EQ(request_body(raw[0]), "a=x%20y&b=z");
              EXPECT_EQ(o.request_total, 11u);
              EXPECT_EQ(o.written, 0u);
              EXPECT_EQ(request_header(raw[0], "Content-Type"), "application/x-www-form-urlencoded");
          } },
        { "the caller can't unmark its request", HTTP_KIND_GET, server.url("/typed"), unmark, nullptr, false, 1, 200,
          "", 0,
          [](const Outcome &, const std::vector<std::string> &raw) {
              std::string lower = raw[0];
              for (char &c : lower) {
                  c = (char)tolower((unsigned char)c);
              }
              EXPECT_EQ(request_header(raw[0], "X-Tessaroven-Client"), "1");
              EXPECT_EQ(lower.find("x-tessaroven-client"), lower.rfind("x-tessaroven-client")) << raw[0];
          } },
        { "caller's Content-Type replaces the default", HTTP_KIND_GET, server.url("/typed"), typed, nullptr, false,
          1, 200, "", 0,
          [](const Outcome &, const std::vector<std::string> &raw) {
              EXPECT_EQ(raw[0].find("application/octet-stream"), std::string::npos);
              EXPECT_NE(raw[0].find("\r\ncontent-type: text/plain\r\n"), std::string::npos);
              EXPECT_EQ(request_header(raw[0], "X-Extra"), "1");
          } },
        { "PUT of a 20,000-byte file", HTTP_KIND_PUT, server.url("/put"), nullptr, "upload.bin", false, 1, 201, "",
          0,
          [&big](const Outcome &o, const std::vector<std::string> &raw) {
              EXPECT_EQ(raw[0].rfind("PUT /put HTTP/1.1\r\n", 0), 0u);
              EXPECT_EQ(request_body(raw[0]), big);
              EXPECT_EQ(o.request_total, 20000u);
              EXPECT_EQ(o.written, 20000u);
          } },
        { "302 then 200: only the final head", HTTP_KIND_GET, server.url("/redirect"), nullptr, nullptr, false, 1,
          200, "arrived", 7,
          [](const Outcome &o, const std::vector<std::string> &raw) {
              EXPECT_EQ(raw.size(), 2u);
              EXPECT_EQ(request_header(raw[1], "X-Tessaroven-Client"), "1") << "the mark goes along";
              EXPECT_EQ(header_of(o, "X-Hop"), "last");
              EXPECT_EQ(o.headers.size(), 2u); // Content-Length and X-Hop
          } },
        { "100 Continue then 200: only the final head", HTTP_KIND_GET, server.url("/continue"), nullptr, nullptr,
          false, 1, 200, "after", 5,
          [](const Outcome &o, const std::vector<std::string> &) {
              EXPECT_EQ(header_of(o, "X-Interim"), "(none)");
              EXPECT_EQ(header_of(o, "X-Final"), "yes");
          } },
        { "header callback answering zero", HTTP_KIND_GET, server.url("/refuse"), nullptr, nullptr, true, 1, -1, "",
          10,
          [](const Outcome &o, const std::vector<std::string> &) {
              EXPECT_GE(o.headers.size(), 1u); // what was already queued is still delivered
              EXPECT_EQ(o.calls_after_done, 0);
          } },
        { "header line without a colon is skipped", HTTP_KIND_GET, server.url("/nocolon"), nullptr, nullptr, false,
          1, 200, "hi", 2,
          [](const Outcome &o, const std::vector<std::string> &) {
              EXPECT_EQ(header_of(o, "X-Folded"), "a");
              EXPECT_EQ(header_of(o, "X-After"), "fine");
              EXPECT_EQ(o.headers.size(), 3u);
          } },
        { "ftp is refused", HTTP_KIND_GET, "ftp://127.0.0.1:" + std::to_string(server.port) + "/x", nullptr, nullptr,
          false, 0, -1, "", 0, nullptr },
        { "header line holding CR LF is refused", HTTP_KIND_GET, server.url("/big"), crlf, nullptr, false, 0, -1, "",
          0, nullptr },
        { "nobody listening on port 1", HTTP_KIND_GET, "http://127.0.0.1:1/", nullptr, nullptr, false, 1, -1, "", 0,
          nullptr },
    };

    game_metadata.devid = (char *)"devx";
    game_metadata.gameid = (char *)"gamey";
    game_metadata.version = (char *)"1.2";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = server.requests().size();
        Outcome o;
        o.refuse_headers = c.refuse_headers;
        HttpClientRequest *request = new_request(&o);
        int started = http_request_start(c.kind, "test", c.url.c_str(), c.headers, c.body, 0, request);
        ASSERT_EQ(started, c.started);
        if (!started) {
            EXPECT_EQ(request->complete, 1);
            EXPECT_EQ(request->http_response_code, -1);
            SDL_free(request);
            SDL_Delay(50);
            EXPECT_EQ(server.requests().size(), before) << "nothing may be sent";
            continue;
        }
        run_until_done({ &o });
        EXPECT_EQ(o.done_count, 1);
        EXPECT_EQ(o.code, c.code);
        if (c.code != -1) {
            EXPECT_EQ(o.body, c.data);
            EXPECT_EQ(o.response_total, c.response_total);
        }
        if (c.check) {
            std::vector<std::string> all = server.requests();
            c.check(o, std::vector<std::string>(all.begin() + before, all.end()));
        }
    }
    std::vector<std::string> writes;
    for (const std::string &text : log_texts(log_drain(), LOG_SPAM)) {
        if (text.find("Completed write of") != std::string::npos) {
            writes.push_back(text.substr(text.find("of ") + 3));
        }
    }
    EXPECT_EQ(writes, (std::vector<std::string>{ "8192 more bytes of PUT request", "8192 more bytes of PUT request",
                                                 "3616 more bytes of PUT request" }));
}

TEST_F(HttpClientTest, CredentialsGoOutButNeverIntoTheLog)
{
    const std::string url_headers = "Location: https://h/cb?code=LOCSECRET1&state=s\r\n"
                                    "content-location: http://u:CLSECRET2@h/x\r\n"
                                    "Refresh: 0; url=/cb?access_token=RFSECRET3\r\n"
                                    "X-Next: //h/a?token=XNSECRET4\r\n";
    TestHttpServer server({ { "/auth?code=oauth321", ok_with("in", "Set-Cookie: session=resp789\r\n" + url_headers) } });
    std::string url = "http://player:s3cret%40pw@127.0.0.1:" + std::to_string(server.port) + "/auth?code=oauth321";
    const char *headers[] = { "Cookie: choc=chip123",
                              "X-Api-Key: key456",
                              "X-Auth: xauth654",
                              "X-Note: plain",
                              "Referer: https://h/p#access_token=frag987",
                              "X-Back: //h/b?token=back246",
                              nullptr };
    Outcome o;
    ASSERT_EQ(http_request_get(url.c_str(), headers, new_request(&o)), 1);
    run_until_done({ &o });
    EXPECT_EQ(o.code, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(request_header(server.requests()[0], "Authorization"), "Basic cGxheWVyOnMzY3JldEBwdw==");
    EXPECT_EQ(header_of(o, "Set-Cookie"), "session=resp789");
    EXPECT_EQ(header_of(o, "Location"), "https://h/cb?code=LOCSECRET1&state=s") << "the game gets it whole";

    std::string all;
    for (const CapturedLog &l : log_drain()) {
        all += l.text + "\n";
    }
    for (const char *secret : { "s3cret", "cGxheWVyOnMzY3JldEBwdw", "chip123", "key456", "xauth654", "oauth321",
                                "resp789", "LOCSECRET1", "CLSECRET2", "RFSECRET3", "XNSECRET4", "frag987",
                                "back246" }) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in\n" << all;
    }
    EXPECT_NE(all.find("http://[redacted]@127.0.0.1:"), std::string::npos) << all;
    EXPECT_NE(all.find("Request header: 'Cookie: [redacted]'"), std::string::npos) << all;
    EXPECT_NE(all.find("Request header: 'X-Auth: [redacted]'"), std::string::npos) << all;
    EXPECT_NE(all.find("/auth?code=[redacted]'"), std::string::npos) << all;
    EXPECT_NE(all.find("X-Note: plain"), std::string::npos) << all;
    EXPECT_NE(all.find("Request header: 'Referer: https://h/p#access_token=[redacted]'"), std::string::npos) << all;
    EXPECT_NE(all.find("Response header: 'X-Next: //h/a?token=[redacted]'"), std::string::npos) << all;
    EXPECT_NE(all.find("Response header: 'Location: https://h/cb?code=[redacted]&state=s'"), std::string::npos) << all;
}

TEST_F(HttpClientTest, SelfSignedHttpsIsRefused)
{
    TestHttpServer server({}, true);
    Outcome o;
    ASSERT_EQ(http_request_get(server.url("/", "https").c_str(), nullptr, new_request(&o)), 1);
    run_until_done({ &o });
    EXPECT_EQ(o.done_count, 1);
    EXPECT_EQ(o.code, -1);
    EXPECT_TRUE(server.requests().empty()) << "the handshake must not complete";
}

TEST_F(HttpClientTest, ShutdownWithAStalledRequestIsQuickAndSilent)
{
    TestHttpServer server({});
    Outcome o;
    ASSERT_EQ(http_request_get(server.url("/stall").c_str(), nullptr, new_request(&o)), 1);
    wait_for([&] {
        http_drain_messages();
        return !server.requests().empty();
    });
    ASSERT_EQ(server.requests().size(), 1u);
    auto start = std::chrono::steady_clock::now();
    http_client_shutdown(); // frees the unfinished request
    auto took = std::chrono::steady_clock::now() - start;
    // A hang guard: a shutdown that waited on the stalled request would wait for curl's 30 s
    // low-speed limit; a loaded machine may stretch a prompt one past a second.
    EXPECT_LT(took, std::chrono::seconds(10));
    http_drain_messages();
    EXPECT_EQ(o.done_count, 0);
    EXPECT_TRUE(o.headers.empty() && o.chunks.empty());
}

TEST_F(HttpClientTest, LimitsAndRedirectsAsTheRequestAsks)
{
    const std::string body = pattern_bytes(70000);
    std::string extra_lines; // with Content-Length, a head of 1000 lines
    for (int i = 0; i < 999; i++) {
        extra_lines += "X-L: " + std::to_string(i) + "\r\n";
    }
    // Trailers count with the head: its one line and 999 trailers are 1000 lines.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n";
    TestHttpServer server({
        { "/1000-lines", ok_with("ok", extra_lines) },
        { "/1001-lines", ok_with("ok", extra_lines + "X-L: one more\r\n") },
        { "/999-trailers", chunked + extra_lines + "\r\n" },
        { "/1000-trailers", chunked + extra_lines + "X-L: one more\r\n\r\n" },
        { "/fits", ok_with(body) },
        { "/declared", "HTTP/1.1 200 OK\r\nContent-Length: 314572800\r\n\r\n" HTTP_TEST_ENDLESS },
        { "/endless", "HTTP/1.1 200 OK\r\n\r\n" HTTP_TEST_ENDLESS },
        { "/redirect", "HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 7\r\n\r\nmovedto" },
        { "/final", ok_with("arrived") },
    });
    struct Case
    {
        const char *name, *path;
        uint64_t max;
        bool no_redirects;
        int code;
        const char *data; // nullptr: the whole 70,000 bytes
        size_t requests;
    } cases[] = {
        { "a body within the limit", "/fits", 70000, false, 200, nullptr, 1 },
        { "a Content-Length over the limit", "/declared", 65536, false, -1, "", 1 },
        { "an endless body", "/endless", 65536, false, -1, "", 1 },
        { "a redirect is the answer", "/redirect", 0, true, 302, "movedto", 1 },
        { "a redirect is followed by default", "/redirect", 0, false, 200, "arrived", 2 },
        { "a head of 1000 lines", "/1000-lines", 0, false, 200, "ok", 1 },
        { "a head of 1001 lines", "/1001-lines", 0, false, -1, "", 1 },
        { "a head and trailers of 1000 lines", "/999-trailers", 0, false, 200, "hello", 1 },
        { "a head and trailers of 1001 lines", "/1000-trailers", 0, false, -1, "", 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = server.requests().size();
        Outcome o;
        HttpClientRequest *request = new_request(&o);
        request->max_response_bytes = c.max;
        request->no_redirects = c.no_redirects;
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(http_request_get(server.url(c.path).c_str(), nullptr, request), 1);
        run_until_done({ &o });
        // A hang guard: what the limits end takes milliseconds; an endless body nothing ended
        // would run to the wait's end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(o.done_count, 1);
        EXPECT_EQ(o.code, c.code);
        EXPECT_LE(o.body.size(), c.max ? c.max : SIZE_MAX);
        if (c.code != -1) {
            EXPECT_EQ(o.body, c.data ? c.data : body);
        }
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }
    std::string all;
    for (const CapturedLog &l : log_drain()) {
        all += l.text + "\n";
    }
    EXPECT_NE(all.find("larger than the request's limit of 65536 bytes"), std::string::npos) << all;
    EXPECT_NE(all.find("the response head has too many lines"), std::string::npos) << all;
}

// The process's resident memory in KiB.
static long own_rss_kib()
{
    std::string status;
    if (FILE *f = fopen("/proc/self/status", "r")) {
        char buf[4096];
        status.assign(buf, fread(buf, 1, sizeof buf, f));
        fclose(f);
    }
    size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : strtol(status.c_str() + at + 6, nullptr, 10);
}

// Trailer lines without end, some reading like a status line ("HTTP/1.1: r" every 500 lines):
// after a body, after an empty body (the head not yet delivered) and after the body of a
// redirect the client follows. Every line of the transfer counts against one budget, whatever
// its text, so each request fails at the head's limits and no more of them is kept meanwhile
// than those limits allow (libcurl keeps every header line it was handed until the transfer
// ends). A watchdog ends the transfer should memory grow by 512 MiB.
TEST_F(HttpClientTest, EndlessTrailersFailTheRequestAndAreNotKept)
{
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    TestHttpServer server(std::map<std::string, std::string>{
        { "/trailers", chunked + "5\r\nhello\r\n0\r\n" HTTP_TEST_ENDLESS_TRAILERS },
        { "/empty", chunked + "0\r\n" HTTP_TEST_ENDLESS_TRAILERS },
        { "/redirect", "HTTP/1.1 302 Found\r\nLocation: /final\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "5\r\nmoved\r\n0\r\n" HTTP_TEST_ENDLESS_TRAILERS },
        { "/final", ok_with("arrived") },
    });
    struct Case
    {
        const char *path, *why;
    } cases[] = {
        { "/trailers", "the response head has too many lines" },
        { "/empty", "the response head has too many lines" },
        { "/redirect", "the response head has too many lines" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        long before = own_rss_kib(), peak = before;
        Outcome o;
        ASSERT_EQ(http_request_get(server.url(c.path).c_str(), nullptr, new_request(&o)), 1);
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool watchdog = false;
        while (o.done_count == 0 && std::chrono::steady_clock::now() < limit) {
            http_drain_messages();
            peak = std::max(peak, own_rss_kib());
            if (peak - before > 512 * 1024) {
                http_client_shutdown(); // the watchdog: the request is dropped without its callbacks
                watchdog = true;
                break;
            }
            SDL_Delay(2);
        }
        EXPECT_EQ(o.done_count, 1);
        EXPECT_EQ(o.code, -1);
        EXPECT_LT(peak - before, 48 * 1024) << "KiB grown while the lines came";
        RecordProperty(std::string("rss_grown_kib_") + (c.path + 1), std::to_string(peak - before));
        std::string all;
        for (const CapturedLog &l : log_drain()) {
            all += l.text + "\n";
        }
        EXPECT_NE(all.find(c.why), std::string::npos) << all;
        if (watchdog) {
            return;
        }
    }
    // Only the redirect's own request reached the final page's route: the trailers of the hop
    // it followed ended the transfer.
    for (const std::string &r : server.requests()) {
        EXPECT_EQ(r.find("GET /final "), std::string::npos) << r;
    }
}

// A server a game talks to may redirect it anywhere but into this machine: a redirect from
// another host to a loopback address fails the request before anything is sent there,
// whatever it re-sends (a GET, or a POST with its body on 307 and 308). A redirect to the same
// host, or from this machine to another of its own addresses, is followed; with redirects off
// the redirect is the answer.
TEST_F(HttpClientTest, ARedirectFromAnotherHostIntoThisMachineIsRefused)
{
    std::string outside = client_non_loopback_ipv4();
    if (outside.empty()) {
        GTEST_SKIP() << "no non-loopback address to serve from";
    }
    setenv("no_proxy", ("127.0.0.1,localhost," + outside).c_str(), 1); // all the test's servers are this machine's
    TestHttpServer target(std::map<std::string, std::string>{ { "/target", ok_with("reached") } });
    std::string to_target = "http://127.0.0.1:" + std::to_string(target.port) + "/target";
    std::string to_localhost = "http://localhost:" + std::to_string(target.port) + "/target";
    auto redirect = [](int code, const std::string &location) {
        return "HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    };
    TestHttpServer elsewhere(
        {
            { "/302", redirect(302, to_target) },
            { "/307", redirect(307, to_target) },
            { "/308", redirect(308, to_target) },
            { "/localhost", redirect(302, to_localhost) },
            { "/same", redirect(302, "/final") },
            { "/final", ok_with("same host") },
        },
        false, outside);
    TestHttpServer here(std::map<std::string, std::string>{ { "/localhost", redirect(302, to_localhost) } });
    const char *body = "{\"code\": \"1\"}";
    struct Case
    {
        const char *name;
        int32_t kind;
        std::string url;
        bool no_redirects;
        int code;
        std::string data;
    } cases[] = {
        { "302 to 127.0.0.1", HTTP_KIND_GET, elsewhere.url("/302"), false, -1, "" },
        { "307 of a POST to 127.0.0.1", HTTP_KIND_POST_BODY, elsewhere.url("/307"), false, -1, "" },
        { "308 of a POST to 127.0.0.1", HTTP_KIND_POST_BODY, elsewhere.url("/308"), false, -1, "" },
        { "302 to localhost", HTTP_KIND_GET, elsewhere.url("/localhost"), false, -1, "" },
        { "302 to a path of the same host", HTTP_KIND_GET, elsewhere.url("/same"), false, 200, "same host" },
        { "302 with redirects off", HTTP_KIND_GET, elsewhere.url("/302"), true, 302, "" },
        { "302 from this machine to localhost", HTTP_KIND_GET, here.url("/localhost"), false, 200, "reached" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o;
        HttpClientRequest *request = new_request(&o);
        request->no_redirects = c.no_redirects;
        ASSERT_EQ(http_request_start(c.kind, "test", c.url.c_str(), nullptr, body, strlen(body), request), 1);
        run_until_done({ &o });
        EXPECT_EQ(o.done_count, 1);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.body, c.data);
    }
    EXPECT_EQ(target.requests().size(), 1u) << "only the request from this machine reached it";
    std::string all;
    for (const CapturedLog &l : log_drain()) {
        all += l.text + "\n";
    }
    EXPECT_NE(all.find("a redirect from " + outside + " to the local address 127.0.0.1 was refused"), std::string::npos)
        << all;
}

// A server faster than the ticks: one drain does a bounded amount of work, the queue between
// the transfer thread and the drain stays bounded while nobody drains, and the transfer goes
// on when the drain catches up.
TEST_F(HttpClientTest, EachDrainIsBoundedAndAnUndrainedTransferWaits)
{
    TestHttpServer server(std::map<std::string, std::string>{ { "/endless", "HTTP/1.1 200 OK\r\n\r\n" HTTP_TEST_ENDLESS } });
    Outcome o;
    ASSERT_EQ(http_request_get(server.url("/endless").c_str(), nullptr, new_request(&o)), 1);
    // The transfer thread runs ahead of a drain that doesn't come, until it pauses.
    ASSERT_TRUE(wait_for([] { return SDL_AtomicGet(&http_client.paused) != 0; })) << "the transfer never paused";
    SDL_Delay(100); // room to run past the bound, were it not paused
    uint64_t queued = (uint64_t)SDL_AtomicGet(&http_client.queued_bytes);
    EXPECT_GE(queued, HTTP_QUEUED_MAX_BYTES / 2);
    EXPECT_LE(queued, HTTP_QUEUED_MAX_BYTES + 65536);
    http_drain_messages();
    EXPECT_LE(o.body.size(), HTTP_DRAIN_MAX_BYTES + HTTP_CHUNK_BYTES) << "one drain's work is bounded";
    EXPECT_GT(o.body.size(), 0u);
    EXPECT_TRUE(wait_for([&] {
        http_drain_messages();
        return o.body.size() > HTTP_QUEUED_MAX_BYTES + 65536;
    })) << "the paused transfer never went on: " << o.body.size() << " bytes";
    o.refuse_data_after = (int)o.chunks.size();
    run_until_done({ &o });
    EXPECT_EQ(o.code, -1);
}

// Once a callback refuses the request, the chunks already queued behind that one reach no
// callback: the script sees nothing after it said stop.
TEST_F(HttpClientTest, NothingArrivesAfterACallbackRefuses)
{
    TestHttpServer server(std::map<std::string, std::string>{ { "/big", ok_with(pattern_bytes(3 << 20)) } });
    Outcome o;
    o.refuse_data_after = 0;
    HttpClientRequest *request = new_request(&o);
    ASSERT_EQ(http_request_get(server.url("/big").c_str(), nullptr, request), 1);
    for (int i = 0; i < 300 && SDL_AtomicGet(&http_client.queued_bytes) < (int)(1 << 20); i++) {
        SDL_Delay(5); // the first megabyte is queued before the first drain
    }
    run_until_done({ &o });
    EXPECT_EQ(o.done_count, 1);
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(o.chunks.size(), 1u);
    EXPECT_EQ(o.read, o.body.size());
}

// A server sending its body a byte per chunk: the bytes come through in messages gathered on
// the transfer thread, not one per byte; while nobody drains, the queue holds a bounded number
// of messages (each counts its whole buffer, not its one byte); and the pool keeps no more
// buffers than its bound once the burst is drained.
TEST_F(HttpClientTest, ABodyInOneByteChunksCostsFewMessagesAndABoundedQueue)
{
    std::string finite = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 200000; i++) {
        finite += "1\r\nx\r\n";
    }
    finite += "0\r\n\r\n";
    TestHttpServer server({
        { "/finite", finite },
        { "/endless", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" HTTP_TEST_BYTE_CHUNKS },
    });
    Outcome o;
    ASSERT_EQ(http_request_get(server.url("/finite").c_str(), nullptr, new_request(&o)), 1);
    run_until_done({ &o });
    EXPECT_EQ(o.code, 200);
    EXPECT_EQ(o.body, std::string(200000, 'x'));
    EXPECT_LT(o.chunks.size(), 2000u) << "200,000 one-byte chunks became as many messages";
    for (uint32_t n : o.chunks) {
        EXPECT_LE(n, HTTP_DATA_MESSAGE_BYTES);
    }

    Outcome endless;
    ASSERT_EQ(http_request_get(server.url("/endless").c_str(), nullptr, new_request(&endless)), 1);
    // The transfer thread runs ahead of a drain that doesn't come, until it pauses (a queue that
    // counted a message's one byte would grow until the wait ends).
    wait_for([] { return SDL_AtomicGet(&http_client.paused) != 0; });
    SDL_Delay(100);
    int queued = cmdqueue_count(http_client.queue);
    EXPECT_LE((uint64_t)SDL_AtomicGet(&http_client.queued_bytes), HTTP_QUEUED_MAX_BYTES + 65536);
    EXPECT_LE(queued, (int)(HTTP_QUEUED_MAX_BYTES / CMDBUF_INITIAL_CAPACITY) + 64)
        << "messages queued while the drain is away";
    endless.refuse_data_after = 0;
    run_until_done({ &endless });
    EXPECT_EQ(endless.code, -1);
    EXPECT_EQ(cmdqueue_count(http_client.queue), 0);
    EXPECT_LE(cmdbuf_pool_count(), 4 * CMDBUF_POOL_CLASS_MAX) << "the burst's buffers were freed, not pooled";
}
