// httpd_request.cpp - the development server's HTTP/1.0 wire format: finding the end of a
// request head, bounding its request line and header lines, checking its Content-Length,
// splitting the request in place into a HttpServerRequest, and writing the response.
// Simulation thread.
#include "devtools/httpd_internal.h"

#include <SDL.h>

#include <cstring>

#include "base/log.h"

static bool starts_with_nocase(const char *line, size_t len, const char *prefix)
{
    size_t n = strlen(prefix);
    return len >= n && SDL_strncasecmp(line, prefix, n) == 0;
}

static bool is_blank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// The value of a Content-Length line: decimal digits between optional blanks, at most 64 bits.
static bool parse_length(const char *text, const char *end, uint64_t *out)
{
    while (text < end && is_blank(*text)) {
        text++;
    }
    if (text == end || *text < '0' || *text > '9') {
        return false;
    }
    uint64_t value = 0;
    for (; text < end && *text >= '0' && *text <= '9'; text++) {
        uint64_t digit = (uint64_t)(*text - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    while (text < end && is_blank(*text)) {
        text++;
    }
    *out = value;
    return text == end;
}

static const char REFUSED_TEXT[] = "This request was refused, sorry.\n";

// The line that starts at start and ends at the line feed at lf, without its line end.
static uint32_t line_length(const char *buf, uint32_t start, uint32_t lf)
{
    return lf > start && buf[lf - 1] == '\r' ? lf - 1 - start : lf - start;
}

void httpd_answer_early(HttpServerConnection *c, int status, const char *text)
{
    static const char *const type = "Content-Type: text/plain; charset=utf-8";
    c->state = HTTPD_COMPLETE;
    c->answered_early = true;
    c->drained = c->position;
    httpd_respond(c, status, &type, 1, text, strlen(text));
}

// Walks the head's lines (up to head_end) for Content-Length, the engine client's mark, the
// Host and the body's type. A marked request may ask only what another machine may; one from
// this machine whose Host names another is refused (a page of another site, through a name of
// its own). *body_wanted tells whether a route may read the body: the engine's routes read one
// only from a POST typed JSON; *game_path whether the path is not the engine's. False after
// dropping or answering.
static bool read_head_fields(HttpServerConnection *c, uint32_t head_end, uint64_t *length, bool *body_wanted,
                             bool *game_path)
{
    static uint32_t client_logs, host_logs;
    bool seen = false, marked = false, foreign_host = false, json = false;
    size_t request_line_len = 0;
    *length = 0;
    const char *buf = c->buffer;
    for (uint32_t start = 0; start < head_end;) {
        const char *lf = (const char *)memchr(buf + start, '\n', head_end - start);
        uint32_t next = (uint32_t)(lf - buf) + 1;
        uint32_t end = (uint32_t)(lf - buf);
        if (end > start && buf[end - 1] == '\r') {
            end--;
        }
        const char *line = buf + start;
        size_t len = end - start;
        request_line_len = start == 0 ? len : request_line_len;
        marked = marked || (start > 0 && httpd_engine_client_line(line, len));
        foreign_host = foreign_host || (start > 0 && httpd_foreign_host_line(line, len));
        json = json || (start > 0 && httpd_json_type_line(line, len));
        // "Content-Length:" with nothing after the colon is no Content-Length line.
        if (len >= 16 && starts_with_nocase(line, len, "Content-Length:")) {
            if (seen) {
                log_error("HTTPServer", "%s sent more than one Content-Length header! Dropping.", c->remote);
                c->state = HTTPD_CLOSING;
                return false;
            }
            seen = true;
            if (!parse_length(line + 15, buf + end, length)) {
                log_error("HTTPServer", "%s sent a bogus Content-Length! Dropping.", c->remote);
                c->state = HTTPD_CLOSING;
                return false;
            }
        }
        start = next;
    }
    // A game's request (or one a redirect carried here) reads what another machine may.
    if (marked && !httpd_read_only_request(buf, request_line_len)) {
        log_ratelimited(&client_logs, "HTTPServer", LOG_ERROR,
                        "%s: the engine's HTTP client may only read what remote hot load needs; answering 403.",
                        c->remote);
        httpd_answer_early(c, 403, REFUSED_TEXT);
        return false;
    }
    if (c->loopback && !marked && foreign_host) {
        log_ratelimited(&host_logs, "HTTPServer", LOG_ERROR,
                        "%s: the request's Host names another machine; answering 403.", c->remote);
        httpd_answer_early(c, 403, REFUSED_TEXT);
        return false;
    }
    *game_path = !httpd_engine_route_request(buf, request_line_len);
    *body_wanted = *game_path || (httpd_post_request(buf, request_line_len) && json);
    return true;
}

// The request line is in: too long, it is answered 414; from another machine, anything but a
// GET of what remote hot load reads is refused before its headers are even read. False after
// answering.
static bool check_request_line(HttpServerConnection *c, uint32_t len)
{
    static uint32_t long_logs, refused_logs;
    const char *line = c->buffer;
    if (len > HTTPD_REQUEST_LINE_MAX) {
        log_ratelimited(&long_logs, "HTTPServer", LOG_ERROR, "%s sent a request line over %u bytes; answering 414.",
                        c->remote, (unsigned)HTTPD_REQUEST_LINE_MAX);
        httpd_answer_early(c, 414, "The request line is too long.\n");
        return false;
    }
    c->head = len >= 5 && SDL_strncasecmp(line, "HEAD ", 5) == 0;
    if (!c->loopback && !httpd_read_only_request(line, len)) {
        log_ratelimited(&refused_logs, "HTTPServer", LOG_ERROR,
                        "%s may only read what remote hot load needs; answering 403.", c->remote);
        httpd_answer_early(c, 403, REFUSED_TEXT);
        return false;
    }
    return true;
}

// The whole head of head_end bytes and `lines` lines is in: its fields say how the body is
// taken (read, dropped after an early answer, or refused past the share of slots).
static void take_head(HttpServerConnection *c, uint32_t head_end, uint32_t lines, HttpServerRequest **result)
{
    static uint32_t share_logs;
    uint64_t length;
    bool body_wanted = true, game_path = true;
    if (!read_head_fields(c, head_end, &length, &body_wanted, &game_path)) {
        return;
    }
    if (length > HTTPD_REQUEST_LIMIT || head_end + length > HTTPD_REQUEST_LIMIT) {
        log_error("HTTPServer", "%s wants to send too much data! Dropping.", c->remote);
        c->state = HTTPD_CLOSING;
        return;
    }
    c->line_count = lines;
    c->expected_length = head_end + (uint32_t)length;
    if (!body_wanted && length > 0) {
        // Handed over with an empty body and answered now; the body is read and dropped once
        // the answer is out, as for an answer from the head, so it holds no slot meanwhile.
        c->expected_length = head_end;
        c->answered_early = true;
        c->drained = c->position;
    } else if (game_path && c->position < c->expected_length && !httpd_take_body_slot(c)) {
        // A page of any site may post such bodies; past the share they would hold every slot for
        // hundreds of polls and keep the developer's own requests waiting in the queue.
        log_ratelimited(&share_logs, "HTTPServer", LOG_ERROR,
                        "%s: other machines and bodies sent to the game's paths hold all %u of their connections; "
                        "answering 503.",
                        c->remote, (unsigned)(HTTPD_MAX_CONNECTIONS - HTTPD_LOOPBACK_SLOTS));
        httpd_answer_early(c, 503, "The server is reading as many request bodies as it can, sorry. Try again later.\n");
        return;
    }
    c->state = HTTPD_READING_BODY;
    if (c->position >= c->expected_length) {
        httpd_complete_request(c, result);
    }
}

void httpd_scan_head(HttpServerConnection *c, HttpServerRequest **result)
{
    static uint32_t many_logs;
    // Each read goes on where the last one stopped: a head that grows by 1 KiB per read costs
    // 1 KiB of scanning per read, not its whole length again.
    const char *buf = c->buffer;
    uint32_t lines = c->scan_lines, start = c->scan_line_start, from = c->scan_checked, head_end = 0;
    while (from < c->position) {
        const char *lf = (const char *)memchr(buf + from, '\n', c->position - from);
        if (!lf) {
            from = c->position;
            break;
        }
        uint32_t at = (uint32_t)(lf - buf);
        bool empty = at == start || (at == start + 1 && buf[start] == '\r');
        if (empty) {
            head_end = at + 1;
            break;
        }
        if (lines == 0 && !check_request_line(c, line_length(buf, 0, at))) {
            return;
        }
        lines++;
        if (lines > HTTPD_HEADER_LINES_MAX + 1) {
            log_ratelimited(&many_logs, "HTTPServer", LOG_ERROR, "%s sent more than %u header lines; answering 431.",
                            c->remote, (unsigned)HTTPD_HEADER_LINES_MAX);
            httpd_answer_early(c, 431, "The request has too many header lines.\n");
            return;
        }
        start = from = at + 1;
    }
    // No line end yet after more than a request line's worth: the line is too long already.
    if (lines == 0 && head_end == 0 && c->position >= HTTPD_REQUEST_LINE_MAX + 2 &&
        !check_request_line(c, c->position)) {
        return;
    }
    // The head's texts become C strings: a zero byte in it would cut them short.
    uint32_t checked_to = head_end ? head_end : c->position;
    if (checked_to > c->scan_checked && memchr(buf + c->scan_checked, '\0', checked_to - c->scan_checked)) {
        log_error("HTTPServer", "%s sent a NUL byte, dropping.", c->remote);
        c->state = HTTPD_CLOSING;
        return;
    }
    c->scan_lines = lines;
    c->scan_line_start = start;
    c->scan_checked = from;
    if (head_end == 0) {
        return;
    }
    take_head(c, head_end, lines, result);
}

// Cuts the line that starts at *pos at its line feed (and the carriage return before it);
// answers the line and moves *pos past it.
static char *cut_line(char *buf, uint32_t limit, uint32_t *pos)
{
    char *line = buf + *pos;
    char *lf = (char *)memchr(line, '\n', limit - *pos);
    *lf = '\0';
    if (lf > line && lf[-1] == '\r') {
        lf[-1] = '\0';
    }
    *pos = (uint32_t)(lf - buf) + 1;
    return line;
}

void httpd_complete_request(HttpServerConnection *c, HttpServerRequest **result)
{
    httpd_release_body_slot(c);
    c->buffer[c->position] = '\0';
    c->state = HTTPD_COMPLETE;
    size_t bytes = sizeof(HttpServerRequest) + (size_t)c->line_count * sizeof(const char *);
    HttpServerRequest *req = (HttpServerRequest *)SDL_calloc(1, bytes);
    if (!req) {
        log_error("HTTPServer", "Out of memory allocating a HttpServerRequest!");
        c->state = HTTPD_CLOSING;
        return;
    }
    req->headers = (const char **)(req + 1);
    uint32_t pos = 0;
    uint32_t head_limit = c->expected_length; // every line of the head ends before it
    char *request_line = cut_line(c->buffer, head_limit, &pos);
    // With no line before the blank one, the request line is that blank line (and bogus).
    while (c->line_count > 0) {
        char *line = cut_line(c->buffer, head_limit, &pos);
        if (*line == '\0') {
            break;
        }
        req->headers[req->header_count++] = line;
    }
    req->body = c->buffer + pos;
    req->body_length = c->expected_length - pos;

    char *blank = strchr(request_line, ' ');
    if (!blank) {
        log_error("HTTPServer", "%s sent a bogus request line, dropping.", c->remote);
        SDL_free(req);
        c->state = HTTPD_CLOSING;
        return;
    }
    *blank = '\0';
    req->method = request_line;
    req->uri = blank + 1;
    if (char *version = strchr(blank + 1, ' ')) {
        *version = '\0';
    }
    if (SDL_strcasecmp(req->method, "HEAD") == 0) {
        c->head = 1;
    }
    req->remote = c->remote;
    req->connection = c;
    c->request = req;
    req->next = *result;
    *result = req;
}

// The response's bytes into out (when not NULL); answers their count.
static uint64_t format_response(char *out, HttpServerConnection *c, int status, const char *const *lines,
                                uint32_t count, const void *body, uint64_t body_length)
{
    char head[384];
    bool own_type = false, own_sniff = false, own_frame = false;
    for (uint32_t i = 0; i < count; i++) {
        size_t len = strlen(lines[i]);
        own_type = own_type || starts_with_nocase(lines[i], len, "Content-Type:");
        own_sniff = own_sniff || starts_with_nocase(lines[i], len, "X-Content-Type-Options:");
        own_frame = own_frame || starts_with_nocase(lines[i], len, "X-Frame-Options:");
    }
    // A page of this server is never framed (its buttons reset and record the game) and no
    // answer is read as another type than it says (the log as a script, say).
    int n = SDL_snprintf(head, sizeof head,
                         "HTTP/1.0 %d %s\r\nServer: tessaroven-httpd/%s\r\n%sContent-Length: %llu\r\n"
                         "Connection: close\r\n%s%s",
                         status, status < 400 ? "happy face" : "sad face", httpd_build_id(),
                         own_type ? "" : "Content-Type: text/html; charset=utf-8\r\n", (unsigned long long)body_length,
                         own_sniff ? "" : "X-Content-Type-Options: nosniff\r\n",
                         own_frame ? "" : "X-Frame-Options: DENY\r\n");
    uint64_t total = (uint64_t)n;
    if (out) {
        memcpy(out, head, (size_t)n);
    }
    for (uint32_t i = 0; i < count; i++) {
        size_t len = strlen(lines[i]);
        if (starts_with_nocase(lines[i], len, "Content-Length:") || starts_with_nocase(lines[i], len, "Connection:")) {
            continue; // the server writes these itself
        }
        if (out) {
            memcpy(out + total, lines[i], len);
            memcpy(out + total + len, "\r\n", 2);
        }
        total += len + 2;
    }
    if (out) {
        memcpy(out + total, "\r\n", 2);
    }
    total += 2;
    if (!c->head && body_length > 0) {
        if (out) {
            memcpy(out + total, body, (size_t)body_length);
        }
        total += body_length;
    }
    return total;
}

void httpd_respond(HttpServerConnection *c, int status, const char *const *header_lines, uint32_t header_count,
                   const void *body, uint64_t body_length)
{
    if (!c || c->state != HTTPD_COMPLETE) {
        return;
    }
    if (!body) {
        body_length = 0;
    }
    uint64_t total = format_response(nullptr, c, status, header_lines, header_count, body, body_length);
    if (*httpd_response_bytes() + total > HTTPD_RESPONSE_BYTES_MAX) {
        static const char *const type = "Content-Type: text/plain; charset=utf-8";
        static const char busy[] = "The server holds too many answers to send, sorry. Try again later.\n";
        static uint32_t busy_logs;
        log_ratelimited(&busy_logs, "HTTPServer", LOG_ERROR,
                        "%s: answers waiting to be sent would hold more than %llu bytes; answering 503.", c->remote,
                        (unsigned long long)HTTPD_RESPONSE_BYTES_MAX);
        header_lines = &type;
        header_count = 1;
        status = 503;
        body = busy;
        body_length = sizeof busy - 1;
        total = format_response(nullptr, c, status, header_lines, header_count, body, body_length);
    }
    // A new block, since the caller's texts may point into the request in the old one.
    char *response = total <= UINT32_MAX ? (char *)SDL_malloc((size_t)total) : nullptr;
    if (!response) {
        log_error("HTTPServer", "Out of memory allocating response buffer!");
        c->state = HTTPD_CLOSING;
        return;
    }
    format_response(response, c, status, header_lines, header_count, body, body_length);
    SDL_free(c->buffer);
    c->buffer = response;
    c->size = (uint32_t)total;
    c->response_held = total;
    *httpd_response_bytes() += total;
    c->position = 0;
    c->deadline = httpd_now() + HTTPD_STALL_MS;
    c->state = HTTPD_WRITING;
}

void httpd_request_respond(HttpServerRequest *request, int status, const char *const *header_lines,
                           uint32_t header_count, const void *body, uint64_t body_length)
{
    if (!request) {
        return;
    }
    HttpServerConnection *c = request->connection;
    if (c) {
        httpd_respond(c, status, header_lines, header_count, body, body_length);
        if (c->request == request) {
            c->request = nullptr;
        }
    }
    SDL_free(request);
}
