// http_client.h - the engine's asynchronous HTTP and HTTPS client. Requests start on the
// simulation thread; their transfers run on the platform layer's "httpclient" thread, whose
// events only post messages on the "threadstream" queue; once per tick the simulation thread
// drains the queue, updates each request's counters and calls its callbacks.
#pragma once

#include <cstdint>

#include "services/http_text.h"

struct HttpClientRequest;
struct PHYSFS_File;

constexpr uint32_t HTTP_DRAIN_MAX_MESSAGES = 2048;
constexpr uint64_t HTTP_DRAIN_MAX_BYTES = 4u << 20;
// Queued messages not yet drained, over all requests, above which transfers pause: each
// counts its whole buffer (the bytes it carries and its overhead).
constexpr uint64_t HTTP_QUEUED_MAX_BYTES = 16u << 20;
// The response body a request may have when its owner sets no limit of its own.
constexpr uint64_t HTTP_DEFAULT_MAX_RESPONSE_BYTES = 64u << 20;

enum HttpRequestKind : int32_t
{
    HTTP_KIND_GET = 0,
    HTTP_KIND_POST_FORM = 1,
    HTTP_KIND_POST_BODY = 2,
    HTTP_KIND_PUT = 3,
    HTTP_KIND_HEAD = 4,
};

// Header and data callbacks answer non-zero to go on, zero to abort the request. The done
// callback runs once per started request and must free it.
typedef int (*HttpClientCallback)(HttpClientRequest *request);
typedef void (*HttpClientDoneCallback)(HttpClientRequest *request);

// One per request. The owner allocates it zeroed with SDL_calloc, sets the callbacks and the
// owner block, and frees it in its done callback. At shutdown, records whose transfer had not
// finished go to on_discard when set (it must free them and call nothing of the script's),
// else to SDL_free. The counters and slices change only in the drain, on the simulation thread.
struct HttpClientRequest
{
    HttpClientCallback on_header;
    HttpClientCallback on_data;
    HttpClientDoneCallback on_done;
    HttpClientDoneCallback on_discard; // optional: frees a record still unfinished at shutdown
    int32_t complete;
    int32_t http_response_code; // 0 until a status arrives; -1 after a failure or an abort
    uint64_t request_written;   // PUT bytes the server has taken
    uint64_t request_total;     // body or file size
    uint64_t response_read;
    uint64_t response_total; // the response's Content-Length, 0 without one
    const char *value;       // the current header value or data chunk (valid during a callback)
    uint32_t value_len;
    const char *name; // the current header name; NULL for data
    uint32_t name_len;
    int32_t kind; // HttpRequestKind

    // The owner's limits, set before the start and kept by it.
    // A body (or Content-Length) above this fails the request; 0 is taken as
    // HTTP_DEFAULT_MAX_RESPONSE_BYTES when the request starts.
    uint64_t max_response_bytes;
    int32_t no_redirects; // non-zero: a redirect is the answer, its target is never asked

    // The client's own, from start to done.
    uint64_t transfer;                  // the platform transfer id; 0 once closed or aborted
    char *body;                         // a POST body, kept until done
    PHYSFS_File *upload_file;           // a PUT's source; read on the transfer thread
    uint64_t upload_remaining;          // transfer thread only
    uint64_t upload_reported;           // transfer thread only
    uint64_t response_received;         // transfer thread only: body bytes taken so far
    char *staged;                       // transfer thread only: body bytes not yet posted
    uint32_t staged_len;                // of HTTP_DATA_MESSAGE_BYTES at most
    int32_t staged_failed;              // transfer thread only: held-back bytes were lost
    int32_t aborted;                    // simulation thread: a callback said stop
    struct CommandBuffer *done_message; // reserved at start, so done is always delivered
    HttpClientRequest *next_live;       // simulation thread only

    void *owner_block[3]; // for the owner
};

// Starts a request. 1 when it was handed to the transfer thread; 0 when it could not be
// started, with the request marked complete with code -1 (the caller frees it) - except for a
// NULL request or URL, which leave the request untouched. Header lines: whole lines
// ("Name: value"), NULL-terminated, may be NULL. Body: kind 1 a NULL-terminated list of
// alternating field names and values; kind 2 body_len bytes; kind 3 the virtual-file-system
// path of the file to upload; ignored otherwise. Simulation thread only.
int http_request_start(int32_t kind, const char *label, const char *url, const char *const *headers, const void *body,
                       uint64_t body_len, HttpClientRequest *request);
int http_request_get(const char *url, const char *const *headers, HttpClientRequest *request);

// Applies the messages the transfers produced since the last call to their requests and calls
// their callbacks, at most HTTP_DRAIN_MAX_MESSAGES messages or HTTP_DRAIN_MAX_BYTES of data
// per call (the rest waits for the next call), so a tick ends whatever a server sends. Once a
// callback has refused a request, its messages still queued reach no callback but done.
// Does nothing before the first request. Simulation thread, once per tick.
void http_drain_messages();
// Wakes and joins the transfer thread (live transfers are dropped without callbacks),
// destroys the queue and frees unfinished requests. Returns within about a second. Main
// thread, at shutdown, after the simulation thread has ended.
void http_client_shutdown();
