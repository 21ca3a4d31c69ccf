// platform_socket_posix.cpp - the development server's sockets on POSIX sockets and
// getaddrinfo. The only file that includes <sys/socket.h>.
#include "platform/platform_socket.h"

#include <SDL_stdinc.h> // for SDL_snprintf, SDL_strlcpy

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// An opaque handle over the addrinfo chain from getaddrinfo; its only member is at offset 0, so
// the chain's head pointer is cast to and from this type.
struct PlatformAddressList
{
    addrinfo info;
};

// Has the same layout as the list: each node of the addrinfo chain is one address, and the nodes
// are linked through ai_next.
struct PlatformAddress
{
    addrinfo info;
};

// EINTR counts as would-block, so an interrupted recv, send or accept reports
// PLATFORM_SOCKET_WOULD_BLOCK to be tried again rather than as an error.
static bool would_block(int e)
{
    return e == EAGAIN || e == EWOULDBLOCK || e == EINTR;
}

int platform_socket_lookup(const char *host, uint16_t port, PlatformFamily family, PlatformAddressList **out)
{
    char service[32];
    SDL_snprintf(service, sizeof service, "%u", (unsigned)port);
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    // With a NULL host, AI_PASSIVE gives the wildcard address for binding; a host that is given
    // must already be numeric, so no name lookup runs.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV | (host ? AI_NUMERICHOST : 0);
    // Any family other than PLATFORM_FAMILY_IPV6 asks for IPv4.
    hints.ai_family = family == PLATFORM_FAMILY_IPV6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    int rc = getaddrinfo(host, service, &hints, &result);
    if (rc != 0) {
        *out = nullptr;
        // This is an EAI_ code for platform_socket_lookup_error_text, not an errno.
        return rc;
    }
    *out = (PlatformAddressList *)result;
    return 0;
}

const PlatformAddress *platform_socket_first_address(const PlatformAddressList *list)
{
    // The list's head node is also its first address.
    return (const PlatformAddress *)list;
}

const PlatformAddress *platform_socket_next_address(const PlatformAddress *address)
{
    // NULL after the last address ends the walk.
    return (const PlatformAddress *)address->info.ai_next;
}

void platform_socket_free_addresses(PlatformAddressList *list)
{
    if (list) {
        // freeaddrinfo frees the whole chain from its head.
        freeaddrinfo(&list->info);
    }
}

PlatformSocket platform_socket_listen(const PlatformAddress *address, int v6only, int backlog,
                                      PlatformListenStep *failed_step, int *err)
{
    // Sends use MSG_NOSIGNAL; ignoring the signal as well covers any other write to a socket.
    signal(SIGPIPE, SIG_IGN);
    const addrinfo *ai = &address->info;
    // The socket is nonblocking and close-on-exec; step then tracks the stage being tried, so
    // *failed_step names the one that failed along with its errno.
    int s = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (s < 0) {
        *failed_step = PLATFORM_LISTEN_SOCKET;
        *err = errno;
        return PLATFORM_SOCKET_INVALID;
    }
    int one = 1;
    PlatformListenStep step = PLATFORM_LISTEN_REUSEADDR;
    bool ok = setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
    if (ok && ai->ai_family == AF_INET6) {
        step = PLATFORM_LISTEN_V6ONLY;
        // v6only is passed as given: 0 lets the IPv6 socket also accept IPv4-mapped peers.
        ok = setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only) == 0;
    }
    if (ok) {
        step = PLATFORM_LISTEN_BIND;
        ok = bind(s, ai->ai_addr, ai->ai_addrlen) == 0;
    }
    if (ok) {
        step = PLATFORM_LISTEN_LISTEN;
        ok = listen(s, backlog) == 0;
    }
    if (!ok) {
        *failed_step = step;
        *err = errno;
        close(s);
        return PLATFORM_SOCKET_INVALID;
    }
    return s;
}

// Answers the bound address as numeric text and its port; with port 0 bound, this gives the port
// the system chose. A getnameinfo failure is reported as EINVAL, because its EAI code is not an
// errno.
int platform_socket_local_address(PlatformSocket socket, char *host, size_t host_cap, uint16_t *port, int *err)
{
    sockaddr_storage ss;
    socklen_t len = sizeof ss;
    if (getsockname(socket, (sockaddr *)&ss, &len) != 0) {
        *err = errno;
        return -1;
    }
    char service[16];
    int rc = getnameinfo((sockaddr *)&ss, len, host, (socklen_t)host_cap, service, sizeof service,
                         NI_NUMERICHOST | NI_NUMERICSERV);
    if (rc != 0) {
        *err = EINVAL;
        return -1;
    }
    *port = (uint16_t)atoi(service);
    return 0;
}

long platform_socket_accept(PlatformSocket listener, uint8_t *peer, uint32_t *peer_len, int *err)
{
    sockaddr_storage ss;
    socklen_t len = sizeof ss;
    int s = accept4(listener, (sockaddr *)&ss, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s >= 0) {
        // Truncating keeps the copy within peer's buffer, and peer_len records the copied length.
        if (len > PLATFORM_SOCKET_ADDRESS_CAP) {
            len = PLATFORM_SOCKET_ADDRESS_CAP;
        }
        memcpy(peer, &ss, len);
        *peer_len = len;
        return s;
    }
    int e = errno;
    *err = e;
    switch (e) {
    // A connection that failed while it waited, and the network errors Linux passes on from
    // the new socket: the listener itself is fine.
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EPERM:
        return PLATFORM_SOCKET_WOULD_BLOCK;
    // Out of descriptors or memory: the listener is sound, but accepts fail until resources free
    // up, so these report BUSY rather than an error.
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return PLATFORM_SOCKET_BUSY;
    default:
        // EAGAIN or EWOULDBLOCK means no connection waits; any other code is an error of the
        // listener.
        return would_block(e) ? PLATFORM_SOCKET_WOULD_BLOCK : PLATFORM_SOCKET_ERROR;
    }
}

int platform_socket_peer_text(const uint8_t *peer, uint32_t peer_len, char *out, size_t cap)
{
    sockaddr_storage ss;
    // Zeroing first means a short copy leaves the rest of the storage zero.
    memset(&ss, 0, sizeof ss);
    memcpy(&ss, peer, peer_len < sizeof ss ? peer_len : sizeof ss);
    char service[16];
    int rc = getnameinfo((const sockaddr *)&ss, peer_len, out, (socklen_t)cap, service, sizeof service,
                         NI_NUMERICHOST | NI_NUMERICSERV);
    return rc == 0 ? 0 : -1;
}

long platform_socket_recv(PlatformSocket socket, void *buf, size_t len, int *err)
{
    ssize_t n = recv(socket, buf, len, 0);
    if (n >= 0) {
        // A result of 0 is passed through; for a stream socket it means the peer closed its side.
        return (long)n;
    }
    *err = errno;
    return would_block(*err) ? PLATFORM_SOCKET_WOULD_BLOCK : PLATFORM_SOCKET_ERROR;
}

long platform_socket_send(PlatformSocket socket, const void *buf, size_t len, int *err)
{
    ssize_t n = send(socket, buf, len, MSG_NOSIGNAL);
    if (n >= 0) {
        return (long)n;
    }
    *err = errno;
    return would_block(*err) ? PLATFORM_SOCKET_WOULD_BLOCK : PLATFORM_SOCKET_ERROR;
}

// Checks, without waiting, which sockets can be read (or written, where want_write is set) in
// batches of 64, so the pollfd array stays on the stack; 150 entries poll as 64, 64 and 22.
int platform_socket_ready(PlatformSocketReady *entries, int count, int *err)
{
    constexpr int BATCH = 64;
    for (int start = 0; start < count; start += BATCH) {
        pollfd fds[BATCH];
        int n = count - start < BATCH ? count - start : BATCH;
        for (int i = 0; i < n; i++) {
            fds[i].fd = entries[start + i].socket;
            fds[i].events = entries[start + i].want_write ? POLLOUT : POLLIN;
            fds[i].revents = 0;
        }
        int rc;
        do {
            // A timeout of 0 makes poll return at once; EINTR repeats the call.
            rc = poll(fds, (nfds_t)n, 0);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            *err = errno;
            // Entries of earlier batches are already set; later ones keep their old ready.
            return -1;
        }
        for (int i = 0; i < n; i++) {
            // Any revents, POLLERR or POLLHUP included, counts as ready, so the next recv or send
            // on that socket reports the fault.
            entries[start + i].ready = fds[i].revents != 0;
        }
    }
    return 0;
}

void platform_socket_discard_input(PlatformSocket socket, size_t max)
{
    char sink[4096];
    while (max > 0) {
        // MSG_DONTWAIT keeps this from blocking; the loop ends at no data, at the peer's close, at
        // any error, or once max bytes are dropped.
        ssize_t n = recv(socket, sink, max < sizeof sink ? max : sizeof sink, MSG_DONTWAIT);
        if (n <= 0) {
            return;
        }
        max -= (size_t)n;
    }
}

void platform_socket_shutdown_write(PlatformSocket socket)
{
    // Only the write side closes, so input can still be read or discarded.
    shutdown(socket, SHUT_WR);
}

int platform_socket_close(PlatformSocket socket, int *err)
{
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    if (close(socket) == 0 || errno == EINTR) {
        return 0;
    }
    *err = errno;
    return -1;
}

static PlatformAddressKind ipv4_kind(const uint8_t *a)
{
    if (a[0] == 127) {
        return PLATFORM_ADDRESS_LOOPBACK;
    }
    bool local = a[0] == 0 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168) ||
                 (a[0] == 169 && a[1] == 254);
    return local ? PLATFORM_ADDRESS_LOCAL : PLATFORM_ADDRESS_PUBLIC;
}

PlatformAddressKind platform_socket_address_kind(const char *numeric)
{
    uint8_t a[16];
    // NULL, text too long, or text that parses as neither family all count as local.
    if (!numeric) {
        return PLATFORM_ADDRESS_LOCAL;
    }
    if (inet_pton(AF_INET, numeric, a) == 1) {
        return ipv4_kind(a);
    }
    // A scope ("fe80::1%eth0") is no part of the address itself.
    char text[INET6_ADDRSTRLEN];
    size_t len = strcspn(numeric, "%");
    if (len >= sizeof text) {
        return PLATFORM_ADDRESS_LOCAL;
    }
    memcpy(text, numeric, len);
    text[len] = '\0';
    if (inet_pton(AF_INET6, text, a) != 1) {
        return PLATFORM_ADDRESS_LOCAL;
    }
    // IPv4-mapped (::ffff:a.b.c.d) and IPv4-compatible (::a.b.c.d, :: among them) addresses
    // are the IPv4 address; ::1 is the one exception.
    static const uint8_t mapped[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
    static const uint8_t zero[12] = {};
    static const uint8_t one[4] = { 0, 0, 0, 1 };
    if (memcmp(a, zero, 12) == 0 && memcmp(a + 12, one, 4) == 0) {
        return PLATFORM_ADDRESS_LOOPBACK;
    }
    if (memcmp(a, mapped, 12) == 0 || memcmp(a, zero, 12) == 0) {
        return ipv4_kind(a + 12);
    }
    // The 0xfe mask matches fc00::/7; fe with the top bit of the second byte set matches fe80::/9,
    // link-local included.
    bool local = (a[0] & 0xfe) == 0xfc || (a[0] == 0xfe && (a[1] & 0x80) == 0x80);
    return local ? PLATFORM_ADDRESS_LOCAL : PLATFORM_ADDRESS_PUBLIC;
}

void platform_socket_error_text(int err, char *out, size_t cap)
{
    char buf[256];
    // GNU strerror_r may return a static string instead of filling buf, so text is used, not buf.
    const char *text = strerror_r(err, buf, sizeof buf); // the GNU form: answers the text
    if (text && *text) {
        SDL_strlcpy(out, text, cap);
    } else {
        SDL_snprintf(out, cap, "%d", err);
    }
}

void platform_socket_lookup_error_text(int err, char *out, size_t cap)
{
    // EAI_SYSTEM leaves the cause in errno, so errno's text is given instead.
    if (err == EAI_SYSTEM) {
        platform_socket_error_text(errno, out, cap);
        return;
    }
    const char *text = gai_strerror(err);
    if (text && *text) {
        SDL_strlcpy(out, text, cap);
    } else {
        SDL_snprintf(out, cap, "%d", err);
    }
}
