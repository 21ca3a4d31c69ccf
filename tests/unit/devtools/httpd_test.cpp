// The development HTTP server on real loopback sockets with an injected clock: reading
// requests (one table of byte sequences and outcomes), the response bytes, the stall rule,
// shutdown's 503, peers that hang up, where it listens, and the requests it answers from their
// head alone (too long, too many lines, refused). The connection slots: httpd_slots_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "unit/httpd_fixture.h"

// The lines every answer carries after "Connection: close".
#define SAFETY "X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"

static std::string server_line()
{
    return std::string("Server: tessaroven-httpd/") + httpd_build_id() + "\r\n";
}

// Joins the raw header lines in arrival order with "|", so one string compares against a case's
// headers. For example, "Content-Length: 5" and "X: y" give "Content-Length: 5|X: y", and a
// request without header lines gives "".
static std::string joined_headers(const HttpServerRequest *req)
{
    std::string out;
    for (uint32_t i = 0; i < req->header_count; i++) {
        // The separator goes before every line but the first, so there is no leading or trailing
        // "|".
        out += (i ? "|" : "") + std::string(req->headers[i]);
    }
    return out;
}

// Each case opens a fresh connection and sends its chunks so that each arrives as one server read.
// It then checks one of three outcomes: a request handed over with the expected parts, a drop with
// its logged error, or the logged hang-up.
TEST_F(HttpdTest, ReadsRequestsOrDropsThemByTheirBytes)
{
    start();
    struct Case
    {
        const char *name;
        std::vector<std::string> chunks; // each arrives in its own read
        const char *drop = nullptr; // the error logged for a dropped request (after "127.0.0.1")
        const char *method = nullptr, *uri = nullptr, *headers = nullptr, *body = nullptr;
    } cases[] = {
        { "head over three reads", { "GET /a HT", "TP/1.0\r\nAccept: x\r\n", "\r\n" }, nullptr, "GET", "/a", "Accept: x", "" },
        { "line ends split between reads", { "GET /s HTTP/1.0\r", "\nA: 1\r\n\r", "\n" }, nullptr, "GET", "/s", "A: 1", "" },
        { "head and body in one read plus extra bytes",
          { "POST /p?q=1 HTTP/1.0\r\nContent-Length: 5\r\nX: y\r\n\r\nhelloEXTRA" }, nullptr, "POST", "/p?q=1",
          "Content-Length: 5|X: y", "hello" },
        { "body in a later read", { "PUT /b HTTP/1.0\r\nContent-Length: 4\r\n\r\nab", "cd" }, nullptr, "PUT", "/b",
          "Content-Length: 4", "abcd" },
        { "POST without Content-Length", { "POST /p HTTP/1.0\n\nignored" }, nullptr, "POST", "/p", "", "" },
        { "lower-case Content-Length", { "POST /p HTTP/1.0\r\ncontent-length:  3 \r\n\r\nabc" }, nullptr, "POST", "/p",
          "content-length:  3 ", "abc" },
        { "Content-Length: with nothing after it is no length", { "POST /p HTTP/1.0\r\nContent-Length:\r\n\r\nx" },
          nullptr, "POST", "/p", "Content-Length:", "" },
        { "URI without a version", { "GET /x\r\n\r\n" }, nullptr, "GET", "/x", "", "" },
        { "empty URI", { "GET  HTTP/1.0\r\n\r\n" }, nullptr, "GET", "", "", "" },
        { "two Content-Length lines", { "POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-length: 1\r\n\r\nab" },
          " sent more than one Content-Length header! Dropping." },
        { "Content-Length abc", { "POST / HTTP/1.0\r\nContent-Length: abc\r\n\r\n" }, " sent a bogus Content-Length! Dropping." },
        { "Content-Length -1", { "POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n" }, " sent a bogus Content-Length! Dropping." },
        { "Content-Length of 25 digits", { "POST / HTTP/1.0\r\nContent-Length: 1234567890123456789012345\r\n\r\n" },
          " sent a bogus Content-Length! Dropping." },
        { "Content-Length of 2^64 - 1 plus the head", { "POST / HTTP/1.0\r\nContent-Length: 18446744073709551615\r\n\r\n" },
          " wants to send too much data! Dropping." },
        { "head plus length over the limit", { "POST / HTTP/1.0\r\nContent-Length: 524270\r\n\r\n" },
          " wants to send too much data! Dropping." },
        { "request line without a blank", { "GET\r\nAccept: x\r\n\r\n" }, " sent a bogus request line, dropping." },
        { "nothing before the blank line", { "\r\n" }, " sent a bogus request line, dropping." },
        { "NUL in the head", { std::string("GET /a\0b HTTP/1.0\r\n", 19) }, " sent a NUL byte, dropping." },
        { "NUL in a later read", { "GET / HTTP/1.0\r\n", std::string("X: \0\r\n\r\n", 8) }, " sent a NUL byte, dropping." },
        { "peer hangs up mid-head", { "GET / HTTP/1.0\r\n" }, nullptr, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks its own log lines, so the previous case's lines must not satisfy
        // logged().
        logs.clear();
        int s = client_connect("127.0.0.1", port);
        ASSERT_GE(s, 0);
        HttpServerRequest *req = nullptr;
        for (size_t i = 0; i < c.chunks.size(); i++) {
            // Counts the reads the server has logged so far, so that the loop below can tell when
            // this chunk has been read.
            int before = reads_logged();
            ASSERT_TRUE(client_send(s, c.chunks[i]));
            // Polls at most 500 times with a 200 µs sleep after each, and stops as soon as a new
            // read is logged. Each chunk is therefore its own read, and req holds the result of
            // the last poll.
            for (int p = 0; p < 500 && reads_logged() == before; p++) {
                req = httpd_poll();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // No request may come out before its last chunk. For example, "GET /a HT" alone, or a
            // head whose final "\r" waits for its "\n", must leave req null.
            if (i + 1 < c.chunks.size()) {
                EXPECT_EQ(req, nullptr) << "complete after chunk " << i;
            }
        }
        // A case with a method expects a request; one with only a drop expects the logged error;
        // one with neither is the peer that stops sending mid-head.
        if (c.method) {
            ASSERT_NE(req, nullptr);
            EXPECT_STREQ(req->method, c.method);
            EXPECT_STREQ(req->uri, c.uri);
            EXPECT_EQ(joined_headers(req), c.headers);
            EXPECT_EQ(std::string(req->body, req->body_length), c.body);
            EXPECT_STREQ(req->remote, "127.0.0.1");
            // A single request per connection: nothing else is linked after it, even when extra
            // bytes followed the body, as in "helloEXTRA".
            EXPECT_EQ(req->next, nullptr);
            // The request must be answered before draining, or its connection would still wait on
            // the script.
            httpd_request_respond(req, 200, nullptr, 0, "", 0);
        } else if (c.drop) {
            EXPECT_EQ(req, nullptr);
            EXPECT_TRUE(logged(LOG_ERROR, std::string("127.0.0.1") + c.drop));
        } else {
            // Half-closes the client's side, so the server reads end of stream with an unfinished
            // head; that must be logged as a hang-up, and no request comes out.
            shutdown(s, SHUT_WR);
            EXPECT_EQ(poll_until(LOG_ERROR, "127.0.0.1 appears to have dropped us."), nullptr);
            EXPECT_TRUE(logged(LOG_ERROR, "127.0.0.1 appears to have dropped us."));
        }
        // The server must be done with the connection before the client reads, so the answer or
        // the close has been written.
        EXPECT_TRUE(drain_connections());
        if (c.method) {
            // rfind with position 0 is a starts-with test: the answer begins with the 200 status
            // line.
            EXPECT_EQ(client_read_all(s).rfind("HTTP/1.0 200 happy face\r\n", 0), 0u);
        } else {
            // Dropped requests and hang-ups get no answer, only the close.
            EXPECT_TRUE(client_sees_close(s));
        }
        close(s);
    }
}

// Sends bytes from a thread, since the server takes about 1 KiB per poll.
static void send_in_background(std::thread *t, int s, std::string bytes)
{
    *t = std::thread([s, bytes] { client_send(s, bytes); });
}

// A request whose head plus body comes to exactly HTTPD_REQUEST_LIMIT is accepted whole. A head
// that never ends is dropped once it grows past the limit, so the limit covers both parts
// together.
TEST_F(HttpdTest, TheSizeLimitCountsHeadAndBody)
{
    start();
    // A request of exactly the limit arrives in about 512 reads and completes.
    std::string head = "POST /big HTTP/1.0\r\nContent-Length: 000000\r\n\r\n";
    // head.size() already counts the six-character placeholder, so head plus body totals the limit
    // when the length's text is also six digits wide.
    size_t body_len = HTTPD_REQUEST_LIMIT - head.size();
    std::string len_text = std::to_string(body_len);
    head.replace(head.find("000000"), 6, len_text);
    std::string body(body_len, 'b');
    int s = client_connect("127.0.0.1", port);
    std::thread sender;
    // The server takes about 1 KiB per poll, so a send of the whole request could block. It runs
    // on a thread while this thread keeps polling.
    send_in_background(&sender, s, head + body);
    HttpServerRequest *req = poll_until(LOG_SPAM, "", 5000);
    // Joined only after the request has come out, since the whole body has been written by then.
    sender.join();
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->body_length, body_len);
    EXPECT_EQ(std::string(req->body, req->body_length), body);
    httpd_request_respond(req, 200, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(drain_connections());
    close(s);

    // A head that never ends is dropped once it has grown past the limit.
    logs.clear();
    s = client_connect("127.0.0.1", port);
    // No blank line ever comes, and the header runs 4096 bytes past the limit, so the head itself
    // crosses it.
    send_in_background(&sender, s, "GET / HTTP/1.0\r\nX: " + std::string(HTTPD_REQUEST_LIMIT + 4096, 'h'));
    // A null result: the overlong head is never handed over, only logged and dropped.
    EXPECT_EQ(poll_until(LOG_ERROR, "127.0.0.1 is sending too much data, dropping.", 5000), nullptr);
    EXPECT_TRUE(logged(LOG_ERROR, "127.0.0.1 is sending too much data, dropping."));
    EXPECT_TRUE(drain_connections());
    close(s);
    // Joined after the connection is drained and closed, since the sender's write then ends.
    sender.join();
}

// Each case sends one request through exchange and compares the whole answer. The order is: status
// line, Server, a default Content-Type unless the caller gives one, the Content-Length counted
// from the body, Connection: close, the safety lines, the caller's remaining headers, then the
// body.
TEST_F(HttpdTest, ResponsesHaveTheWireFormatByteForByte)
{
    start();
    std::string server = server_line();
    struct Case
    {
        const char *name, *request;
        int status;
        std::vector<const char *> headers;
        const char *body;
        std::string expect;
    } cases[] = {
        { "default", "GET / HTTP/1.0\r\n\r\n", 200, {}, "hi",
          "HTTP/1.0 200 happy face\r\n" + server +
              "Content-Type: text/html; charset=utf-8\r\nContent-Length: 2\r\nConnection: close\r\n" SAFETY "\r\nhi" },
        { "caller Content-Type after Connection: close", "GET / HTTP/1.0\r\n\r\n", 201,
          { "X-A: 1", "content-type: text/plain", "X-B: 2" }, "{}",
          "HTTP/1.0 201 happy face\r\n" + server +
              "Content-Length: 2\r\nConnection: close\r\n" SAFETY "X-A: 1\r\ncontent-type: text/plain\r\nX-B: 2\r\n\r\n{}" },
        { "caller Content-Length and Connection dropped", "GET / HTTP/1.0\r\n\r\n", 200,
          { "Content-Length: 99", "CONNECTION: keep-alive", "X-C: 3" }, "abc",
          "HTTP/1.0 200 happy face\r\n" + server +
              "Content-Type: text/html; charset=utf-8\r\nContent-Length: 3\r\nConnection: close\r\n" SAFETY "X-C: 3\r\n\r\nabc" },
        { "HEAD: the length of the body it would have had, no body", "head / HTTP/1.0\r\n\r\n", 200, {}, "hello",
          "HTTP/1.0 200 happy face\r\n" + server +
              "Content-Type: text/html; charset=utf-8\r\nContent-Length: 5\r\nConnection: close\r\n" SAFETY "\r\n" },
        { "399", "GET / HTTP/1.0\r\n\r\n", 399, {}, "",
          "HTTP/1.0 399 happy face\r\n" + server +
              "Content-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\nConnection: close\r\n" SAFETY "\r\n" },
        { "400", "GET / HTTP/1.0\r\n\r\n", 400, {}, "no",
          "HTTP/1.0 400 sad face\r\n" + server +
              "Content-Type: text/html; charset=utf-8\r\nContent-Length: 2\r\nConnection: close\r\n" SAFETY "\r\nno" },
        { "503", "GET / HTTP/1.0\r\n\r\n", 503, {}, "",
          "HTTP/1.0 503 sad face\r\n" + server +
              "Content-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\nConnection: close\r\n" SAFETY "\r\n" },
    };
    // Cases show the reason phrase turning at 400: 399 still reads "happy face", 400 and 503 read
    // "sad face".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's Content-Length and Connection lines are dropped whatever their case
        // ("CONNECTION"). A caller Content-Type of any case replaces the default and keeps its
        // place among the caller's headers. A lower-case "head" method still gets the body's
        // length but no body.
        EXPECT_EQ(exchange(c.request, c.status, c.headers, c.body), c.expect);
    }
    EXPECT_EQ(strlen(httpd_build_id()), 40u);
}

// Answers through the connection and then through the request. Only the first answer reaches the
// client; the second call must still be allowed and must send nothing.
TEST_F(HttpdTest, ASecondAnswerIsIgnored)
{
    start();
    int s = client_connect("127.0.0.1", port);
    client_send(s, "GET / HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr);
    // Taken before answering, so that the connection-level call can answer first.
    HttpServerConnection *conn = req->connection;
    httpd_respond(conn, 200, nullptr, 0, "first", 5);
    httpd_request_respond(req, 500, nullptr, 0, "second", 6);
    EXPECT_TRUE(drain_connections());
    std::string got = client_read_all(s);
    close(s);
    EXPECT_EQ(got.rfind("HTTP/1.0 200 happy face\r\n", 0), 0u) << got;
    EXPECT_EQ(got.substr(got.size() - 5), "first");
    EXPECT_EQ(got.find("second"), std::string::npos);
}

// Uses the injected clock fake_now. A connection that never sends is dropped once 60000 ms have
// passed since it was accepted, but one whose request is waiting for the script's answer is never
// dropped, however long it waits.
TEST_F(HttpdTest, AQuietConnectionStallsAfterSixtySecondsButAWaitingRequestNever)
{
    start();
    int quiet = client_connect("127.0.0.1", port);
    httpd_poll(); // accepted at 1000: the deadline is 61000
    ASSERT_EQ(httpd_connection_count(), 1u);
    // One millisecond before the deadline nothing happens; at exactly 61000 the drop is logged, so
    // the deadline itself counts as stalled.
    fake_now = 60999;
    httpd_poll();
    EXPECT_FALSE(logged(LOG_ERROR, "127.0.0.1 appears to have stalled out, dropping."));
    fake_now = 61000;
    httpd_poll();
    EXPECT_TRUE(logged(LOG_ERROR, "127.0.0.1 appears to have stalled out, dropping."));
    EXPECT_TRUE(drain_connections());
    EXPECT_TRUE(client_sees_close(quiet));
    close(quiet);

    logs.clear();
    int waiting = client_connect("127.0.0.1", port);
    client_send(waiting, "GET /w HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr);
    // Ten simulated minutes with a request handed over but unanswered. The connection must survive
    // all of them, because it waits on the script rather than on the peer.
    for (int minutes = 1; minutes <= 10; minutes++) {
        fake_now += 60000;
        httpd_poll();
    }
    EXPECT_EQ(httpd_connection_count(), 1u);
    EXPECT_FALSE(logged(LOG_ERROR, "127.0.0.1 appears to have stalled out, dropping."));
    httpd_request_respond(req, 200, nullptr, 0, "late", 4);
    EXPECT_TRUE(drain_connections());
    std::string got = client_read_all(waiting);
    EXPECT_EQ(got.substr(got.size() - 4), "late");
    close(waiting);
}

// Three connections at shutdown: one whose request was handed over, one whose request arrives
// after the last poll, and one that never sends. The first two must get the shutdown 503, the
// silent one only a close, all within a bounded wait.
TEST_F(HttpdTest, ShutdownAnswersWaitingRequestsWith503)
{
    start();
    int held = client_connect("127.0.0.1", port);
    client_send(held, "GET /held HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr);
    int late = client_connect("127.0.0.1", port); // its request arrives during shutdown
    // This poll accepts the late connection but has nothing of it to read yet.
    EXPECT_EQ(httpd_poll(), nullptr);
    int silent = client_connect("127.0.0.1", port); // never sends a request
    EXPECT_EQ(httpd_poll(), nullptr);
    ASSERT_EQ(httpd_connection_count(), 3u);
    client_send(late, "GET /late HTTP/1.0\r\n\r\n");
    // Gives the late request's bytes time to arrive, so that shutdown itself reads and answers
    // them.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    uint32_t start_ms = SDL_GetTicks();
    httpd_shutdown();
    uint32_t took = SDL_GetTicks() - start_ms;
    // A hang guard, far past HTTPD_SHUTDOWN_MS: the silent client alone would hold an unbounded
    // shutdown for ever; a loaded machine may stretch the bounded one well past its 300 ms.
    EXPECT_LE(took, 10000u);
    EXPECT_EQ(httpd_connection_count(), 0u);
    // The 37-byte body is "This server is shutting down, sorry.\n". Its Content-Type comes after
    // the safety lines, where a caller's header goes, rather than as the default.
    std::string expect = "HTTP/1.0 503 sad face\r\n" + server_line() +
                         "Content-Length: 37\r\nConnection: close\r\n" SAFETY "Content-Type: text/plain; charset=utf-8\r\n\r\n"
                         "This server is shutting down, sorry.\n";
    EXPECT_EQ(client_read_all(held), expect);
    EXPECT_EQ(client_read_all(late), expect);
    EXPECT_TRUE(client_sees_close(silent));
    // Shutdown frees the connection but leaves the handed-over request to its holder, clearing the
    // request's link to the connection.
    EXPECT_EQ(req->connection, nullptr) << "the script's record no longer names the freed connection";
    httpd_request_respond(req, 200, nullptr, 0, "", 0); // only frees it
    // The listen sockets are closed too, so a new connect fails.
    EXPECT_EQ(client_connect("127.0.0.1", port), -1) << "nothing listens after shutdown";
    close(held);
    close(late);
    close(silent);
}


// The client resets its connection before a 400 KiB answer is written. The failing write must cost
// only that connection: draining succeeds, the process lives on, and new connections are still
// accepted.
TEST_F(HttpdTest, APeerThatLeavesBeforeALargeAnswerCostsOnlyItsConnection)
{
    start();
    int s = client_connect("127.0.0.1", port);
    client_send(s, "GET /big HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr);
    // SO_LINGER turned on with a zero timeout makes close() send a reset instead of an orderly
    // close, so the server's writes fail.
    linger hard = { 1, 0 }; // close with a reset
    setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(s);
    std::string body(400 * 1024, 'z');
    httpd_request_respond(req, 200, nullptr, 0, body.data(), body.size());
    EXPECT_TRUE(drain_connections()); // and no SIGPIPE ended the process
    int again = client_connect("127.0.0.1", port);
    EXPECT_GE(again, 0) << "the server still accepts";
    close(again);
}

TEST_F(HttpdTest, ListensOnLoopbackOnlyByDefault)
{
    start();
    char host[64];
    uint16_t p = 0;
    ASSERT_EQ(httpd_listen_address(0, host, sizeof host, &p), 0);
    EXPECT_STREQ(host, "127.0.0.1");
    // Slot 1 is optional: without an IPv6 loopback the IPv6 checks are skipped.
    if (httpd_listen_address(1, host, sizeof host, &p) == 0) {
        EXPECT_STREQ(host, "::1");
        EXPECT_EQ(p, port) << "both loopbacks share the port";
        int s6 = client_connect("::1", port);
        EXPECT_GE(s6, 0);
        client_send(s6, "GET /six HTTP/1.0\r\n\r\n");
        HttpServerRequest *req = poll_for_request();
        ASSERT_NE(req, nullptr);
        // The remote of an IPv6 peer is written as "::1".
        EXPECT_STREQ(req->remote, "::1");
        httpd_request_respond(req, 200, nullptr, 0, "", 0);
        EXPECT_TRUE(drain_connections());
        close(s6);
    }
    // httpd_init returns 1 while already running and keeps the old port, even though 9 is asked
    // for.
    EXPECT_EQ(httpd_init(9), 1) << "a second start changes nothing";
    ASSERT_EQ(httpd_listen_address(0, host, sizeof host, &p), 0);
    EXPECT_EQ(p, port);
    std::string outside = client_non_loopback_ipv4();
    // Without another address on this machine, the exposure check cannot run, so the test is
    // skipped.
    if (outside.empty()) {
        GTEST_SKIP() << "no non-loopback address to try";
    }
    // Nothing listens on the outside address, so the connect is refused outright rather than
    // timing out.
    EXPECT_EQ(client_connect(outside.c_str(), port), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

// The first start only finds a free port; the server is then restarted with
// httpd.listen_all_interfaces and httpd.port set. The cvar's port wins over the 9001 passed to
// httpd_init, and a single dual-stack socket listens on "::".
TEST_F(HttpdTest, TheCvarsChooseEveryInterfaceAndThePort)
{
    // A free port to ask for through httpd.port.
    start();
    uint16_t free_port = port;
    httpd_shutdown();
    cvar_set_by_name("httpd.listen_all_interfaces", "true");
    cvar_set_by_name("httpd.port", std::to_string(free_port).c_str());
    ASSERT_EQ(httpd_init(9001), 1);
    char host[64];
    uint16_t p = 0;
    ASSERT_EQ(httpd_listen_address(0, host, sizeof host, &p), 0);
    EXPECT_STREQ(host, "::");
    EXPECT_EQ(p, free_port);
    EXPECT_EQ(httpd_listen_address(1, host, sizeof host, &p), -1) << "one dual-stack socket";
    collect();
    // Exactly one warning is logged for this start.
    EXPECT_EQ(log_texts(logs, LOG_WARN).size(), 1u);

    int s = client_connect("127.0.0.1", free_port);
    ASSERT_GE(s, 0);
    client_send(s, "GET / HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr);
    EXPECT_STREQ(req->remote, "127.0.0.1") << "no ::ffff: prefix";
    httpd_request_respond(req, 200, nullptr, 0, "", 0);
    EXPECT_TRUE(drain_connections());
    close(s);

    std::string outside = client_non_loopback_ipv4();
    if (!outside.empty()) {
        int o = client_connect(outside.c_str(), free_port);
        EXPECT_GE(o, 0) << "reachable from the network";
        close(o);
        // Its connection sends nothing; draining it keeps it from the next test.
        drain_connections();
    }
    // Restores the cvars to the values the other tests run with.
    cvar_set_by_name("httpd.listen_all_interfaces", "false");
    cvar_set_by_name("httpd.port", "0");
}

// Blocks the port just freed on both loopbacks with plain listening sockets, then checks that
// httpd_init fails with its errors logged, that the server stays off, and that a later init
// succeeds once the port is free.
TEST_F(HttpdTest, APortInUseIsReportedAndTheServerStaysOff)
{
    start();
    uint16_t taken = port;
    httpd_shutdown();
    int blockers[2];
    const char *hosts[2] = { "127.0.0.1", "::1" };
    // Slot 0 is the IPv4 loopback and must be blocked; slot 1, ::1, is blocked only where IPv6
    // works.
    for (int i = 0; i < 2; i++) {
        blockers[i] = -1;
        sockaddr_storage ss = {};
        socklen_t len = 0;
        if (i == 0) {
            sockaddr_in *a = (sockaddr_in *)&ss;
            a->sin_family = AF_INET;
            a->sin_port = htons(taken);
            inet_pton(AF_INET, hosts[i], &a->sin_addr);
            len = sizeof *a;
        } else {
            sockaddr_in6 *a = (sockaddr_in6 *)&ss;
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(taken);
            inet_pton(AF_INET6, hosts[i], &a->sin6_addr);
            len = sizeof *a;
        }
        int s = socket(ss.ss_family, SOCK_STREAM, 0);
        // A socket that fails to bind or listen is closed at once, so only working blockers are
        // kept.
        if (s >= 0 && bind(s, (sockaddr *)&ss, len) == 0 && listen(s, 1) == 0) {
            blockers[i] = s;
        } else if (s >= 0) {
            close(s);
        }
    }
    ASSERT_GE(blockers[0], 0);
    logs.clear();
    EXPECT_EQ(httpd_init(taken), 0);
    EXPECT_TRUE(logged(LOG_ERROR, "Failed to bind() the listen socket! Will try other options! (Address already in use)"));
    // The message that no interface worked is expected only when both loopbacks were blocked;
    // otherwise the server may have bound the free one.
    if (blockers[1] >= 0) {
        EXPECT_TRUE(logged(LOG_ERROR, "Failed to create a listen socket on any reasonable interface."));
    }
    // After a failed start, polling yields no request.
    EXPECT_EQ(httpd_poll(), nullptr);
    for (int s : blockers) {
        if (s >= 0) {
            close(s);
        }
    }
    EXPECT_EQ(httpd_init(taken), 1) << "a later start may succeed";
}


// Sends the bytes from a thread that then reads the answer to its end, while this thread polls
// the server; a request that comes out of the poll is answered 200 "served" (its URI goes to
// served, its body's length to body_lengths). Answers what the client read, or "(no connection)".
static std::string exchange_polling(uint16_t port, const char *from, const std::string &bytes,
                                    std::vector<std::string> *served, std::vector<uint64_t> *body_lengths = nullptr)
{
    int s = strcmp(from, "127.0.0.1") == 0 ? client_connect(from, port) : client_connect_from(from, port);
    if (s < 0) {
        return "(no connection)";
    }
    std::string got;
    // Set on the client thread and read by the polling loop below, hence atomic.
    std::atomic<bool> done{ false };
    std::thread client([&] {
        client_send(s, bytes);
        // Only a hang guard: on a loaded machine the polls below may take more than 10 s to
        // read a 400 KB body, with no byte for the client meanwhile.
        got = client_read_all(s, 60000);
        done = true;
    });
    // At most 200000 rounds of polling with a 100 µs sleep; the loop ends as soon as the client
    // has read its answer to the end.
    for (int i = 0; i < 200000 && !done; i++) {
        // One poll may yield several requests linked through next.
        for (HttpServerRequest *req = httpd_poll(); req;) {
            // next is read before answering, since answering a request frees it.
            HttpServerRequest *next = req->next;
            served->push_back(req->uri);
            if (body_lengths) {
                body_lengths->push_back(req->body_length);
            }
            httpd_request_respond(req, 200, nullptr, 0, "served", 6);
            req = next;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // got is written on the client thread, so it is read only after the join.
    client.join();
    close(s);
    return got;
}

// Repeats one line count times; for example, lines_of(2, "X: y\r\n") gives "X: y\r\nX: y\r\n".
static std::string lines_of(int count, const std::string &line)
{
    std::string out;
    for (int i = 0; i < count; i++) {
        out += line;
    }
    return out;
}

// What the server answers from a request's head alone, never handing it over: a request line
// longer than the bound (414, however long, even before its line end comes) and more header
// lines than the bound (431, however many). Each is answered whole and the rest of the request
// read and dropped, so the client reads the answer instead of a reset; one byte or line less
// is a request like any other.
TEST_F(HttpdTest, LongRequestLinesAndManyHeaderLinesAreAnsweredFromTheHead)
{
    start();
    // The fixed parts "GET /" and " HTTP/1.0" are 14 bytes, and the rest is filled with 'a'. For
    // example, len 20 gives six 'a's, so len must be at least 14; the CRLF is not counted.
    auto line_of = [](size_t len) { // a request line of exactly len bytes
        std::string start = "GET /", end = " HTTP/1.0";
        return start + std::string(len - start.size() - end.size(), 'a') + end + "\r\n";
    };
    const std::string too_long = "HTTP/1.0 414 sad face\r\n";
    const std::string too_many = "HTTP/1.0 431 sad face\r\n";
    struct Case
    {
        const char *name;
        std::string bytes;
        std::string status; // "" for a request handed over and served
        const char *body;
    } cases[] = {
        { "a request line of the bound", line_of(HTTPD_REQUEST_LINE_MAX) + "\r\n", "", "served" },
        { "a request line one byte over", line_of(HTTPD_REQUEST_LINE_MAX + 1) + "\r\n", too_long,
          "The request line is too long.\n" },
        { "500 KB of & in the query", "GET /x?" + std::string(500000, '&') + " HTTP/1.0\r\n\r\n", too_long,
          "The request line is too long.\n" },
        { "a 510 KB line that never ends", std::string(510000, '/'), too_long, "The request line is too long.\n" },
        { "100 header lines", "GET / HTTP/1.0\r\n" + lines_of(100, "X: y\r\n") + "\r\n", "", "served" },
        { "101 header lines", "GET / HTTP/1.0\r\n" + lines_of(101, "X: y\r\n") + "\r\n", too_many,
          "The request has too many header lines.\n" },
        { "73,000 short lines", "GET / HTTP/1.0\r\n" + lines_of(73000, "X: y\r\n"), too_many,
          "The request has too many header lines.\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> served;
        std::string got = exchange_polling(port, "127.0.0.1", c.bytes, &served);
        // A served case is handed over exactly once and answered 200. A refused case is never
        // handed over and is answered by the server itself in text/plain.
        if (c.status.empty()) {
            EXPECT_EQ(served.size(), 1u);
            EXPECT_EQ(got.rfind("HTTP/1.0 200 happy face\r\n", 0), 0u) << got.substr(0, 100);
        } else {
            // gtest evaluates the streamed message only on failure, when served is non-empty, so
            // served[0] exists there.
            EXPECT_TRUE(served.empty()) << "handed over: " << served[0].substr(0, 40);
            EXPECT_EQ(got.rfind(c.status, 0), 0u) << got.substr(0, 100);
            EXPECT_NE(got.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << got;
        }
        // The body is whatever follows the first blank line; for a served case, that is the
        // "served" written by exchange_polling.
        EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), c.body);
        EXPECT_TRUE(drain_connections());
    }
}

// Another machine may only GET the boot time, the change list and the source backups, and so
// may the engine's own HTTP client (a game's request, or one that a redirect carried here):
// everything else is refused 403 from the request line (another machine) or the head (the
// engine's mark), before any body is read, and never handed over.
TEST_F(HttpdTest, PeersElsewhereAndTheEnginesClientOnlyReadWhatRemoteHotLoadNeeds)
{
    start();
    const std::string refused = "This request was refused, sorry.\n";
    const std::string big_post = "POST /tessar/eval/ HTTP/1.0\r\nContent-Length: 400000\r\n\r\n" + std::string(400000, 'b');
    struct Case
    {
        const char *from;
        std::string bytes;
        int status; // 200: handed over and served
        const char *body;
    } cases[] = {
        { "127.0.0.2", "GET /tessar/boot/ HTTP/1.0\r\n\r\n", 200, "served" },
        { "127.0.0.2", "GET /tessar/changes HTTP/1.0\r\n\r\n", 200, "served" },
        { "127.0.0.2", "get /tessar/src_backup_app_main.rb?v=2 HTTP/1.0\r\n\r\n", 200, "served" },
        { "127.0.0.2", big_post, 403, refused.c_str() },
        { "127.0.0.2", "GET / HTTP/1.0\r\n" + lines_of(73000, "X: y\r\n"), 403, refused.c_str() },
        { "127.0.0.2", "GET /tessar/log/ HTTP/1.0\r\n\r\n", 403, refused.c_str() },
        { "127.0.0.2", "GET /tessar/boot.rbx HTTP/1.0\r\n\r\n", 403, refused.c_str() },
        { "127.0.0.2", "HEAD /tessar/boot/ HTTP/1.0\r\n\r\n", 403, "" },
        { "127.0.0.2", "GET\r\n\r\n", 403, refused.c_str() },
        { "127.0.0.1", "POST /tessar/eval/ HTTP/1.0\r\nX-Tessaroven-Client: 1\r\nContent-Length: 400000\r\n\r\n" +
                           std::string(400000, 'b'), 403, refused.c_str() },
        { "127.0.0.1", "GET /tessar/log/ HTTP/1.0\r\nx-tessaroven-client: 1\r\n\r\n", 403, refused.c_str() },
        { "127.0.0.1", "GET /tessar/boot/ HTTP/1.0\r\nX-Tessaroven-Client: 1\r\n\r\n", 200, "served" },
        { "127.0.0.1", "GET /tessar/log/ HTTP/1.0\r\nX-Tessaroven-Clients: 1\r\n\r\n", 200, "served" },
        { "127.0.0.1", big_post, 200, "served" },
    };
    for (const Case &c : cases) {
        // The trace shows the source address and the request line, up to the first "\r".
        SCOPED_TRACE(std::string(c.from) + " " + c.bytes.substr(0, c.bytes.find('\r')));
        std::vector<std::string> served;
        std::string got = exchange_polling(port, c.from, c.bytes, &served);
        EXPECT_EQ(served.size(), c.status == 200 ? 1u : 0u);
        // Statuses below 400 carry "happy" and the others "sad", so 200 and 403 are told apart by
        // the line's start.
        std::string status = "HTTP/1.0 " + std::to_string(c.status) + (c.status < 400 ? " happy" : " sad");
        EXPECT_EQ(got.rfind(status, 0), 0u) << got.substr(0, 100);
        EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), c.body);
        EXPECT_TRUE(drain_connections());
    }
}

// What the head decides for this machine's peers: a Host that names another machine (a page of
// another site, through a name of its own) is refused 403 before anything else is read, and a
// body that no route would read (sent to the engine's own routes, "/" and "/tessar...", other
// than a POST typed JSON) is not read: the request is handed over with an empty body and its
// body dropped after the answer. A game's own paths, and the engine's JSON posts, keep theirs.
TEST_F(HttpdTest, WhatTheHeadDecidesIsAnsweredBeforeTheBody)
{
    // For a peer on this machine: a Host that is not a loopback name, or is empty, or has a
    // six-digit port, is refused. Bodies the engine's routes would not read are dropped unread and
    // handed over with length 0. The engine's JSON posts and a game's paths are handed over with
    // all 400000 bytes.
    start();
    const std::string refused = "This request was refused, sorry.\n";
    const std::string body(400000, 'b');
    auto post = [&](const std::string &path, const std::string &headers) {
        return "POST " + path + " HTTP/1.0\r\n" + headers + "Content-Length: 400000\r\n\r\n" + body;
    };
    const std::string text = "Content-Type: text/plain\r\n", json = "Content-Type: application/json\r\n";
    struct Case
    {
        const char *name;
        std::string bytes;
        int status;            // 200: handed over and served
        // Only checked for served cases; -1 marks the refused ones.
        int64_t body_length;   // handed over with this body
    } cases[] = {
        { "a *.localhost name", post("/tessar/log/", "Host: a1.localhost:9001\r\n" + text), 403, -1 },
        { "a rebound name", "GET / HTTP/1.0\r\nHost: rebound.example\r\n\r\n", 403, -1 },
        { "an empty Host", "GET / HTTP/1.0\r\nHost:\r\n\r\n", 403, -1 },
        { "localhost with a port of six digits", "GET / HTTP/1.0\r\nHost: localhost:123456\r\n\r\n", 403, -1 },
        { "[::1] and a port", "GET / HTTP/1.0\r\nhost:  [::1]:9001 \r\n\r\n", 200, 0 },
        { "LocalHost", "GET / HTTP/1.0\r\nHOST: LocalHost\r\n\r\n", 200, 0 },
        { "a type the log route refuses", post("/tessar/log/", "Host: localhost:9001\r\n" + text), 200, 0 },
        { "a form to the index", post("/", "Content-Type: application/x-www-form-urlencoded\r\n"), 200, 0 },
        { "no type to eval", post("/tessar/eval/", ""), 200, 0 },
        { "JSON with a charset", post("/tessar/eval/", "Content-Type: application/json; charset=utf-8\r\n"), 200, 0 },
        { "a body with a GET", "GET /tessar/boot/ HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello", 200, 0 },
        { "JSON to eval", post("/tessar/eval/", json), 200, 400000 },
        { "JSON, the header in lower case", post("/tessar/autocomplete/", "content-type:  application/json\r\n"),
          200, 400000 },
        { "a game's own path", post("/echo", text), 200, 400000 },
        { "a path that only starts like the engine's", post("/tessarx", text), 200, 400000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> served;
        std::vector<uint64_t> lengths;
        std::string got = exchange_polling(port, "127.0.0.1", c.bytes, &served, &lengths);
        // The same happy/sad split as in the previous test: 200 is happy, 403 is sad.
        std::string status = "HTTP/1.0 " + std::to_string(c.status) + (c.status < 400 ? " happy" : " sad");
        EXPECT_EQ(got.rfind(status, 0), 0u) << got.substr(0, 100);
        EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), c.status == 200 ? "served" : refused);
        // Served cases must be handed over exactly once, with the expected body length: 0 when the
        // body went unread.
        if (c.status == 200) {
            ASSERT_EQ(lengths.size(), 1u);
            EXPECT_EQ((int64_t)lengths[0], c.body_length);
        } else {
            EXPECT_TRUE(served.empty());
        }
        EXPECT_TRUE(drain_connections());
    }
}
