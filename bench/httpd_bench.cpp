// httpd_bench - the development server's cost per tick: one poll with 0, 1 and 64 idle
// connections on loopback, and the head scan of a 512 KiB request that arrives in 1 KiB reads.
// The budget: a poll under 1% of
// a tick, 167 microseconds.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "devtools/httpd.h"
#include "devtools/httpd_internal.h"

static int connect_loopback(uint16_t port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (sockaddr *)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

static void BM_PollWithIdleConnections(benchmark::State &state)
{
    if (httpd_init(0) != 1) {
        state.SkipWithError("can't listen");
        return;
    }
    char host[64];
    uint16_t port = 0;
    httpd_listen_address(0, host, sizeof host, &port);
    std::vector<int> clients;
    for (int i = 0; i < state.range(0); i++) {
        clients.push_back(connect_loopback(port));
        httpd_poll();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(httpd_poll());
    }
    state.counters["connections"] = (double)httpd_connection_count();
    for (int s : clients) {
        close(s);
    }
    httpd_shutdown();
}
BENCHMARK(BM_PollWithIdleConnections)->Arg(0)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);

// Head bytes without the blank line: 64-byte header lines, and room for the terminating zero.
static std::vector<char> unfinished_head(size_t size)
{
    std::vector<char> buf(size + 1, 'h');
    for (size_t i = 63; i < size; i += 64) {
        buf.at(i) = '\n';
    }
    return buf;
}

// A 512 KiB head arriving 1 KiB per read: the scans after its 512 reads (each read goes on
// where the last one stopped). Divide by 512 for one read.
static void BM_HeadScansOfA512KiBRequest(benchmark::State &state)
{
    const uint32_t total = 512 * 1024;
    std::vector<char> buf = unfinished_head(total);
    HttpServerConnection c;
    memset(&c, 0, sizeof c);
    c.buffer = buf.data();
    c.size = total + 1;
    HttpServerRequest *result = nullptr;
    for (auto _ : state) {
        c.scan_line_start = c.scan_lines = c.scan_checked = 0;
        for (uint32_t pos = 1024; pos <= total; pos += 1024) {
            c.position = pos;
            httpd_scan_head(&c, &result);
        }
        benchmark::DoNotOptimize(c.state);
    }
}
BENCHMARK(BM_HeadScansOfA512KiBRequest)->Unit(benchmark::kMicrosecond);
