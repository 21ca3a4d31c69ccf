// platform_http.h - asynchronous HTTP and HTTPS transfers for the engine's HTTP client. One
// thread ("httpclient") runs every transfer; the engine only hands requests over and cancels
// them, and hears back through the events below, which run on that thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatformHttp; // opaque; defined in platform_http_curl.cpp

// Every request carries this header line (a caller's line of the same name is dropped), on
// every hop of a redirect too: the engine's own development server tells by it that a request
// comes from a game, not from a developer's browser or tool.
constexpr const char PLATFORM_HTTP_CLIENT_HEADER[] = "X-Tessaroven-Client";

// Called on the transfer thread, never the caller's. Those answering int go on with 1 and fail
// the transfer with 0. Only the final response's head is reported (interim and redirect heads
// are hidden), once, before its first body bytes or at the end of a body-less response. Every
// header line of the transfer (the heads of each redirect hop, interim heads, the trailers of a
// chunked body) counts against one budget of 1 MiB and 1000 lines besides the status lines; the
// transfer fails past it. Trailers are reported to no event, except after an empty body, where
// no body byte has ended the head and they are reported as its last lines.
struct PlatformHttpEvents
{
    // PUT only: copies the next upload bytes (at most cap) into buf and answers how many, or
    // -1 to fail the transfer.
    int64_t (*read_upload)(void *user, char *buf, size_t cap);
    // PUT only: the upload bytes the server has taken so far, whenever that count may have grown.
    int (*upload_progress)(void *user, uint64_t sent_total);
    // The final status code and Content-Length (-1 when the response has none).
    int (*head)(void *user, int status, int64_t content_length);
    // One line of the final head after the status line, without its CR LF (not NUL-terminated).
    int (*header_line)(void *user, const char *line, size_t len);
    // Body bytes as they arrive, in any chunk size. Answers 1 when it took them, 0 to fail the
    // transfer, or -1 to take nothing and pause the transfer until platform_http_resume (the
    // same bytes then come again).
    int (*data)(void *user, const char *bytes, size_t len);
    // After each pass of the transfer thread over its transfers, for each transfer whose data
    // event ran in it: the bytes handed over are all there is for now, so the caller passes on
    // what it held back to gather small pieces into larger ones.
    void (*flush)(void *user);
    // Exactly once per transfer that platform_http_send started, after which the transfer touches
    // nothing of the caller's. error is NULL on success, else why it failed (an error, a stall,
    // a refused certificate, a cancel). Never called for transfers still running when
    // platform_http_close ends them.
    void (*done)(void *user, const char *error);
};

struct PlatformHttpRequest
{
    const char *method;         // "GET", "HEAD", "POST" or "PUT"
    const char *url;            // http or https only; user information becomes Basic credentials
    const char *const *headers; // whole lines ("Name: value"), NULL-terminated; may be NULL
    const void *body;           // POST: sent as is, must stay valid until done
    uint64_t body_len;
    int64_t upload_len; // PUT: the bytes read_upload will supply
    // A redirect is the final answer instead of being followed. Followed or not, a redirect
    // from one host to another whose address is loopback, link-local or private (unless both
    // are this machine) fails the transfer before the request is sent there. The address is
    // the one connected to: through a proxy (http_proxy and the like) it is the proxy's, and
    // the rule does not see where the proxy goes.
    bool no_redirects;
};

// Starts the transfer thread. NULL with SDL_GetError() on failure. Any one thread.
PlatformHttp *platform_http_open(const char *user_agent);
// Hands a request to the transfer thread. Answers the transfer's id (never 0), or 0 with the
// reason in SDL_GetError() when the URL is not a valid http or https URL or memory runs out;
// then no event is ever called. Same thread as platform_http_open.
uint64_t platform_http_send(PlatformHttp *http, const PlatformHttpRequest *request, const PlatformHttpEvents *events,
                            void *user);
// Ends a transfer early (its done event reports failure). Ids of finished transfers are ignored.
void platform_http_cancel(PlatformHttp *http, uint64_t id);
// Lets every transfer that a data event paused go on. Any thread; NULL ignored.
void platform_http_resume(PlatformHttp *http);
// Wakes and joins the transfer thread, which drops live transfers without calling any event.
// Returns within about a second even when a server or a name look-up never answers. NULL ignored.
void platform_http_close(PlatformHttp *http);
