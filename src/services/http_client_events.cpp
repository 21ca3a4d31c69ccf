// http_client_events.cpp - the HTTP client's side of the transfer thread: each platform event
// becomes messages on the "threadstream" queue and nothing else, so every change a script can
// see happens in the drain. Besides the pool and the queue (each under its own lock) these
// touch only a request's upload file and upload counters, which the drain leaves alone while
// the transfer runs.
#include <SDL.h>
#include <physfs.h>

#include "base/log.h"
#include "services/http_client_internal.h"

static CommandBuffer *begin(HttpClientRequest *request, int32_t kind)
{
    CommandBuffer *buf = cmdbuf_acquire();
    cmdbuf_write_pointer(buf, (uint64_t)(uintptr_t)request);
    cmdbuf_write_int(buf, kind);
    return buf;
}

// 0 when the message could not be written (its buffer goes back to the pool). Counted in the
// queued total before it can be drained, so the drain's subtraction never comes first.
static int post(CommandBuffer *buf)
{
    if (!buf || buf->failed) {
        cmdbuf_release(buf);
        return 0;
    }
    SDL_AtomicAdd(&http_client.queued_bytes, http_message_cost(buf));
    cmdqueue_push(http_client.queue, buf);
    return 1;
}

static int64_t read_upload(void *user, char *out, size_t cap)
{
    HttpClientRequest *request = (HttpClientRequest *)user;
    uint64_t n = request->upload_remaining;
    n = SDL_min(n, (uint64_t)HTTP_CHUNK_BYTES);
    n = SDL_min(n, (uint64_t)cap);
    if (n == 0) {
        return 0;
    }
    if (PHYSFS_readBytes(request->upload_file, out, n) != (PHYSFS_sint64)n) {
        log_error(HTTP_LOG, "[%p] file i/o error reading outgoing PUT data", (void *)request);
        return -1;
    }
    log_spam(HTTP_LOG, "[%p] Started writing %d more bytes of PUT request", (void *)request, (int)n);
    request->upload_remaining -= n;
    if (request->upload_remaining == 0) {
        log_info(HTTP_LOG, "[%p] Upload complete.", (void *)request);
    }
    return (int64_t)n;
}

// Reports the upload in the chunks it was read in, each once the server has taken all of it.
static int upload_progress(void *user, uint64_t sent_total)
{
    HttpClientRequest *request = (HttpClientRequest *)user;
    while (request->upload_reported < request->request_total) {
        uint64_t chunk = SDL_min(request->request_total - request->upload_reported, (uint64_t)HTTP_CHUNK_BYTES);
        if (request->upload_reported + chunk > sent_total) {
            break;
        }
        log_spam(HTTP_LOG, "[%p] Completed write of %d more bytes of PUT request", (void *)request, (int)chunk);
        CommandBuffer *buf = begin(request, HTTP_MSG_WRITTEN);
        cmdbuf_write_int(buf, (int32_t)chunk);
        if (!post(buf)) {
            return 0;
        }
        request->upload_reported += chunk;
    }
    return 1;
}

static bool over_limit(HttpClientRequest *request, uint64_t bytes)
{
    if (request->max_response_bytes == 0 || bytes <= request->max_response_bytes) {
        return false;
    }
    log_error(HTTP_LOG, "[%p] The response is larger than the request's limit of %llu bytes; failed.", (void *)request,
              (unsigned long long)request->max_response_bytes);
    return true;
}

static int head(void *user, int status, int64_t content_length)
{
    HttpClientRequest *request = (HttpClientRequest *)user;
    if (content_length > 0 && over_limit(request, (uint64_t)content_length)) {
        return 0;
    }
    CommandBuffer *buf = begin(request, HTTP_MSG_STATUS);
    cmdbuf_write_int(buf, status);
    if (!post(buf)) {
        return 0;
    }
    if (content_length >= 0) {
        buf = begin(request, HTTP_MSG_LENGTH);
        cmdbuf_write_pointer(buf, (uint64_t)content_length);
        return post(buf);
    }
    return 1;
}

static int header_line(void *user, const char *line, size_t len)
{
    HttpClientRequest *request = (HttpClientRequest *)user;
    HttpHeaderSlices h;
    if (!http_split_header_line(line, len, &h)) {
        // Handed on, a line without a value would abort the whole request in the script's
        // callback; it carries nothing a script could use.
        log_debug(HTTP_LOG, "[%p] Response header line without a name and colon skipped", (void *)request);
        return 1;
    }
    CommandBuffer *buf = begin(request, HTTP_MSG_HEADER);
    cmdbuf_write_bytes(buf, h.name, (uint32_t)h.name_len);
    cmdbuf_write_bytes(buf, h.value, (uint32_t)h.value_len);
    return post(buf);
}

// Posts the body bytes held back as one data message; 0 when it could not be written.
static int post_staged(HttpClientRequest *request)
{
    if (request->staged_len == 0) {
        return 1;
    }
    log_spam(HTTP_LOG, "[%p] %d new bytes of data available", (void *)request, (int)request->staged_len);
    CommandBuffer *buf = begin(request, HTTP_MSG_DATA);
    cmdbuf_write_bytes(buf, request->staged, request->staged_len);
    request->staged_len = 0;
    return post(buf);
}

// Gathers body bytes into messages of up to HTTP_DATA_MESSAGE_BYTES: a server sending its body a byte
// at a time costs a message per pass of the transfer thread, not one per byte. Pauses the
// transfer while the drain is behind by more than HTTP_QUEUED_MAX_BYTES, so a server faster
// than the drain can't fill memory with queued messages.
static int data(void *user, const char *bytes, size_t len)
{
    HttpClientRequest *request = (HttpClientRequest *)user;
    if ((uint64_t)SDL_AtomicGet(&http_client.queued_bytes) >= HTTP_QUEUED_MAX_BYTES) {
        SDL_AtomicSet(&http_client.paused, 1);
        return -1;
    }
    if (over_limit(request, request->response_received + len)) {
        return 0;
    }
    request->response_received += len;
    while (len > 0) {
        uint32_t n = (uint32_t)SDL_min(len, (size_t)(HTTP_DATA_MESSAGE_BYTES - request->staged_len));
        SDL_memcpy(request->staged + request->staged_len, bytes, n);
        request->staged_len += n;
        bytes += n;
        len -= n;
        if (request->staged_len == HTTP_DATA_MESSAGE_BYTES && !post_staged(request)) {
            return 0;
        }
    }
    return 1;
}

static void flush(void *user)
{
    HttpClientRequest *request = (HttpClientRequest *)user;
    if (!post_staged(request)) {
        log_error(HTTP_LOG, "[%p] Out of memory!", (void *)request); // the done message says failed
        request->staged_failed = 1;
    }
}

// The done message was reserved when the request started, so it is never lost to a full pool.
static void done(void *user, const char *error)
{
    HttpClientRequest *request = (HttpClientRequest *)user;
    if (error) {
        log_error(HTTP_LOG, "[%p] request error: %s", (void *)request, error);
    }
    // The last bytes held back come before done; a body with a piece lost is a failure.
    bool failed = error || request->staged_failed || !post_staged(request);
    log_debug(HTTP_LOG, "[%p] Handle is closed, cleaning up.", (void *)request);
    CommandBuffer *buf = request->done_message;
    request->done_message = nullptr;
    cmdbuf_write_pointer(buf, (uint64_t)(uintptr_t)request);
    cmdbuf_write_int(buf, HTTP_MSG_DONE);
    cmdbuf_write_int(buf, failed ? 1 : 0);
    SDL_AtomicAdd(&http_client.queued_bytes, http_message_cost(buf));
    cmdqueue_push(http_client.queue, buf);
}

const PlatformHttpEvents HTTP_CLIENT_EVENTS = { read_upload, upload_progress, head, header_line, data, flush, done };
