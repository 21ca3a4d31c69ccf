// httpd.cpp - the development HTTP/1.0 server's sockets: listening (loopback by default),
// accepting what waits while a slot is free, one read or write per connection per poll
// through states 0 to 6, the stall rule, and shutdown with 503 answers. The server runs on
// the simulation thread only (shutdown on the main thread after that thread has ended), so it
// takes no lock.
#include "devtools/httpd.h"

#include <SDL.h>

#include <cstdarg>
#include <cstring>

#include "base/cvar.h"
#include "base/log.h"
#include "build_id.h" // generated: TESSAROVEN_BUILD_ID
#include "devtools/httpd_internal.h"

// Connects the system completes and holds until a poll takes them: a page's burst as large as
// the slots, twice over, waits there instead of having its handshakes dropped and retried
// seconds later.
constexpr int HTTPD_BACKLOG = 2 * (int)HTTPD_MAX_CONNECTIONS;
constexpr int HTTPD_MAX_LISTENERS = 2;
constexpr size_t HTTPD_DISCARD_ON_CLOSE = 65536;
constexpr uint32_t HTTPD_DRAIN_PER_POLL = 65536; // state 6: bytes read and dropped per poll, at most

struct HttpServer
{
    PlatformSocket listeners[HTTPD_MAX_LISTENERS];
    int listener_count;
    int next_listener; // the first one asked to accept in the next poll
    bool initialised;
    HttpServerConnection *connections; // newest first
    uint32_t connection_count;
    uint32_t remote_count;   // of them, from peers on other machines
    uint32_t body_count;     // of them, reading a body for a game's path (from this machine)
    uint64_t response_bytes; // answers held, over all connections
    char error_text[256];
};

static HttpServer server;
// One readiness check per poll: the listeners, then the connections that read or write.
static PlatformSocketReady ready_set[HTTPD_MAX_LISTENERS + HTTPD_MAX_CONNECTIONS];
static bool listener_ready[HTTPD_MAX_LISTENERS];
static uint32_t (*server_clock)() = SDL_GetTicks;
static int32_t listen_all_interfaces; // cvar httpd.listen_all_interfaces
static uint32_t port_override;        // cvar httpd.port

int32_t httpd_now()
{
    return (int32_t)server_clock();
}

uint64_t *httpd_response_bytes()
{
    return &server.response_bytes;
}

// Slots other machines and bodies for a game's paths share; the rest turn over fast.
static uint32_t slow_slots_taken()
{
    return server.remote_count + server.body_count;
}

bool httpd_take_body_slot(HttpServerConnection *c)
{
    if (slow_slots_taken() >= HTTPD_MAX_CONNECTIONS - HTTPD_LOOPBACK_SLOTS) {
        return false;
    }
    c->body_slot = true;
    server.body_count++;
    return true;
}

void httpd_release_body_slot(HttpServerConnection *c)
{
    if (c->body_slot) {
        c->body_slot = false;
        server.body_count--;
    }
}

const char *httpd_error_text(int err)
{
    platform_socket_error_text(err, server.error_text, sizeof server.error_text);
    return server.error_text;
}

static void log_at(LogLevel level, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);
static void log_at(LogLevel level, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    SDL_vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_enqueue("HTTPServer", level, text);
}

bool httpd_register_cvars()
{
    return cvar_create_bool(
               "httpd.listen_all_interfaces",
               "True if the development server should listen on every network interface, not just this machine",
               &listen_all_interfaces, false) &&
           cvar_create_uint("httpd.port",
                            "Port for the development server, replacing the one the game asks for (0: keep it)",
                            &port_override, 0);
}

static const char *const listen_step_messages[] = {
    "socket() didn't create a listen socket! Will try other options! (%s)",
    "Failed to make the listen socket non-blocking! Will try other options! (%s)",
    "Failed to setsockopt(SO_REUSEADDR) the listen socket! Will try other options! (%s)",
    "Failed to setsockopt(IPV6_V6ONLY, 0) the listen socket! Will try other options! (%s)",
    "Failed to bind() the listen socket! Will try other options! (%s)",
    "Failed to listen() on the listen socket! Will try other options! (%s)",
};

// Opens one listener on the first address of the list that takes every step.
static bool listen_on_first(const PlatformAddressList *list, int v6only, LogLevel fail_level)
{
    for (const PlatformAddress *a = platform_socket_first_address(list); a; a = platform_socket_next_address(a)) {
        PlatformListenStep step = PLATFORM_LISTEN_SOCKET;
        int err = 0;
        PlatformSocket s = platform_socket_listen(a, v6only, HTTPD_BACKLOG, &step, &err);
        if (s != PLATFORM_SOCKET_INVALID) {
            server.listeners[server.listener_count++] = s;
            return true;
        }
        log_at(fail_level, listen_step_messages[step], httpd_error_text(err));
    }
    return false;
}

// Every interface through one dual-stack socket; IPv4 alone when no IPv6 address can be bound.
static bool listen_everywhere(uint16_t port)
{
    log_warn("HTTPServer", "Listening on every network interface (httpd.listen_all_interfaces): other machines "
                           "on the network can reach this server and run code in the game.");
    PlatformAddressList *list = nullptr;
    if (platform_socket_lookup(nullptr, port, PLATFORM_FAMILY_IPV6, &list) == 0) {
        bool ok = listen_on_first(list, 0, LOG_ERROR);
        platform_socket_free_addresses(list);
        if (ok) {
            return true;
        }
    }
    int rc = platform_socket_lookup(nullptr, port, PLATFORM_FAMILY_IPV4, &list);
    if (rc != 0) {
        platform_socket_lookup_error_text(rc, server.error_text, sizeof server.error_text);
        log_error("HTTPServer", "getaddrinfo() failed to find where we should bind! (%s)", server.error_text);
        return false;
    }
    bool ok = listen_on_first(list, 0, LOG_ERROR);
    platform_socket_free_addresses(list);
    return ok;
}

// 127.0.0.1 and, when the host has IPv6, ::1 on the same port.
static bool listen_on_loopback(uint16_t port)
{
    static const struct
    {
        const char *host;
        PlatformFamily family;
    } loopbacks[] = { { "127.0.0.1", PLATFORM_FAMILY_IPV4 }, { "::1", PLATFORM_FAMILY_IPV6 } };
    for (const auto &l : loopbacks) {
        PlatformAddressList *list = nullptr;
        int rc = platform_socket_lookup(l.host, port, l.family, &list);
        if (rc != 0) {
            platform_socket_lookup_error_text(rc, server.error_text, sizeof server.error_text);
            log_debug("HTTPServer", "getaddrinfo() failed to find where we should bind! (%s)", server.error_text);
            continue;
        }
        // A host without IPv6 is normal: once one loopback listens, failing the other is no error.
        bool ok = listen_on_first(list, 1, server.listener_count > 0 ? LOG_DEBUG : LOG_ERROR);
        platform_socket_free_addresses(list);
        if (ok && port == 0) {
            char host[64];
            int err = 0;
            platform_socket_local_address(server.listeners[0], host, sizeof host, &port, &err);
        }
    }
    return server.listener_count > 0;
}

int httpd_init(uint16_t port)
{
    if (server.initialised) {
        return 1;
    }
    uint32_t wanted = cvar_read_uint(&port_override);
    if (wanted > 65535) {
        log_error("HTTPServer", "httpd.port %u is no port number; using %u.", (unsigned)wanted, (unsigned)port);
    } else if (wanted != 0) {
        port = (uint16_t)wanted;
    }
    server.listener_count = 0;
    server.next_listener = 0;
    bool ok = cvar_read_bool(&listen_all_interfaces) ? listen_everywhere(port) : listen_on_loopback(port);
    if (!ok) {
        log_error("HTTPServer", "Failed to create a listen socket on any reasonable interface.");
        return 0;
    }
    for (int i = 0; i < server.listener_count; i++) {
        char host[64];
        uint16_t bound = 0;
        if (httpd_listen_address(i, host, sizeof host, &bound) == 0) {
            log_info("HTTPServer", "Listening on %s port %u.", host, (unsigned)bound);
        }
    }
    server.initialised = true;
    return 1;
}

static void close_listener(int index)
{
    int err = 0;
    platform_socket_close(server.listeners[index], &err);
    server.listener_count--;
    server.listeners[index] = server.listeners[server.listener_count];
    listener_ready[index] = listener_ready[server.listener_count];
    server.next_listener = 0;
}

// The peer as text: numeric, and an IPv4 peer of a dual-stack socket as a dotted address.
static void peer_text(HttpServerConnection *c)
{
    if (platform_socket_peer_text(c->peer, c->peer_len, c->remote, sizeof c->remote) != 0) {
        SDL_strlcpy(c->remote, "???", sizeof c->remote);
    } else if (SDL_strncasecmp(c->remote, "::ffff:", 7) == 0) {
        memmove(c->remote, c->remote + 7, strlen(c->remote + 7) + 1);
    }
}

static bool loopback_text(const char *remote)
{
    return SDL_strcmp(remote, "127.0.0.1") == 0 || SDL_strcmp(remote, "::1") == 0;
}

// Takes one waiting connection, from the first ready listener starting at the one whose turn
// it is. False when none is waiting or accept can't go on this poll.
static bool accept_one(int32_t now)
{
    static uint32_t busy_logs, too_many_remote_logs, shared_logs;
    for (int k = 0; k < server.listener_count; k++) {
        int index = (server.next_listener + k) % server.listener_count;
        if (!listener_ready[index]) {
            continue;
        }
        HttpServerConnection probe;
        int err = 0;
        long s = platform_socket_accept(server.listeners[index], probe.peer, &probe.peer_len, &err);
        if (s == PLATFORM_SOCKET_WOULD_BLOCK) {
            listener_ready[index] = false;
            continue;
        }
        server.next_listener = index + 1;
        if (s == PLATFORM_SOCKET_BUSY) {
            log_ratelimited(&busy_logs, "HTTPServer", LOG_ERROR, "Error in accept(), trying again later. (%s)",
                            httpd_error_text(err));
            return false;
        }
        if (s == PLATFORM_SOCKET_ERROR) {
            log_error("HTTPServer", "Error in accept()!! Closing listen socket. No more HTTP requests! (%s)",
                      httpd_error_text(err));
            close_listener(index);
            return true;
        }
        peer_text(&probe);
        log_debug("HTTPServer", "New HTTP connection from %s!", probe.remote);
        // Other machines can't take the slots the developer's own browser and tools need.
        bool loopback = loopback_text(probe.remote);
        if (!loopback && slow_slots_taken() >= HTTPD_MAX_CONNECTIONS - HTTPD_LOOPBACK_SLOTS) {
            if (server.remote_count >= HTTPD_MAX_CONNECTIONS - HTTPD_LOOPBACK_SLOTS) {
                log_ratelimited(&too_many_remote_logs, "HTTPServer", LOG_ERROR,
                                "%s: too many connections from other machines, dropping.", probe.remote);
            } else {
                log_ratelimited(&shared_logs, "HTTPServer", LOG_ERROR,
                                "%s: the connections other machines share with request bodies are all taken, "
                                "dropping.",
                                probe.remote);
            }
            platform_socket_close((PlatformSocket)s, &err);
            return true;
        }
        HttpServerConnection *c = (HttpServerConnection *)SDL_calloc(1, sizeof(HttpServerConnection));
        if (!c) {
            log_error("HTTPServer", "out of memory setting up new connection for %s", probe.remote);
            platform_socket_close((PlatformSocket)s, &err);
            return false;
        }
        c->socket = (PlatformSocket)s;
        c->ready = true; // not in this poll's check: its first read is simply tried
        c->state = HTTPD_READING_HEAD;
        c->deadline = now + HTTPD_STALL_MS;
        c->loopback = loopback;
        c->request_deadline = now + HTTPD_REMOTE_REQUEST_MS;
        server.remote_count += loopback ? 0 : 1;
        memcpy(c->remote, probe.remote, sizeof c->remote);
        memcpy(c->peer, probe.peer, sizeof c->peer);
        c->peer_len = probe.peer_len;
        c->next = server.connections;
        server.connections = c;
        server.connection_count++;
        return true;
    }
    return false;
}

// Takes every waiting connection while a slot is free: one a poll let a page's connects fill
// the system's queue faster than a slowed game took them, and a developer's connect among them
// waited out the system's retries. With every slot taken the rest wait in the queue, in their
// order, for the slot the next answered peer leaves, instead of being closed unheard. At most
// as many a poll as there are slots, since other machines' connects past theirs are taken
// only to be closed.
static void accept_waiting(int32_t now)
{
    static uint32_t full_logs;
    uint32_t taken = 0;
    while (taken < HTTPD_MAX_CONNECTIONS && server.connection_count < HTTPD_MAX_CONNECTIONS && accept_one(now)) {
        taken++;
    }
    bool waiting = false;
    for (int i = 0; i < server.listener_count; i++) {
        waiting = waiting || listener_ready[i];
    }
    if (waiting && server.connection_count >= HTTPD_MAX_CONNECTIONS) {
        log_ratelimited(&full_logs, "HTTPServer", LOG_ERROR,
                        "All %u connections are taken; new ones wait until one closes.",
                        (unsigned)HTTPD_MAX_CONNECTIONS);
    }
}

static bool stalled(HttpServerConnection *c, int32_t now)
{
    if ((int32_t)((uint32_t)c->deadline - (uint32_t)now) > 0) {
        return false;
    }
    log_error("HTTPServer", "%s appears to have stalled out, dropping.", c->remote);
    c->state = HTTPD_CLOSING;
    return true;
}

static bool past(int32_t deadline, int32_t now)
{
    return (int32_t)((uint32_t)deadline - (uint32_t)now) <= 0;
}

static void step_read(HttpServerConnection *c, int32_t now, HttpServerRequest **result)
{
    // A peer elsewhere that trickles its request in would hold a slot for as long as it likes
    // under the stall rule alone, which each byte resets.
    if (!c->loopback && past(c->request_deadline, now)) {
        log_error("HTTPServer", "%s sent its request too slowly, dropping.", c->remote);
        c->state = HTTPD_CLOSING;
        return;
    }
    // In state 1 the expected length has passed the limit test already, and growing by a step
    // may take the capacity just past the limit for a request that is allowed.
    if (c->state == HTTPD_READING_HEAD && c->size > HTTPD_REQUEST_LIMIT) {
        log_error("HTTPServer", "%s is sending too much data, dropping.", c->remote);
        c->state = HTTPD_CLOSING;
        return;
    }
    if (c->ready && c->size - c->position < HTTPD_READ_GROWTH) {
        char *grown = (char *)SDL_realloc(c->buffer, c->size + HTTPD_READ_GROWTH);
        if (!grown) {
            log_error("HTTPServer", "%s out of memory on read, dropping.", c->remote);
            c->state = HTTPD_CLOSING;
            return;
        }
        c->buffer = grown;
        c->size += HTTPD_READ_GROWTH;
    }
    int err = 0;
    long n = c->ready ? platform_socket_recv(c->socket, c->buffer + c->position, c->size - c->position - 1, &err)
                      : PLATFORM_SOCKET_WOULD_BLOCK;
    if (n > 0) {
        log_spam("HTTPServer", "Read %d more bytes from %s.", (int)n, c->remote);
        c->deadline = now + HTTPD_STALL_MS;
        c->position += (uint32_t)n;
        if (c->state == HTTPD_READING_HEAD) {
            httpd_scan_head(c, result);
        } else if (c->position >= c->expected_length) {
            httpd_complete_request(c, result);
        }
    } else if (n == 0) {
        log_error("HTTPServer", "%s appears to have dropped us.", c->remote);
        c->state = HTTPD_CLOSING;
    } else if (n == PLATFORM_SOCKET_WOULD_BLOCK) {
        stalled(c, now);
    } else {
        log_error("HTTPServer", "%s socket read error (%s), dropping.", c->remote, httpd_error_text(err));
        c->state = HTTPD_CLOSING;
    }
}

static void step_write(HttpServerConnection *c, int32_t now)
{
    int err = 0;
    long n = c->ready ? platform_socket_send(c->socket, c->buffer + c->position, c->size - c->position, &err)
                      : PLATFORM_SOCKET_WOULD_BLOCK;
    if (n > 0) {
        log_spam("HTTPServer", "Wrote %d more bytes to %s.", (int)n, c->remote);
        c->deadline = now + HTTPD_STALL_MS;
        c->position += (uint32_t)n;
        if (c->position >= c->size && c->answered_early) {
            // The peer may still be sending the request it was answered for; it reads the answer
            // to its end while the rest is dropped.
            platform_socket_shutdown_write(c->socket);
            c->state = HTTPD_DRAINING;
        } else if (c->position >= c->size) {
            log_spam("HTTPServer", "We've written the whole response to %s! Moving to close.", c->remote);
            c->state = HTTPD_CLOSING;
        }
    } else if (n == PLATFORM_SOCKET_WOULD_BLOCK) {
        stalled(c, now);
    } else if (n < 0) {
        log_error("HTTPServer", "%s socket write error (%s), dropping.", c->remote, httpd_error_text(err));
        c->state = HTTPD_CLOSING;
    }
}

// Drops what the peer still sends of a request answered early, until it closes, for as long
// as a request may take and as many bytes as one may have.
static void step_drain(HttpServerConnection *c, int32_t now)
{
    if ((!c->loopback && past(c->request_deadline, now)) || stalled(c, now)) {
        c->state = HTTPD_CLOSING;
        return;
    }
    static char sink[16384];
    for (uint32_t taken = 0; c->ready && taken < HTTPD_DRAIN_PER_POLL;) {
        int err = 0;
        long n = platform_socket_recv(c->socket, sink, sizeof sink, &err);
        if (n == PLATFORM_SOCKET_WOULD_BLOCK) {
            return;
        }
        if (n <= 0 || c->drained + (uint32_t)n > HTTPD_REQUEST_LIMIT) {
            c->state = HTTPD_CLOSING; // the peer closed, failed, or sent more than any request has
            return;
        }
        c->drained += (uint32_t)n;
        c->deadline = now + HTTPD_STALL_MS;
        taken += (uint32_t)n;
    }
}

static void step_close(HttpServerConnection *c)
{
    platform_socket_discard_input(c->socket, HTTPD_DISCARD_ON_CLOSE);
    int err = 0;
    if (platform_socket_close(c->socket, &err) == 0) {
        log_spam("HTTPServer", "Socket closed for %s.", c->remote);
    } else {
        log_error("HTTPServer", "Error closing socket for %s: %s", c->remote, httpd_error_text(err));
    }
    c->socket = PLATFORM_SOCKET_INVALID;
    c->state = HTTPD_CLOSED;
}

static void free_connection(HttpServerConnection *c)
{
    if (c->request) {
        c->request->connection = nullptr; // the script may still hold it; answering does nothing
    }
    httpd_release_body_slot(c);
    SDL_free(c->buffer);
    server.response_bytes -= c->response_held;
    server.remote_count -= c->loopback ? 0 : 1;
    SDL_free(c);
    server.connection_count--;
}

static bool reading(const HttpServerConnection *c)
{
    return c->state == HTTPD_READING_HEAD || c->state == HTTPD_READING_BODY || c->state == HTTPD_DRAINING;
}

// Asks once which listeners and connections can move, so idle ones cost no call of their own.
static void check_readiness()
{
    int n = 0;
    for (int i = 0; i < server.listener_count; i++) {
        ready_set[n++] = { server.listeners[i], false, true };
    }
    for (HttpServerConnection *c = server.connections; c; c = c->next) {
        bool reads = reading(c);
        if ((reads || c->state == HTTPD_WRITING) && n < (int)(sizeof ready_set / sizeof ready_set[0])) {
            ready_set[n++] = { c->socket, !reads, true };
        }
    }
    int err = 0;
    bool checked = platform_socket_ready(ready_set, n, &err) == 0;
    n = 0;
    for (int i = 0; i < server.listener_count; i++) {
        listener_ready[i] = !checked || ready_set[n++].ready;
    }
    for (HttpServerConnection *c = server.connections; c; c = c->next) {
        bool reads = reading(c);
        c->ready = true;
        if ((reads || c->state == HTTPD_WRITING) && n < (int)(sizeof ready_set / sizeof ready_set[0])) {
            c->ready = !checked || ready_set[n++].ready;
        }
    }
}

HttpServerRequest *httpd_poll()
{
    if (server.listener_count == 0 && !server.connections) {
        return nullptr;
    }
    int32_t now = httpd_now();
    check_readiness();
    accept_waiting(now);
    HttpServerRequest *result = nullptr;
    HttpServerConnection **link = &server.connections;
    while (HttpServerConnection *c = *link) {
        switch (c->state) {
        case HTTPD_READING_HEAD:
        case HTTPD_READING_BODY:
            step_read(c, now, &result);
            break;
        case HTTPD_WRITING:
            step_write(c, now);
            break;
        case HTTPD_DRAINING:
            step_drain(c, now);
            break;
        case HTTPD_CLOSING:
            step_close(c);
            break;
        case HTTPD_CLOSED:
            log_spam("HTTPServer", "%s cleaned up.", c->remote);
            *link = c->next;
            free_connection(c);
            continue;
        default:
            break;
        }
        link = &c->next;
    }
    return result;
}

static void answer_shutting_down(HttpServerConnection *c)
{
    static const char *const type = "Content-Type: text/plain; charset=utf-8";
    static const char body[] = "This server is shutting down, sorry.\n";
    httpd_respond(c, 503, &type, 1, body, sizeof body - 1);
}

void httpd_shutdown()
{
    if (!server.initialised) {
        return;
    }
    while (server.listener_count > 0) {
        close_listener(server.listener_count - 1);
    }
    uint32_t start = SDL_GetTicks();
    while (server.connections) {
        HttpServerRequest *req = httpd_poll();
        while (req) {
            HttpServerRequest *next = req->next;
            HttpServerConnection *c = req->connection;
            answer_shutting_down(c);
            c->request = nullptr;
            SDL_free(req);
            req = next;
        }
        for (HttpServerConnection *c = server.connections; c; c = c->next) {
            answer_shutting_down(c);
        }
        if (SDL_GetTicks() - start >= HTTPD_SHUTDOWN_MS) {
            while (HttpServerConnection *c = server.connections) {
                server.connections = c->next;
                if (c->socket != PLATFORM_SOCKET_INVALID) {
                    int err = 0;
                    platform_socket_close(c->socket, &err);
                }
                free_connection(c);
            }
            break;
        }
        SDL_Delay(10);
    }
    server.connections = nullptr;
    server.connection_count = 0;
    server.remote_count = 0;
    server.body_count = 0;
    server.response_bytes = 0;
    server.initialised = false;
}

const char *httpd_build_id()
{
    return TESSAROVEN_BUILD_ID;
}

void httpd_set_clock(uint32_t (*clock)())
{
    server_clock = clock ? clock : SDL_GetTicks;
}

uint32_t httpd_connection_count()
{
    return server.connection_count;
}

int httpd_listen_address(int index, char *host, size_t host_cap, uint16_t *port)
{
    if (index < 0 || index >= server.listener_count) {
        return -1;
    }
    int err = 0;
    return platform_socket_local_address(server.listeners[index], host, host_cap, port, &err);
}
