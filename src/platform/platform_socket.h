// platform_socket.h - non-blocking TCP sockets for the development server: passive address
// look-up, listening, accepting, reading, writing and closing, with the system's error texts.
// Every socket is non-blocking and closed on exec, so no child process keeps the port, and a
// peer that hangs up never raises SIGPIPE. No library start or cleanup is needed.
#pragma once

#include <cstddef>
#include <cstdint>

using PlatformSocket = int;
constexpr PlatformSocket PLATFORM_SOCKET_INVALID = -1;

// Results of accept, receive and send besides a byte count or a socket.
constexpr long PLATFORM_SOCKET_ERROR = -1;       // failed: the error code is in *err
constexpr long PLATFORM_SOCKET_WOULD_BLOCK = -2; // nothing to do now (EAGAIN, EWOULDBLOCK, EINTR)
constexpr long PLATFORM_SOCKET_BUSY = -3;        // accept only: out of descriptors or memory for now

constexpr size_t PLATFORM_SOCKET_ADDRESS_CAP = 128; // bytes of a peer address as accept gives it

enum PlatformFamily : int32_t
{
    PLATFORM_FAMILY_IPV4 = 4,
    PLATFORM_FAMILY_IPV6 = 6,
};

// The step of platform_socket_listen that failed.
enum PlatformListenStep : int32_t
{
    PLATFORM_LISTEN_SOCKET,
    PLATFORM_LISTEN_NONBLOCK,
    PLATFORM_LISTEN_REUSEADDR,
    PLATFORM_LISTEN_V6ONLY,
    PLATFORM_LISTEN_BIND,
    PLATFORM_LISTEN_LISTEN,
};

struct PlatformAddressList; // opaque: the look-up's result
struct PlatformAddress;     // opaque: one entry of it

// Looks up stream addresses to listen on for the port: host NULL means every interface
// (passive), otherwise a numeric host text ("127.0.0.1", "::1"). 0 with *out set, or the
// look-up's error code (text from platform_socket_lookup_error_text). Any thread.
int platform_socket_lookup(const char *host, uint16_t port, PlatformFamily family, PlatformAddressList **out);
const PlatformAddress *platform_socket_first_address(const PlatformAddressList *list);
const PlatformAddress *platform_socket_next_address(const PlatformAddress *address);
void platform_socket_free_addresses(PlatformAddressList *list);

// A non-blocking listening socket on the address with SO_REUSEADDR; for IPv6 addresses
// IPV6_V6ONLY is set to v6only (0 takes IPv4 peers too). PLATFORM_SOCKET_INVALID on failure,
// with the failed step and the error code; the half-made socket is closed.
PlatformSocket platform_socket_listen(const PlatformAddress *address, int v6only, int backlog,
                                      PlatformListenStep *failed_step, int *err);
// The bound address as numeric host text and the port. 0, or -1 with *err.
int platform_socket_local_address(PlatformSocket socket, char *host, size_t host_cap, uint16_t *port, int *err);

// Accepts one waiting connection as a non-blocking socket and copies the peer's address
// (at most PLATFORM_SOCKET_ADDRESS_CAP bytes) with its length. Answers the socket, or
// PLATFORM_SOCKET_WOULD_BLOCK (also for a connection that died while waiting),
// PLATFORM_SOCKET_BUSY or PLATFORM_SOCKET_ERROR with *err.
long platform_socket_accept(PlatformSocket listener, uint8_t *peer, uint32_t *peer_len, int *err);
// The peer address as numeric host text. 0, or -1 when it can't be formatted.
int platform_socket_peer_text(const uint8_t *peer, uint32_t peer_len, char *out, size_t cap);

// One receive or send: the byte count (0 from receive: the peer closed), or
// PLATFORM_SOCKET_WOULD_BLOCK, or PLATFORM_SOCKET_ERROR with *err.
long platform_socket_recv(PlatformSocket socket, void *buf, size_t len, int *err);
long platform_socket_send(PlatformSocket socket, const void *buf, size_t len, int *err);
// One readiness check of many sockets without waiting: sets ready for each entry whose socket
// can read (or write, with want_write) or has failed. -1 with *err when the check itself
// failed; callers then treat every socket as ready.
struct PlatformSocketReady
{
    PlatformSocket socket;
    bool want_write;
    bool ready;
};
int platform_socket_ready(PlatformSocketReady *entries, int count, int *err);

// Ends the sending side once the whole answer is out: the peer reads it to its end while
// what it still sends is read and dropped. Errors are ignored (the close that follows reports).
void platform_socket_shutdown_write(PlatformSocket socket);
// Reads and drops what the peer sent that nobody will read (at most max bytes, never
// waiting), so closing sends a normal end rather than a reset that could cost the peer the
// answer still in flight.
void platform_socket_discard_input(PlatformSocket socket, size_t max);
// Closes the socket. 0, or -1 with *err (the descriptor is released either way).
int platform_socket_close(PlatformSocket socket, int *err);

// Where a numeric address (as platform_socket_peer_text or a transfer library gives it) leads.
enum PlatformAddressKind : int32_t
{
    PLATFORM_ADDRESS_PUBLIC,   // anywhere else
    PLATFORM_ADDRESS_LOOPBACK, // 127.0.0.0/8, ::1, and IPv4-mapped forms of them: this machine
    // 0.0.0.0/8 and :: (which reach this machine), 10/8, 172.16/12, 192.168/16, 169.254/16,
    // fc00::/7, fe80::/10, fec0::/10, the IPv4-mapped and -compatible forms of the IPv4 ones,
    // and text that is no address
    PLATFORM_ADDRESS_LOCAL,
};
// Any thread.
PlatformAddressKind platform_socket_address_kind(const char *numeric);

// The system's message for an error code, or the code as "%d" when it has none.
void platform_socket_error_text(int err, char *out, size_t cap);
// The look-up's message for its error code.
void platform_socket_lookup_error_text(int err, char *out, size_t cap);
