// socket_client.h - a blocking TCP client for tests of the development server: connect, send,
// read to the end, close, or all of it at once. Plain POSIX, test side only.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

// A connected socket, or -1 with errno (ECONNREFUSED when nothing listens).
inline int client_connect(const char *host, uint16_t port)
{
    sockaddr_storage ss;
    memset(&ss, 0, sizeof ss);
    socklen_t len;
    if (strchr(host, ':')) {
        sockaddr_in6 *a = (sockaddr_in6 *)&ss;
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, host, &a->sin6_addr);
        len = sizeof *a;
    } else {
        sockaddr_in *a = (sockaddr_in *)&ss;
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, host, &a->sin_addr);
        len = sizeof *a;
    }
    int s = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return -1;
    }
    if (connect(s, (sockaddr *)&ss, len) != 0) {
        int e = errno;
        close(s);
        errno = e;
        return -1;
    }
    return s;
}

// A socket connected to 127.0.0.1 whose own address is from, another loopback address
// standing in for a machine on the network; -1 on failure.
inline int client_connect_from(const char *from, uint16_t port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (s < 0 || bind(s, (sockaddr *)&a, sizeof a) != 0 || connect(s, (sockaddr *)&to, sizeof to) != 0) {
        if (s >= 0) {
            close(s);
        }
        return -1;
    }
    return s;
}

// Waits until a server accepts connections on host and port (a game starts its own once
// loaded); false once timeout_ms have passed, a guard against one that never does.
inline bool client_wait_for_server(const char *host, uint16_t port, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        int s = client_connect(host, port);
        if (s >= 0) {
            close(s);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

inline bool client_send(int s, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Whatever arrives until the server closes (or timeout_ms passes without a byte).
inline std::string client_read_all(int s, int timeout_ms = 2000)
{
    std::string out;
    char buf[65536];
    for (;;) {
        pollfd p = { s, POLLIN, 0 };
        if (poll(&p, 1, timeout_ms) <= 0) {
            return out;
        }
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            return out;
        }
        out.append(buf, (size_t)n);
    }
}

// Sends request from another thread while reading the answer (a server that answers from the
// head stops reading the rest, and a send of it alone would block), then closes the socket:
// whatever arrived until the server closed or timeout_ms passed without a byte.
inline std::string client_exchange(int s, const std::string &request, int timeout_ms)
{
    std::thread sender([s, &request] { client_send(s, request); });
    std::string answer = client_read_all(s, timeout_ms);
    shutdown(s, SHUT_RDWR); // ends a send the server no longer reads
    sender.join();
    close(s);
    return answer;
}

// True when the server has closed its side (end of stream or reset) within timeout_ms.
inline bool client_sees_close(int s, int timeout_ms = 2000)
{
    pollfd p = { s, POLLIN, 0 };
    if (poll(&p, 1, timeout_ms) <= 0) {
        return false;
    }
    char c;
    return recv(s, &c, 1, MSG_DONTWAIT) <= 0;
}

// The first IPv4 address of an interface that is up and not loopback, or "".
inline std::string client_non_loopback_ipv4()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        return "";
    }
    std::string found;
    for (ifaddrs *i = list; i && found.empty(); i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && !(i->ifa_flags & IFF_LOOPBACK) && (i->ifa_flags & IFF_UP)) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &((sockaddr_in *)i->ifa_addr)->sin_addr, text, sizeof text);
            found = text;
        }
    }
    freeifaddrs(list);
    return found;
}
