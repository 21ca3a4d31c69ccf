// The development server in the real executable: the exact bytes of an answer, what a request
// carries into the runtime, one answer per request, and clients that send nothing or trickle
// bytes never hold up a step of the game.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "build_id.h" // generated: TESSAROVEN_BUILD_ID, the id the engine was built with
#include "harness.h"

// A connect waits at most `timeout_s` (a server that stops accepting fills its backlog, and
// a connect past that would wait minutes); -1 when it failed.
static int connect_to(int port, int timeout_s = 10)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit = { timeout_s, 0 };
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (sockaddr *)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Waits until the game's server accepts connections.
static bool wait_for_server(int port, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        int s = connect_to(port);
        if (s >= 0) {
            close(s);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Sends the request and reads until the server closes.
static std::string http_exchange(int port, const std::string &request)
{
    int s = connect_to(port);
    if (s < 0) {
        return "(refused)";
    }
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p = { s, POLLIN, 0 };
        if (poll(&p, 1, 30000) <= 0) { // the tick answers: a hang guard, not a deadline
            break;
        }
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        out.append(buf, (size_t)n);
    }
    close(s);
    return out;
}

// The game's tick count, once the game has written one (0 before).
static int ticks_now(const E2eRun &r)
{
    return (int)e2e_ticks(r);
}

// Waits until the game has ticked to at least `target`; false at the deadline.
static bool wait_for_tick(const E2eRun &r, int target, std::chrono::steady_clock::time_point deadline)
{
    while (ticks_now(r) < target) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class HttpdE2e : public ::testing::Test
{
protected:
    E2eRun run;
    int port = e2e_free_port();
    E2eOptions options()
    {
        E2eOptions o;
        o.fixture = "httpd_game";
        o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
        return o;
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            e2e_cleanup(run);
        } else {
            fprintf(stderr, "kept %s\nstderr:\n%s\n", run.root.c_str(), run.err.c_str());
        }
    }
};

TEST_F(HttpdE2e, AnswersWithTheExactBytesAndHandsRequestsOverWhole)
{
    std::string nope, echo, twice;
    E2eOptions o = options();
    o.while_running = [&](pid_t pid, const E2eRun &) {
        if (wait_for_server(port, 30000)) {
            nope = http_exchange(port, "GET /nope HTTP/1.0\r\n\r\n");
            static const char posted[] = "POST /echo HTTP/1.0\r\nA: 1\r\nB:2\r\nNoColon\r\nEmpty:\r\nA: 3\r\n"
                                         "Content-Length: 3\r\n\r\nx\0yEXTRA";
            echo = http_exchange(port, std::string(posted, sizeof posted - 1));
            twice = http_exchange(port, "GET /twice HTTP/1.0\r\n\r\n");
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    std::string id = nope.substr(0, nope.find("\r\nContent-Type"));
    id = id.substr(id.size() < 40 ? 0 : id.size() - 40);
    EXPECT_EQ(nope, "HTTP/1.0 404 sad face\r\nServer: tessaroven-httpd/" + id +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 16\r\n"
                        "Connection: close\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n\r\n"
                        "not found: /nope");
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(id, TESSAROVEN_BUILD_ID) << "the build id the engine was built with";
    std::string body = echo.substr(echo.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, "127.0.0.1\nPOST\n/echo\n"
                    "{\"A\"=>\"3\", \"B\"=>\"2\", \"NoColon\"=>\"\", \"Empty\"=>\"\", \"Content-Length\"=>\"3\"}\n"
                    "\"x\\x00y\"");
    EXPECT_EQ(twice.rfind("HTTP/1.0 200 happy face\r\n", 0), 0u) << twice;
    EXPECT_NE(twice.find("X-Answer: 0\r\n\r\nanswer 0"), std::string::npos) << twice;
    EXPECT_EQ(twice.find("answer 1"), std::string::npos) << twice;
}

// No step of the game waits on a client. Twenty clients connect and send nothing, and one more
// sends its request a byte at a time, each byte only after the game has taken two more steps.
// A server that waited on a socket would hold a step until the client it waits on sends or
// closes; neither happens until the game has moved on, so the game would stand still. The
// deadline is only the guard against that standstill: no speed of the game is measured.
TEST_F(HttpdE2e, SilentAndTricklingClientsDoNotSlowTheGame)
{
    const std::string request = "GET /slow HTTP/1.0\r\nX-Padding: aaaa\r\n\r\n";
    size_t sent = 0;
    int first_tick = -1, last_tick = -1, connected = 0;
    std::string answer;
    E2eOptions o = options();
    o.timeout_s = 180;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        if (wait_for_server(port, 30000) && wait_for_tick(r, 1, deadline)) {
            std::vector<int> silent;
            while (silent.size() < 20 && (silent.empty() || silent.back() >= 0)) {
                silent.push_back(connect_to(port));
            }
            connected = (int)std::count_if(silent.begin(), silent.end(), [](int s) { return s >= 0; });
            int trickle = connected == 20 ? connect_to(port) : -1;
            while (first_tick < 1) {
                first_tick = ticks_now(r);
            }
            last_tick = first_tick;
            for (; trickle >= 0 && sent < request.size(); sent++) {
                if (!wait_for_tick(r, last_tick + 2, deadline)) {
                    break;
                }
                last_tick += 2;
                send(trickle, request.data() + sent, 1, MSG_NOSIGNAL);
            }
            char buf[4096];
            pollfd p = { trickle, POLLIN, 0 };
            while (sent == request.size() && poll(&p, 1, 30000) > 0) {
                ssize_t n = recv(trickle, buf, sizeof buf, 0);
                if (n <= 0) {
                    break;
                }
                answer.append(buf, (size_t)n);
            }
            for (int s : silent) {
                close(s);
            }
            close(trickle);
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_GE(first_tick, 1) << "the game ticked and its server listened";
    EXPECT_EQ(connected, 20) << "a server that takes no more connections fills its backlog";
    EXPECT_EQ(sent, request.size()) << "the game stood still before tick " << last_tick + 2 << " (from tick "
                                    << first_tick << ") with " << connected << " silent clients connected and " << sent
                                    << " bytes trickled";
    EXPECT_EQ(answer.rfind("HTTP/1.0 404 sad face\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\nnot found: /slow"), std::string::npos) << answer;
}
