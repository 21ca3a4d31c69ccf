// http_client.cpp - starting HTTP requests, draining their messages once per tick and closing
// down. Everything here runs on the simulation thread (shutdown on the main thread once that
// has ended); the transfer thread's half is http_client_events.cpp.
#include "services/http_client.h"

#include <SDL.h>
#include <physfs.h>

#include "base/file.h"
#include "base/log.h"
#include "base/metadata.h"
#include "base/text.h"
#include "services/http_client_internal.h"

// Starts HTTP requests on the caller's request records, applies the messages the transfer thread
// queues about them, and closes the client down. http_request_start resets a record, opens the
// client lazily, builds the header lines and the body for the request kind, and hands them to
// platform_http_send before pushing the record onto the live list. http_drain_messages pops a
// bounded number of queued messages per call; each one names its request and updates its fields or
// calls its callbacks, and the done message unlinks the request before on_done runs. The queue,
// the live list and the queued_bytes and paused counters in http_client are the state shared with
// the transfer side. http_client_shutdown closes the platform handle and then discards every
// request still live.
HttpClient http_client;

// verb is what goes on the wire and label is what the log shows; KINDS is indexed directly by the
// request kind, so both POST rows send "POST".
struct HttpKindInfo
{
    const char *verb;
    const char *label;
};
static const HttpKindInfo KINDS[] = {
    { "GET", "GET" }, { "POST", "POST" }, { "POST", "POST (with body)" }, { "PUT", "PUT" }, { "HEAD", "HEAD" },
};

// Opening twice is harmless: a set http handle answers true at once. The queue is made first, and
// if any later step fails it is destroyed and nulled, so the next request retries the whole open.
static bool client_open()
{
    if (http_client.http) {
        return true;
    }
    http_client.queue = cmdqueue_create();
    if (!http_client.queue) {
        log_error(HTTP_LOG, "threadstream queue creation failed.");
        return false;
    }
    const GameMetadata &m = game_metadata;
    // A missing metadata field becomes an empty string; devid "d", gameid "g", version "1" on
    // Linux give "Tessaroven-d-g/1 (Linux)".
    char *agent = alloc_printf("Tessaroven-%s-%s/%s (%s)", m.devid ? m.devid : "", m.gameid ? m.gameid : "",
                               m.version ? m.version : "", SDL_GetPlatform());
    if (!agent) {
        log_error(HTTP_LOG, "Out of memory!");
    } else {
        log_debug(HTTP_LOG, "User agent: '%s'", agent);
        http_client.http = platform_http_open(agent);
        if (!http_client.http) {
            log_error(HTTP_LOG, "Can't start the HTTP transfer thread: %s", SDL_GetError());
        }
        SDL_free(agent);
    }
    // Reached both when the agent text could not be allocated and when the transfer thread could
    // not start.
    if (!http_client.http) {
        cmdqueue_destroy(http_client.queue);
        http_client.queue = nullptr;
        return false;
    }
    return true;
}

// Shown as a response header is: a secret name's value, or a secret in a URL it carries, never.
static void log_request_header(HttpClientRequest *request, const char *line)
{
    HttpHeaderSlices h;
    // A line that does not split into a name and a value is logged whole.
    if (!http_split_header_line(line, SDL_strlen(line), &h)) {
        log_debug(HTTP_LOG, "[%p] Request header: '%s'", (void *)request, line);
        return;
    }
    // The value is copied to get a terminated string; if either allocation fails, the redaction
    // marker is shown instead of the raw value.
    char *value = alloc_printf("%.*s", (int)h.value_len, h.value);
    char *shown = value ? http_header_value_for_log(h.name, h.name_len, value) : nullptr;
    log_debug(HTTP_LOG, "[%p] Request header: '%.*s: %s'", (void *)request, (int)h.name_len, h.name,
              shown ? shown : HTTP_REDACTED);
    SDL_free(value);
    SDL_free(shown);
}

// The caller's lines plus the default Content-Type line when the caller gave none, in one
// allocation (SDL_free); NULL when a line holds CR or LF (it would smuggle in more headers)
// or memory runs out.
static char **build_headers(HttpClientRequest *request, const char *const *lines, const char *default_type)
{
    // The caller's lines are pointed to, not copied, and a NULL lines array counts as none.
    int count = 0;
    bool has_type = false;
    const char *type = default_type;
    for (; lines && lines[count]; count++) {
        const char *line = lines[count];
        if (SDL_strchr(line, '\r') || SDL_strchr(line, '\n')) {
            log_error(HTTP_LOG, "[%p] Request header %d holds a line break; refused.", (void *)request, count);
            return nullptr;
        }
        log_request_header(request, line);
        // The match ignores case, so "content-type: text/plain" also counts; type keeps the text
        // after the colon, used only for the log.
        if (SDL_strncasecmp(line, "Content-Type:", 13) == 0) {
            has_type = true;
            type = line + 13;
        }
    }
    log_debug(HTTP_LOG, "[%p] Request mimetype: '%s'", (void *)request, type);
    char *type_line = has_type ? nullptr : alloc_printf("Content-Type: %s", default_type);
    size_t type_len = type_line ? SDL_strlen(type_line) + 1 : 0;
    // One block holds count + 2 pointers followed by the Content-Type text; with two caller lines
    // and no type, out[2] points at the text stored from out + 4 and out[3] is NULL.
    char **out = (char **)SDL_malloc((count + 2) * sizeof(char *) + type_len);
    // No caller type and no type_line means alloc_printf failed.
    if (!out || (!has_type && !type_line)) {
        SDL_free(out);
        SDL_free(type_line);
        log_error(HTTP_LOG, "Out of memory!");
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        out[i] = (char *)lines[i];
    }
    out[count] = nullptr;
    if (type_line) {
        out[count] = (char *)(out + count + 2);
        SDL_memcpy(out[count], type_line, type_len);
        SDL_free(type_line);
    }
    // With a caller type, out[count] and out[count + 1] are both NULL; either way the list ends at
    // out[count + 1] at the latest.
    out[count + 1] = nullptr;
    return out;
}

// "name=value&..." with both sides percent-encoded; a name without a value ends the list.
static char *build_form(const char *const *fields, uint64_t *out_len)
{
    // need adds 3 for the '&', the '=' and the terminator; when it does not fit, cap grows to
    // twice the needed length. Fields {"a","1","b","2",NULL} give "a=1&b=2" with out_len 7, and a
    // NULL fields array gives an empty string.
    size_t len = 0, cap = 64;
    char *text = (char *)SDL_malloc(cap);
    for (int i = 0; text && fields && fields[i]; i += 2) {
        char *name = url_escape(fields[i]);
        char *value = fields[i + 1] ? url_escape(fields[i + 1]) : nullptr;
        size_t need = (name ? SDL_strlen(name) : 0) + (value ? SDL_strlen(value) : 0) + 3;
        if (len + need > cap) {
            cap = (len + need) * 2;
            char *grown = (char *)SDL_realloc(text, cap);
            // On a failed realloc the old text is freed and text becomes NULL, which ok then
            // reports.
            if (!grown) {
                SDL_free(text);
            }
            text = grown;
        }
        // A present value must also have escaped; a NULL value is allowed and writes "name=" as
        // the last pair.
        bool ok = text && name && (value || !fields[i + 1]);
        if (ok) {
            len += SDL_snprintf(text + len, cap - len, "%s%s=%s", i ? "&" : "", name, value ? value : "");
        }
        SDL_free(name);
        SDL_free(value);
        if (!ok) {
            SDL_free(text);
            return nullptr;
        }
        if (!fields[i + 1]) {
            break;
        }
    }
    if (text) {
        text[len] = 0;
    }
    *out_len = len;
    return text;
}

// Only the scheme prefix is checked, ignoring case.
static bool is_web_url(const char *url)
{
    return SDL_strncasecmp(url, "http://", 7) == 0 || SDL_strncasecmp(url, "https://", 8) == 0;
}

// Every pointer is nulled after it is released, so nothing in the record points at freed memory.
static void release_transfer_state(HttpClientRequest *request)
{
    SDL_free(request->body);
    request->body = nullptr;
    SDL_free(request->staged);
    request->staged = nullptr;
    if (request->upload_file) {
        PHYSFS_close(request->upload_file);
        request->upload_file = nullptr;
    }
    cmdbuf_release(request->done_message);
    request->done_message = nullptr;
}

// Steps after the request was reset; false when it could not be sent.
static bool send_request(int32_t kind, const char *url, const char *const *headers, const void *body, uint64_t body_len,
                         HttpClientRequest *request)
{
    // Checked before KINDS is indexed with kind.
    if (kind < HTTP_KIND_GET || kind > HTTP_KIND_HEAD) {
        log_error(HTTP_LOG, "[%p] Unknown request kind %d.", (void *)request, (int)kind);
        return false;
    }
    const char *default_type =
        kind == HTTP_KIND_POST_FORM ? "application/x-www-form-urlencoded" : "application/octet-stream";
    char **lines = build_headers(request, headers, default_type);
    if (!lines) {
        return false;
    }
    bool ok = true;
    if (!is_web_url(url)) {
        log_error(HTTP_LOG, "[%p] Only http and https URLs are supported.", (void *)request);
        ok = false;
    } else if (kind == HTTP_KIND_PUT) {
        const char *path = (const char *)body;
        request->upload_file = path ? file_open_read(path) : nullptr;
        PHYSFS_sint64 length = request->upload_file ? PHYSFS_fileLength(request->upload_file) : -1;
        if (length < 0) {
            log_error(HTTP_LOG, "[%p] Can't read '%s' for PUT: %s", (void *)request, path ? path : "(null)",
                      PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
            ok = false;
        }
        request->request_total = request->upload_remaining = (uint64_t)length;
    } else if (kind == HTTP_KIND_POST_FORM) {
        request->body = build_form((const char *const *)body, &request->request_total);
        ok = request->body != nullptr;
    } else if (kind == HTTP_KIND_POST_BODY) {
        // At least one byte is allocated so an empty body is still a valid pointer; a NULL body
        // with a nonzero length is refused.
        request->body = (char *)SDL_malloc(body_len ? body_len : 1);
        ok = request->body != nullptr && (body_len == 0 || body);
        if (ok) {
            SDL_memcpy(request->body, body, body_len);
            request->request_total = body_len;
        }
    }
    if (ok) {
        // The done message and the staging buffer are acquired before sending;
        // release_transfer_state frees them on any path.
        request->done_message = cmdbuf_acquire();
        request->staged = (char *)SDL_malloc(HTTP_DATA_MESSAGE_BYTES);
        ok = request->done_message != nullptr && request->staged != nullptr;
    }
    if (ok) {
        PlatformHttpRequest r = {};
        r.method = KINDS[kind].verb;
        r.url = url;
        r.headers = lines;
        r.body = request->body;
        // Only kinds that built a body pass one; upload_len -1 means no file upload.
        r.body_len = request->body ? request->request_total : 0;
        r.upload_len = kind == HTTP_KIND_PUT ? (int64_t)request->request_total : -1;
        r.no_redirects = request->no_redirects != 0;
        request->transfer = platform_http_send(http_client.http, &r, &HTTP_CLIENT_EVENTS, request);
        if (!request->transfer) {
            log_error(HTTP_LOG, "[%p] Can't start the request: %s", (void *)request, SDL_GetError());
            ok = false;
        }
    }
    // Only the pointer array and its Content-Type text are freed; the caller's lines are not.
    SDL_free(lines);
    return ok;
}

int http_request_start(int32_t kind, const char *label, const char *url, const char *const *headers, const void *body,
                       uint64_t body_len, HttpClientRequest *request)
{
    // The URL is logged with secrets redacted, before the NULL checks.
    char *shown = url ? http_redact_url(url) : nullptr;
    log_info(HTTP_LOG, "[%p] Starting HTTP %s for '%s'", (void *)request, label ? label : "?",
             shown ? shown : "(null)");
    SDL_free(shown);
    if (!request) {
        log_error(HTTP_LOG, "[%p] callback struct is NULL.", (void *)request);
        return 0;
    }
    if (!url) {
        log_error(HTTP_LOG, "[%p] Bogus URL requested.", (void *)request);
        return 0;
    }
    request->complete = 0;
    request->http_response_code = 0;
    request->request_written = request->request_total = 0;
    request->response_read = request->response_total = 0;
    request->value = request->name = nullptr;
    request->value_len = request->name_len = 0;
    request->kind = kind;
    request->transfer = 0;
    request->body = nullptr;
    request->upload_file = nullptr;
    request->upload_remaining = request->upload_reported = 0;
    request->response_received = 0;
    request->staged = nullptr;
    request->staged_len = 0;
    request->staged_failed = 0;
    // A nonzero limit the caller set is kept; zero takes the default.
    if (request->max_response_bytes == 0) {
        request->max_response_bytes = HTTP_DEFAULT_MAX_RESPONSE_BYTES;
    }
    request->aborted = 0;
    request->done_message = nullptr;
    // client_open must run first because send_request uses http_client.http.
    if (!client_open() || !send_request(kind, url, headers, body, body_len, request)) {
        // A failed start is reported by the return value and the record (complete 1, code -1);
        // on_done is not called and the request is never linked.
        release_transfer_state(request);
        request->complete = 1;
        request->http_response_code = -1;
        return 0;
    }
    // New requests go on the front of the live list.
    request->next_live = http_client.live;
    http_client.live = request;
    return 1;
}

int http_request_get(const char *url, const char *const *headers, HttpClientRequest *request)
{
    return http_request_start(HTTP_KIND_GET, KINDS[HTTP_KIND_GET].label, url, headers, nullptr, 0, request);
}

// --- the drain -----------------------------------------------------------------------------

static void abort_request(HttpClientRequest *request)
{
    // aborted makes apply skip every later callback but done, and keeps the status at -1.
    log_error(HTTP_LOG, "[%p] Callback abort!", (void *)request);
    request->aborted = 1;
    request->http_response_code = -1;
    platform_http_cancel(http_client.http, request->transfer); // a finished transfer ignores it
    request->transfer = 0;
}

static void unlink_live(HttpClientRequest *request)
{
    // Walks the links by address so the head and inner nodes unlink alike; a request not in the
    // list is left alone.
    for (HttpClientRequest **p = &http_client.live; *p; p = &(*p)->next_live) {
        if (*p == request) {
            *p = request->next_live;
            return;
        }
    }
}

static void finish(HttpClientRequest *request, int failed)
{
    // A failed transfer overrides any status already received with -1.
    if (failed) {
        request->http_response_code = -1;
    }
    request->complete = 1;
    request->transfer = 0;
    request->value = request->name = nullptr;
    request->value_len = request->name_len = 0;
    release_transfer_state(request);
    unlink_live(request);
    log_info(HTTP_LOG, "[%p] Response complete! (response code: %d)", (void *)request,
             (int)request->http_response_code);
    // on_done runs last because it may free the request; nothing touches the record afterwards.
    if (request->on_done) {
        request->on_done(request);
    }
}

static void log_response_header(HttpClientRequest *request)
{
    char *shown = http_header_value_for_log(request->name, request->name_len, request->value);
    log_debug(HTTP_LOG, "[%p] Response header: '%s: %s'", (void *)request, request->name,
              shown ? shown : HTTP_REDACTED);
    SDL_free(shown);
}

// Applies one message; answers the data bytes it carried. The messages of a request a
// callback refused reach no callback but done: nothing arrives after the script said stop.
static uint32_t apply(CommandBuffer *buf)
{
    // Each message begins with the request pointer and its kind; a failed read or a NULL request
    // only releases the buffer.
    HttpClientRequest *request = (HttpClientRequest *)(uintptr_t)cmdbuf_read_pointer(buf);
    int32_t kind = cmdbuf_read_int(buf);
    if (buf->failed || !request) {
        cmdbuf_release(buf);
        return 0;
    }
    uint32_t data_len = 0;
    switch (kind) {
    case HTTP_MSG_WRITTEN:
        request->request_written += (uint32_t)cmdbuf_read_int(buf);
        break;
    case HTTP_MSG_STATUS:
        if (!request->aborted) {
            request->http_response_code = cmdbuf_read_int(buf);
        }
        break;
    case HTTP_MSG_LENGTH:
        // The response length travels in a pointer-sized field.
        request->response_total = cmdbuf_read_pointer(buf);
        break;
    case HTTP_MSG_HEADER:
        if (request->aborted) {
            break;
        }
        request->name = cmdbuf_read_bytes(buf, &request->name_len);
        request->value = cmdbuf_read_bytes(buf, &request->value_len);
        log_response_header(request);
        if (request->on_header && !request->on_header(request)) {
            abort_request(request);
        }
        break;
    case HTTP_MSG_DATA: {
        // The bytes are read even for an aborted request so data_len still counts against the
        // drain's byte budget.
        const char *bytes = cmdbuf_read_bytes(buf, &data_len);
        if (request->aborted) {
            break;
        }
        // A NULL name tells the data callback this is body data, not a header.
        request->name = nullptr;
        request->name_len = 0;
        request->value = bytes;
        request->value_len = data_len;
        request->response_read += data_len;
        log_spam(HTTP_LOG, "[%p] Response data, %d bytes more", (void *)request, (int)data_len);
        if (request->on_data && !request->on_data(request)) {
            abort_request(request);
        }
        break;
    }
    case HTTP_MSG_DONE: {
        int failed = cmdbuf_read_int(buf);
        cmdbuf_release(buf); // the done callback frees the request; nothing of it is read after
        finish(request, failed);
        return 0;
    }
    default:
        break;
    }
    request->value = request->name = nullptr; // they pointed into the buffer
    request->value_len = request->name_len = 0;
    cmdbuf_release(buf);
    return data_len;
}

void http_drain_messages()
{
    if (!http_client.queue) {
        return;
    }
    uint64_t bytes = 0;
    // The byte budget is checked before each pop, so the last message applied may take the total
    // past HTTP_DRAIN_MAX_BYTES.
    for (uint32_t n = 0; n < HTTP_DRAIN_MAX_MESSAGES && bytes < HTTP_DRAIN_MAX_BYTES; n++) {
        CommandBuffer *buf = cmdqueue_pop(http_client.queue);
        if (!buf) {
            break;
        }
        // The cost is taken off the shared count before apply releases the buffer.
        SDL_AtomicAdd(&http_client.queued_bytes, -http_message_cost(buf));
        bytes += apply(buf);
    }
    // SDL_AtomicSet answers the old value, so resume is called only when the paused flag was set
    // and the queue has fallen below half its cap.
    if ((uint64_t)SDL_AtomicGet(&http_client.queued_bytes) < HTTP_QUEUED_MAX_BYTES / 2 &&
        SDL_AtomicSet(&http_client.paused, 0)) {
        platform_http_resume(http_client.http);
    }
}

void http_client_shutdown()
{
    // Requests still live at shutdown get no on_done: each is handed to on_discard, or freed with
    // SDL_free when it has none.
    platform_http_close(http_client.http);
    http_client.http = nullptr;
    while (HttpClientRequest *request = http_client.live) {
        http_client.live = request->next_live;
        release_transfer_state(request);
        if (request->on_discard) {
            request->on_discard(request);
        } else {
            SDL_free(request);
        }
    }
    cmdqueue_destroy(http_client.queue);
    http_client.queue = nullptr;
    // The counters are reset with the queue, so a later request can reopen the client from
    // scratch.
    SDL_AtomicSet(&http_client.queued_bytes, 0);
    SDL_AtomicSet(&http_client.paused, 0);
}
