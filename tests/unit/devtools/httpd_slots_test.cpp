// The development server's connection slots, on real loopback sockets with an injected clock:
// at most 64 connections open and a burst past them waiting its turn, other machines and bodies
// sent to a game's paths sharing 48 of them so this machine's other requests always find one,
// and the answers all connections hold bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "unit/httpd_fixture.h"

// A page opens as many connections at once as it likes, faster than a slowed game polls. The
// system completes a burst past every slot before any poll (connects the system drops are
// retried seconds later), one poll takes as many as there are slots, and the one past them
// waits its turn, unclosed, for the slot the next peer to leave frees.
TEST_F(HttpdTest, AtMost64ConnectionsAreOpenAndABurstPastThemWaitsItsTurn)
{
    start();
    const int burst = (int)HTTPD_MAX_CONNECTIONS + 1;
    std::vector<pollfd> clients;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    for (int i = 0; i < burst; i++) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(s, 0);
        int rc = connect(s, (sockaddr *)&to, sizeof to);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
        clients.push_back({ s, POLLOUT, 0 });
    }
    // A guard only: on loopback the system completes a connect it has room for at once.
    auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int connected = 0;
    for (pollfd &p : clients) {
        while (poll(&p, 1, 100) == 0 && std::chrono::steady_clock::now() < guard) {
        }
        connected += (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
    }
    EXPECT_EQ(connected, burst) << "connects the system dropped, to be retried seconds later";

    httpd_poll();
    EXPECT_EQ(httpd_connection_count(), HTTPD_MAX_CONNECTIONS) << "one poll takes every waiting connect";
    httpd_poll();
    EXPECT_EQ(httpd_connection_count(), HTTPD_MAX_CONNECTIONS);
    EXPECT_TRUE(logged(LOG_ERROR, "All 64 connections are taken; new ones wait until one closes."));
    int last = clients.back().fd;
    EXPECT_FALSE(client_sees_close(last, 50)) << "the connect past the slots waits, unclosed";

    close(clients.front().fd);
    client_send(last, "GET /last HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr) << "the waiting connect is served once a slot is free";
    EXPECT_STREQ(req->uri, "/last");
    httpd_request_respond(req, 200, nullptr, 0, "ok", 2);
    for (size_t i = 1; i + 1 < clients.size(); i++) {
        close(clients[i].fd);
    }
    EXPECT_TRUE(drain_connections());
    EXPECT_EQ(client_read_all(last).substr(0, 24), "HTTP/1.0 200 happy face\r");
    close(last);
}

TEST_F(HttpdTest, PeersElsewhereLeaveSlotsForThisMachineAndMustSendTheirRequestInTime)
{
    start();
    std::vector<int> flood;
    for (int i = 0; i < 100; i++) {
        int s = client_connect_from("127.0.0.2", port);
        ASSERT_GE(s, 0);
        client_send(s, "GET /tessar/boot/ HTTP/1.0\r\nX-Drip: "); // a request they may make
        flood.push_back(s);
        httpd_poll();
    }
    EXPECT_EQ(httpd_connection_count(), HTTPD_MAX_CONNECTIONS - HTTPD_LOOPBACK_SLOTS);
    EXPECT_TRUE(logged(LOG_ERROR, "127.0.0.2: too many connections from other machines, dropping."));
    EXPECT_TRUE(client_sees_close(flood.back()));

    int own = client_connect("127.0.0.1", port);
    ASSERT_GE(own, 0);
    client_send(own, "GET /mine HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr) << "this machine's request was served despite the flood";
    EXPECT_STREQ(req->uri, "/mine");
    httpd_request_respond(req, 200, nullptr, 0, "ok", 2);

    // Each trickled byte keeps a connection clear of the stall rule, but not of the deadline
    // for the whole request.
    for (int second = 1; second <= 10; second++) {
        fake_now += 1000;
        for (int s : flood) {
            client_send(s, "x");
        }
        for (int i = 0; i < 3; i++) {
            httpd_poll();
        }
    }
    EXPECT_TRUE(logged(LOG_ERROR, "127.0.0.2 sent its request too slowly, dropping."));
    EXPECT_TRUE(drain_connections());
    EXPECT_EQ(client_read_all(own).substr(0, 24), "HTTP/1.0 200 happy face\r");
    close(own);
    for (int s : flood) {
        close(s);
    }
}

TEST_F(HttpdTest, AnswersHeldByAllConnectionsAreBounded)
{
    start();
    const std::string big(HTTPD_RESPONSE_BYTES_MAX / 3 + 1, 'b');
    int clients[3];
    HttpServerRequest *reqs[3];
    for (int i = 0; i < 3; i++) {
        clients[i] = client_connect("127.0.0.1", port);
        client_send(clients[i], "GET /tessar/log/ HTTP/1.0\r\n\r\n");
        reqs[i] = poll_for_request();
        ASSERT_NE(reqs[i], nullptr);
    }
    for (int i = 0; i < 3; i++) {
        httpd_request_respond(reqs[i], 200, nullptr, 0, big.data(), big.size());
    }
    EXPECT_TRUE(logged(LOG_ERROR, "127.0.0.1: answers waiting to be sent would hold more than 33554432 bytes; "
                                  "answering 503."));
    linger hard = { 1, 0 };
    for (int i = 0; i < 2; i++) {
        setsockopt(clients[i], SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(clients[i]);
    }
    EXPECT_TRUE(drain_connections());
    std::string got = client_read_all(clients[2]);
    close(clients[2]);
    EXPECT_EQ(got.rfind("HTTP/1.0 503 sad face\r\n", 0), 0u) << got.substr(0, 200);
    EXPECT_NE(got.find("too many answers to send"), std::string::npos);

    // Once those connections are gone, the same answer fits again.
    int again = client_connect("127.0.0.1", port);
    client_send(again, "GET / HTTP/1.0\r\n\r\n");
    HttpServerRequest *req = poll_for_request();
    ASSERT_NE(req, nullptr);
    httpd_request_respond(req, 200, nullptr, 0, big.data(), big.size());
    std::string whole;
    std::thread reader([&] { whole = client_read_all(again); });
    EXPECT_TRUE(drain_connections(200000));
    reader.join();
    close(again);
    EXPECT_EQ(whole.size() > big.size() && whole.rfind("HTTP/1.0 200", 0) == 0, true);
}

// A page of any site can post to a path of the game's, whose body the server reads (a game's
// route may want it) at about 1 KiB a poll: 510 KB hold a slot for 500 polls. Such bodies share
// the 48 slots of other machines; the page's posts past them are answered 503 from their head
// and their bodies dropped. So while the page holds what it may and posts again the moment it is
// answered, the developer's requests, made once every slot is taken, are handed over within a
// few polls: a GET of a page, and a JSON post to an engine route, whose body is read. Counted in
// polls; here the page's bodies never finish, so without the share no slot ever frees.
TEST_F(HttpdTest, BodiesSentToAGamesPathLeaveSlotsForTheDevelopersRequests)
{
    start();
    const std::string post = "POST /x HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/plain\r\n"
                             "Content-Length: 510000\r\n\r\n" +
                             std::string(2000, 'b');
    auto page_post = [&] {
        int s = client_connect("127.0.0.1", port);
        EXPECT_GE(s, 0);
        client_send(s, post);
        return s;
    };
    std::vector<int> page;
    for (uint32_t i = 0; i < HTTPD_MAX_CONNECTIONS; i++) {
        page.push_back(page_post());
    }
    for (int i = 0; i < 5; i++) {
        httpd_poll();
    }
    ASSERT_EQ(httpd_connection_count(), HTTPD_MAX_CONNECTIONS) << "the page holds every slot";

    const std::string eval = "POST /tessar/eval/ HTTP/1.0\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n"
                             "{\"code\":\"1\"}\n";
    const std::string asks[] = { "GET / HTTP/1.0\r\n\r\n", eval };
    const uint32_t share = HTTPD_MAX_CONNECTIONS - HTTPD_LOOPBACK_SLOTS;
    int refused = 0;
    for (const std::string &ask : asks) {
        SCOPED_TRACE(ask.substr(0, ask.find('\r')));
        int own = client_connect("127.0.0.1", port);
        ASSERT_GE(own, 0);
        client_send(own, ask);
        HttpServerRequest *mine = nullptr;
        int polls = 0;
        for (; polls < 300 && !mine; polls++) {
            for (HttpServerRequest *req = httpd_poll(); req;) {
                HttpServerRequest *next = req->next;
                if (req->uri != std::string("/x")) {
                    mine = req;
                } else {
                    httpd_request_respond(req, 404, nullptr, 0, "", 0);
                }
                req = next;
            }
            // The page reads each answer, leaves, and posts again.
            for (int &s : page) {
                char got[32];
                ssize_t n = recv(s, got, sizeof got, MSG_DONTWAIT);
                if (n > 0) {
                    EXPECT_EQ(std::string(got, (size_t)n).rfind("HTTP/1.0 503 sad face\r\n", 0), 0u);
                    refused++;
                    close(s);
                    s = page_post();
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_NE(mine, nullptr) << "the developer's request waited " << polls << " polls";
        EXPECT_LE(polls, 30);
        EXPECT_EQ(std::string(mine->body, mine->body_length), ask.substr(ask.find("\r\n\r\n") + 4));
        httpd_request_respond(mine, 200, nullptr, 0, "ok", 2);
        for (int i = 0; i < 5; i++) {
            httpd_poll();
        }
        EXPECT_EQ(client_read_all(own).rfind("HTTP/1.0 200 happy face\r\n", 0), 0u);
        close(own);
    }
    EXPECT_GE(refused, (int)(HTTPD_MAX_CONNECTIONS - share)) << "the page's posts past the share";
    EXPECT_TRUE(logged(LOG_ERROR, "127.0.0.1: other machines and bodies sent to the game's paths hold all 48 of "
                                  "their connections; answering 503."));
    for (int s : page) {
        close(s);
    }
    EXPECT_TRUE(drain_connections());
}
