// httpd_fixture.h - the development server's unit tests' fixture: the server on real loopback
// sockets with an injected clock, the log it writes collected, and helpers that poll it until a
// request comes out or every connection is gone.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/cvar.h"
#include "devtools/httpd.h"
#include "unit/log_capture.h"
#include "unit/socket_client.h"

inline uint32_t fake_now;
inline uint32_t fake_clock()
{
    return fake_now;
}

class HttpdTest : public ::testing::Test
{
protected:
    uint16_t port = 0;
    std::vector<CapturedLog> logs;

    void SetUp() override
    {
        ASSERT_TRUE(log_init());
        ASSERT_TRUE(httpd_register_cvars());
        cvar_set_by_name("log.level", "spam");
        cvar_set_by_name("log.stdout", "false");
        ASSERT_TRUE(log_configure());
        log_drain();
        fake_now = 1000;
        httpd_set_clock(fake_clock);
    }
    void TearDown() override
    {
        httpd_shutdown();
        httpd_set_clock(nullptr);
        log_shutdown();
        cvar_shutdown();
    }

    void start()
    {
        ASSERT_EQ(httpd_init(0), 1);
        char host[64];
        ASSERT_EQ(httpd_listen_address(0, host, sizeof host, &port), 0);
        ASSERT_NE(port, 0);
        collect();
    }

    void collect()
    {
        for (CapturedLog &l : log_drain()) {
            logs.push_back(l);
        }
    }
    bool logged(LogLevel level, const std::string &text)
    {
        collect();
        return log_contains(logs, level, text);
    }
    int reads_logged()
    {
        collect();
        int n = 0;
        for (const CapturedLog &l : logs) {
            n += l.text.rfind("Read ", 0) == 0;
        }
        return n;
    }

    // Polls until the request arrives, the text is logged, or the poll budget runs out.
    HttpServerRequest *poll_until(LogLevel level, const std::string &text, int polls = 500)
    {
        for (int i = 0; i < polls; i++) {
            if (HttpServerRequest *req = httpd_poll()) {
                return req;
            }
            if (!text.empty() && logged(level, text)) {
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return nullptr;
    }
    HttpServerRequest *poll_for_request()
    {
        return poll_until(LOG_SPAM, "");
    }
    // Polls until every connection is gone.
    bool drain_connections(int polls = 500)
    {
        for (int i = 0; i < polls && httpd_connection_count() > 0; i++) {
            httpd_poll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return httpd_connection_count() == 0;
    }
    // Sends the request, answers it, and answers what the client received.
    std::string exchange(const std::string &request, int status, std::vector<const char *> headers,
                         const std::string &body)
    {
        int s = client_connect("127.0.0.1", port);
        EXPECT_GE(s, 0);
        client_send(s, request);
        HttpServerRequest *req = poll_for_request();
        EXPECT_NE(req, nullptr);
        httpd_request_respond(req, status, headers.data(), (uint32_t)headers.size(), body.data(), body.size());
        EXPECT_TRUE(drain_connections());
        std::string got = client_read_all(s);
        close(s);
        return got;
    }
};
