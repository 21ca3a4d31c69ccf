// http_test_server.h - a tiny HTTP/1.1 server for the HTTP client's tests: it listens on
// 127.0.0.1 (or the address given) at a port the system picks, records every raw request (head
// and body) and answers each from a table of raw responses by path, one thread per connection.
// A path missing from the table is never answered (the connection stalls until the client
// leaves or the server stops); each HTTP_TEST_PAUSE in a response holds the rest back for
// 50 ms, HTTP_TEST_ENDLESS at its end sends bytes after the rest until the client leaves,
// HTTP_TEST_BYTE_CHUNKS at its end sends a chunked body of one-byte chunks ("1\r\nx\r\n") until
// the client leaves, and HTTP_TEST_ENDLESS_TRAILERS at its end sends trailer lines (after the
// caller's last chunk) until the client leaves: 499 "X-Trailer: ...\r\n" lines, then one
// "HTTP/1.1: r\r\n" that reads like a status line, over and over. With tls set
// it only offers a TLS handshake with a freshly made self-signed certificate, which a
// verifying client must refuse.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define HTTP_TEST_PAUSE "<<pause>>"
#define HTTP_TEST_ENDLESS "<<endless>>"
#define HTTP_TEST_BYTE_CHUNKS "<<byte-chunks>>"
#define HTTP_TEST_ENDLESS_TRAILERS "<<endless-trailers>>"

class TestHttpServer
{
public:
    explicit TestHttpServer(std::map<std::string, std::string> responses, bool tls = false,
                            const std::string &address = "127.0.0.1")
        : host(address), routes(std::move(responses))
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
        socklen_t len = sizeof addr;
        if (fd < 0 || bind(fd, (sockaddr *)&addr, sizeof addr) < 0 || listen(fd, 16) < 0 ||
            getsockname(fd, (sockaddr *)&addr, &len) < 0) {
            abort();
        }
        port = ntohs(addr.sin_port);
        if (tls) {
            ctx = self_signed_context();
        }
        thread = std::thread([this] { serve(); });
    }

    ~TestHttpServer()
    {
        stop = true;
        thread.join();
        for (std::thread &t : connections) {
            t.join();
        }
        close(fd);
        if (ctx) {
            SSL_CTX_free(ctx);
        }
    }

    std::string url(const std::string &path, const char *scheme = "http") const
    {
        return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
    }

    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return recorded;
    }

    int port = 0;
    std::string host;

private:
    int fd = -1;
    SSL_CTX *ctx = nullptr;
    std::map<std::string, std::string> routes;
    std::atomic<bool> stop{ false };
    std::thread thread;
    std::vector<std::thread> connections; // the accepting thread only, until it is joined
    std::mutex mutex; // guards recorded
    std::vector<std::string> recorded;

    // Waits for input while the server runs; false once it stops.
    bool wait_readable(int sock)
    {
        pollfd p = { sock, POLLIN, 0 };
        while (!stop) {
            if (poll(&p, 1, 20) > 0) {
                return true;
            }
        }
        return false;
    }

    void serve()
    {
        while (wait_readable(fd)) {
            int conn = accept(fd, nullptr, nullptr);
            if (conn < 0) {
                continue;
            }
            connections.emplace_back([this, conn] {
                if (ctx) {
                    handshake(conn);
                } else {
                    answer(conn);
                }
                close(conn);
            });
        }
    }

    // Reads one request: the head, then as many body bytes as Content-Length says.
    bool read_request(int conn, std::string *raw)
    {
        char buf[65536];
        size_t head_end = std::string::npos;
        size_t body_len = 0;
        while (head_end == std::string::npos || raw->size() < head_end + 4 + body_len) {
            if (!wait_readable(conn)) {
                return false;
            }
            ssize_t n = recv(conn, buf, sizeof buf, 0);
            if (n <= 0) {
                return false;
            }
            raw->append(buf, (size_t)n);
            if (head_end == std::string::npos && (head_end = raw->find("\r\n\r\n")) != std::string::npos) {
                std::string head = raw->substr(0, head_end);
                for (char &c : head) {
                    c = (char)tolower((unsigned char)c);
                }
                size_t at = head.find("\r\ncontent-length:");
                body_len = at == std::string::npos ? 0 : strtoul(head.c_str() + at + 17, nullptr, 10);
            }
        }
        return true;
    }

    void answer(int conn)
    {
        std::string raw;
        if (!read_request(conn, &raw)) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.push_back(raw);
        }
        size_t start = raw.find(' ') + 1;
        std::string path = raw.substr(start, raw.find(' ', start) - start);
        auto route = routes.find(path);
        if (route == routes.end()) {
            wait_readable(conn); // never answers; returns when the client leaves or the server stops
            return;
        }
        std::string reply = route->second;
        std::string block;
        auto ends_with = [&reply](const std::string &marker) {
            bool found = reply.size() >= marker.size() &&
                         reply.compare(reply.size() - marker.size(), marker.size(), marker) == 0;
            if (found) {
                reply.resize(reply.size() - marker.size());
            }
            return found;
        };
        if (ends_with(HTTP_TEST_ENDLESS)) {
            block.assign(65536, 'x');
        } else if (ends_with(HTTP_TEST_BYTE_CHUNKS)) {
            for (int i = 0; i < 10000; i++) {
                block += "1\r\nx\r\n";
            }
        } else if (ends_with(HTTP_TEST_ENDLESS_TRAILERS)) {
            for (int i = 1; i <= 1000; i++) {
                block += i % 500 ? "X-Trailer: " + std::string(50, 't') + "\r\n" : std::string("HTTP/1.1: r\r\n");
            }
        }
        bool forever = !block.empty();
        const std::string pause = HTTP_TEST_PAUSE;
        for (size_t start = 0; start < reply.size() && !stop;) {
            size_t end = reply.find(pause, start);
            std::string part = reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
            for (size_t sent = 0; sent < part.size();) {
                ssize_t n = send(conn, part.data() + sent, part.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    return;
                }
                sent += (size_t)n;
            }
            if (end == std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            start = end + pause.size();
        }
        while (forever && !stop && send(conn, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
        }
        // serve() closes the connection, which also ends a body without Content-Length.
    }

    void handshake(int conn)
    {
        SSL *ssl = SSL_new(ctx);
        SSL_set_fd(ssl, conn);
        timeval limit = { 5, 0 };
        setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (SSL_accept(ssl) == 1) {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.push_back("handshake accepted");
        }
        SSL_free(ssl);
    }

    static SSL_CTX *self_signed_context()
    {
        EVP_PKEY *key = EVP_EC_gen("P-256");
        X509 *cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)"127.0.0.1", -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx, cert);
        SSL_CTX_use_PrivateKey(ctx, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        return ctx;
    }
};
