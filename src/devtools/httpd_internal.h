// httpd_internal.h - the development server's connection record and the helpers its files
// share: httpd.cpp (sockets, polling, shutdown), httpd_request.cpp (reading requests, writing
// responses) and httpd_access.cpp (what a request may reach). Simulation thread, like the server.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devtools/httpd.h"
#include "platform/platform_socket.h"

enum HttpServerState : uint32_t
{
    HTTPD_READING_HEAD = 0,
    HTTPD_READING_BODY = 1,
    HTTPD_COMPLETE = 2, // waits for httpd_respond
    HTTPD_WRITING = 3,
    HTTPD_CLOSING = 4,
    HTTPD_CLOSED = 5,
    // Answered before its whole request was read (too long, or refused): the rest of the
    // request is read and dropped, so closing can't reset the connection under the answer.
    HTTPD_DRAINING = 6,
};

struct HttpServerConnection
{
    PlatformSocket socket;
    uint32_t state;
    char *buffer;             // request bytes while reading; the whole response while writing
    uint32_t size;            // reading: the buffer's capacity; writing: the response's length
    uint32_t position;        // reading: bytes received; writing: bytes sent
    int32_t deadline;         // clock tick after which a connection that can't move is dropped
    uint32_t line_count;      // lines of the head before its blank line
    uint32_t scan_line_start; // state 0: where the first unfinished line of the head starts
    uint32_t scan_lines;      // state 0: complete lines so far
    uint32_t scan_checked;    // state 0: bytes already searched for line feeds and zero bytes
    uint32_t expected_length; // head plus Content-Length
    int32_t head;             // 1 for a HEAD request: no body in the answer
    bool answered_early;      // answered from the head, or its body left unread: drains after writing
    uint32_t drained;         // answered early: bytes of the request read so far, kept or dropped
    bool loopback;            // the peer is 127.0.0.1 or ::1
    bool body_slot;           // reading a body for a game's path: holds one of the shared slots
    int32_t request_deadline; // another machine's peer: clock tick by which its request is in
    uint64_t response_held;   // bytes of the answer counted in the server's total
    char remote[64];
    uint8_t peer[PLATFORM_SOCKET_ADDRESS_CAP];
    uint32_t peer_len;
    bool ready;                 // this poll's readiness check found bytes (or room, or an error)
    HttpServerRequest *request; // the unanswered request naming this connection
    HttpServerConnection *next;
};

// The clock the deadlines use.
int32_t httpd_now();
// The answer bytes all connections hold; httpd_respond adds, freeing a connection takes away.
uint64_t *httpd_response_bytes();
// A body for a game's path takes one of the slots other machines share, or false when they are
// all taken; its slot is given back when the request is in or the connection goes.
bool httpd_take_body_slot(HttpServerConnection *c);
void httpd_release_body_slot(HttpServerConnection *c);
// The shared error text, filled with the system's message for the code.
const char *httpd_error_text(int err);

// State 0 after a read: looks for the head's end and completes the request when it is all in.
void httpd_scan_head(HttpServerConnection *c, HttpServerRequest **result);
// State 1 after a read, and state 0 once the head is in: builds the request record.
void httpd_complete_request(HttpServerConnection *c, HttpServerRequest **result);
// Answers a connection still reading its request with a short text; after writing it drains.
void httpd_answer_early(HttpServerConnection *c, int status, const char *text);

// Whether a request line (method, URI and version, without its line end) asks only for what
// remote hot load reads: a GET of the boot time, the change list or a source backup.
bool httpd_read_only_request(const char *line, size_t len);
// Whether a header line (without its line end) is the engine's HTTP client's mark.
bool httpd_engine_client_line(const char *line, size_t len);
// Whether a header line is a Host whose value names another machine than this one (localhost,
// 127.0.0.1 or [::1], with any port): a page of another site that reached the server through a
// name of its own (DNS rebinding, a *.localhost name).
bool httpd_foreign_host_line(const char *line, size_t len);
// Whether a header line types the body exactly application/json, the one type the engine's
// routes act on and that a page of another site can't send without asking first.
bool httpd_json_type_line(const char *line, size_t len);
// Whether a request line asks for one of the engine's own routes ("/" and every path under
// "/tessar"), which read a body only when it is a POST typed JSON; any other path may be a
// game's own, which reads any body.
bool httpd_engine_route_request(const char *line, size_t len);
bool httpd_post_request(const char *line, size_t len);
