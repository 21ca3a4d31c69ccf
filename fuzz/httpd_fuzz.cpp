// httpd_fuzz - libFuzzer target for the development server's request reading: any bytes,
// in any pieces, from this machine or another, as the server's reads hand them over. Each
// connection ends in a request that holds together (what it names lies in the buffer, with at
// most the bound of header lines), an answer of the server's own from the head, or a drop,
// and every request or early answer is answered as the server would (a request whose body no
// route reads is handed over without it and drains it after its answer).
// The first byte of the input picks the peer (bit 0: another machine) and the size of the
// reads (bits 1-7: 1 to 128 bytes, 0 for as much as the buffer takes).
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "devtools/httpd_internal.h"

static void check(bool ok)
{
    if (!ok) {
        abort();
    }
}

// The request's texts and body lie in the connection's buffer, the texts end before the body.
static void check_request(const HttpServerConnection *c, const HttpServerRequest *req)
{
    const char *lo = c->buffer, *hi = c->buffer + c->position + 1;
    auto inside = [&](const char *p) { return p >= lo && p < hi && p + strlen(p) < hi; };
    check(inside(req->method) && inside(req->uri));
    check(req->header_count <= HTTPD_HEADER_LINES_MAX);
    for (uint32_t i = 0; i < req->header_count; i++) {
        check(inside(req->headers[i]) && req->headers[i] < req->body);
    }
    check(req->body >= lo && req->body + req->body_length <= hi);
    // The request line as it came, less its version: within the bound, and for another machine
    // one of the reads it may make.
    char line[HTTPD_REQUEST_LINE_MAX + 2];
    int len = SDL_snprintf(line, sizeof line, "%s %s", req->method, req->uri);
    check(len >= 0 && len <= (int)HTTPD_REQUEST_LINE_MAX);
    check(c->loopback || httpd_read_only_request(line, (size_t)len));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    HttpServerConnection *c = (HttpServerConnection *)SDL_calloc(1, sizeof *c);
    c->state = HTTPD_READING_HEAD;
    c->loopback = (data[0] & 1) == 0;
    SDL_strlcpy(c->remote, c->loopback ? "127.0.0.1" : "192.0.2.9", sizeof c->remote);
    size_t piece = data[0] >> 1;
    data++;
    size--;
    HttpServerRequest *result = nullptr;
    // As step_read: the buffer grows by HTTPD_READ_GROWTH when less than that is free, one byte
    // is kept for the zero that ends the request, and a head past the limit is dropped.
    while ((c->state == HTTPD_READING_HEAD || c->state == HTTPD_READING_BODY) && size > 0) {
        if (c->state == HTTPD_READING_HEAD && c->size > HTTPD_REQUEST_LIMIT) {
            break;
        }
        if (c->size - c->position < HTTPD_READ_GROWTH) {
            c->buffer = (char *)SDL_realloc(c->buffer, c->size + HTTPD_READ_GROWTH);
            c->size += HTTPD_READ_GROWTH;
        }
        size_t n = SDL_min(size, (size_t)(c->size - c->position - 1));
        n = piece ? SDL_min(n, piece) : n;
        memcpy(c->buffer + c->position, data, n);
        c->position += (uint32_t)n;
        data += n;
        size -= n;
        if (c->state == HTTPD_READING_HEAD) {
            httpd_scan_head(c, &result);
        } else if (c->position >= c->expected_length) {
            httpd_complete_request(c, &result);
        }
    }
    if (result) {
        check(c->state == HTTPD_COMPLETE && !result->next);
        check_request(c, result);
        bool body_left = result->body_length == 0;
        static const char *const line = "Content-Type: text/plain";
        httpd_request_respond(result, 200, &line, 1, "ok", 2);
        // A request handed over with its body left unread drains it after the answer.
        check(c->state == HTTPD_WRITING && (!c->answered_early || body_left));
    } else if (c->state == HTTPD_WRITING) {
        check(c->answered_early && c->size > 13 && memcmp(c->buffer, "HTTP/1.0 4", 10) == 0);
    }
    *httpd_response_bytes() -= c->response_held;
    httpd_release_body_slot(c); // as the server does when it frees a connection
    SDL_free(c->buffer);
    SDL_free(c);
    log_free_entries(log_take_pending());
    return 0;
}
