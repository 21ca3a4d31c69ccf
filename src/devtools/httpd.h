// httpd.h - the development HTTP/1.0 server: one non-blocking step per tick, one request and
// one response per connection. Peers on other machines, and this machine's requests while they
// send a body to a path that is not the engine's (read about 1 KiB a poll, since a game's route
// may want it), share all but HTTPD_LOOPBACK_SLOTS of the connections: a page of any site can
// post such bodies, and this machine's other requests must always find a connection that turns
// over within a few polls. A body past the share is answered 503 from its head. Other machines
// must send their request within HTTPD_REMOTE_REQUEST_MS. Complete
// requests are returned to the caller, who answers them later through httpd_request_respond.
// Some are answered from their head alone and never returned: a request line over
// HTTPD_REQUEST_LINE_MAX (414), more than HTTPD_HEADER_LINES_MAX header lines (431), from a
// peer on another machine or from the engine's own HTTP client (its PLATFORM_HTTP_CLIENT_HEADER
// line) anything but a GET of what remote hot load reads (403), and from this machine a
// request whose Host names another (403). A body no route reads (one sent to the engine's own
// routes, "/" and "/tessar...", other than a POST typed application/json) is not read: the
// request is returned when its head is in, with an empty body, and the body dropped once it is
// answered.
// Listens on loopback unless the cvar httpd.listen_all_interfaces asks for every interface.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t HTTPD_REQUEST_LIMIT = 524288;         // bytes of head and body
constexpr uint32_t HTTPD_REQUEST_LINE_MAX = 4096;        // bytes of the request line, without its end
constexpr uint32_t HTTPD_HEADER_LINES_MAX = 100;         // header lines of a request
constexpr uint32_t HTTPD_READ_GROWTH = 1024;             // the read buffer grows by this much
constexpr int32_t HTTPD_STALL_MS = 60000;                // a connection that moves no byte this long is dropped
constexpr uint32_t HTTPD_MAX_CONNECTIONS = 64;           // open at once; more wait in the listen queue
constexpr uint32_t HTTPD_LOOPBACK_SLOTS = 16;            // of those, kept for this machine's quick requests
constexpr int32_t HTTPD_REMOTE_REQUEST_MS = 10000;       // another machine sends its whole request within this
constexpr uint64_t HTTPD_RESPONSE_BYTES_MAX = 32u << 20; // answers held by all connections together
constexpr uint32_t HTTPD_SHUTDOWN_MS = 300;              // how long shutdown lets connections finish

struct HttpServerConnection; // the server's; opaque

// One complete request. Its texts and body point into the connection's buffer and stay valid
// until it is answered; the record belongs to whoever answers it.
struct HttpServerRequest
{
    const char *remote;   // the peer's numeric address
    const char *method;   // "GET", "POST", "HEAD" ...
    const char *uri;      // path and query, undecoded
    const char **headers; // header lines as received, without line ends
    uint32_t header_count;
    const char *body;                 // body_length bytes, then a zero byte
    uint64_t body_length;             // the Content-Length value, 0 without one
    HttpServerConnection *connection; // NULL once the connection is gone
    HttpServerRequest *next;          // the next request of the same poll
};

// Registers httpd.listen_all_interfaces and httpd.port. False (SDL_GetError) when a cvar can't
// be made. Main thread, at start-up.
bool httpd_register_cvars();

// Starts listening on the port (replaced by httpd.port when that is not 0; 0 lets the system
// choose). 1 when listening (also when already listening), 0 on failure after logging why.
// Simulation thread.
int httpd_init(uint16_t port);
// One non-blocking step: at most one accept, and one read or write per connection. Answers
// the requests completed in this step, oldest connection first, or NULL. Simulation thread.
HttpServerRequest *httpd_poll();
// Queues the response on a connection waiting for one; on any other connection (or NULL) does
// nothing. Header lines are "Name: value" without line ends. The body is copied; when the
// answers waiting to be sent would then hold more than HTTPD_RESPONSE_BYTES_MAX, a short 503
// goes instead. Every answer carries X-Content-Type-Options: nosniff and X-Frame-Options: DENY
// unless the caller gave its own. Simulation thread.
void httpd_respond(HttpServerConnection *connection, int status, const char *const *header_lines, uint32_t header_count,
                   const void *body, uint64_t body_length);
// httpd_respond on the request's connection, then frees the request record.
void httpd_request_respond(HttpServerRequest *request, int status, const char *const *header_lines,
                           uint32_t header_count, const void *body, uint64_t body_length);
// Closes the listening sockets and answers waiting requests with 503, letting connections
// finish for at most about 300 ms. Does nothing when the server is not running. Main thread,
// after the simulation thread has ended.
void httpd_shutdown();

// The engine's build identifier: 40 hexadecimal digits.
const char *httpd_build_id();

// Test seams. A NULL clock restores SDL_GetTicks (it drives deadlines, not shutdown's wait).
void httpd_set_clock(uint32_t (*clock)());
uint32_t httpd_connection_count();
// The address and port of the index-th listening socket. 0, or -1 when there is none.
int httpd_listen_address(int index, char *host, size_t host_cap, uint16_t *port);
