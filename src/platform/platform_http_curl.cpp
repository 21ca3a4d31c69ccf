// platform_http_curl.cpp - the HTTP transfer layer on libcurl's multi interface. One thread,
// "httpclient", owns the multi handle and every easy handle; other threads only queue new
// transfers and cancels under cmd_mutex and wake it with curl_multi_wakeup. This is the only
// file that includes <curl/curl.h>.
// libcurl is loaded at the first platform_http_open rather than with the executable: it and
// the libraries under it (TLS, Kerberos, LDAP...) take tens of milliseconds to load and
// initialise, which every start-up paid before its first frame, and most games never make a
// request.
#include "platform/platform_http.h"

#include <SDL.h>
#include <curl/curl.h>
#include <signal.h> // for pthread_sigmask: a peer closing a socket must not kill the process

#include <cstring>

#include "platform/platform_library.h"
#include "platform/platform_socket.h"

// The library's soname: its ABI has been 4 since 2006.
static const char CURL_LIBRARY[] = "libcurl.so.4";

// The libcurl functions this file calls, each typed as <curl/curl.h> declares it.
#define CURL_FUNCTIONS(X)                                                                                              \
    X(global_init)                                                                                                     \
    X(global_cleanup)                                                                                                  \
    X(easy_init)                                                                                                       \
    X(easy_cleanup)                                                                                                    \
    X(easy_setopt)                                                                                                     \
    X(easy_getinfo)                                                                                                    \
    X(easy_strerror)                                                                                                   \
    X(easy_pause)                                                                                                      \
    X(multi_init)                                                                                                      \
    X(multi_cleanup)                                                                                                   \
    X(multi_add_handle)                                                                                                \
    X(multi_remove_handle)                                                                                             \
    X(multi_perform)                                                                                                   \
    X(multi_poll)                                                                                                      \
    X(multi_info_read)                                                                                                 \
    X(multi_wakeup)                                                                                                    \
    X(multi_strerror)                                                                                                  \
    X(slist_append)                                                                                                    \
    X(slist_free_all)                                                                                                  \
    X(url)                                                                                                             \
    X(url_set)                                                                                                         \
    X(url_get)                                                                                                         \
    X(url_cleanup)                                                                                                     \
    X(url_strerror)                                                                                                    \
    X(free)

struct CurlApi
{
#define CURL_FIELD(name) decltype(&curl_##name) name;
    CURL_FUNCTIONS(CURL_FIELD)
#undef CURL_FIELD
};

// Filled once by load_curl and never cleared: the library stays loaded (a transfer thread of
// a closed client may not have returned from it yet when another opens).
static CurlApi curl_api;
static SDL_atomic_t curl_loaded;

constexpr long HTTP_CONNECT_TIMEOUT_S = 60;
constexpr long HTTP_STALL_TIMEOUT_S = 30; // under 1 byte a second for this long fails
constexpr long HTTP_MAX_REDIRECTS = 10;
constexpr int HTTP_POLL_MS = 1000;
constexpr size_t HTTP_MAX_HEAD_BYTES = 1 << 20;
// Each line of a head becomes a message to the engine: a head of a million empty-ish lines
// must not become a million messages.
constexpr int HTTP_MAX_HEAD_LINES = 1000;

struct HttpTransfer
{
    uint64_t id;
    CURL *easy;          // transfer thread only; NULL until started
    curl_slist *headers; // the caller's lines plus our removals of curl's defaults
    char *url;
    char method[8];
    const void *body;
    uint64_t body_len;
    int64_t upload_len;
    bool no_redirects;
    bool paused;     // a data event asked to wait
    bool data_since; // a data event ran since the last flush event
    PlatformHttpEvents events;
    void *user;
    char *head; // lines of the latest head, each ended by '\n'; SDL_malloc'd, grown as it fills
    size_t head_len, head_cap;
    // The header-callback lines (status lines aside) and bytes (with a '\n' each) of the whole
    // transfer: the head of each hop, interim heads and trailers. Never reset: libcurl keeps each
    // line it hands over until the transfer ends, so one budget bounds what it holds.
    int head_lines;
    size_t head_bytes;
    // The next line is a status line: libcurl has started a request (on_prereq) or an interim
    // head has ended. Set by libcurl's own events, never by a line's text.
    bool status_next;
    bool head_delivered;
    bool failed_in_event;        // an event answered 0
    char error[CURL_ERROR_SIZE]; // libcurl's error buffer, and ours before the transfer starts
    // Why an event failed the transfer: apart from error, which libcurl fills as it ends the
    // transfer ("Failed writing header") after the event has said why.
    char event_error[128];
    char hop_address[64]; // where the last request of the transfer went, numeric
    HttpTransfer *next;
};

struct PlatformHttp
{
    CURLM *multi;
    SDL_Thread *thread;
    char *user_agent;
    SDL_atomic_t quit;
    SDL_mutex *cmd_mutex;  // guards pending, cancels, cancel_count, cancel_cap, next_id
    HttpTransfer *pending; // handed over, not yet added (newest first)
    uint64_t *cancels;
    int cancel_count, cancel_cap;
    uint64_t next_id;
    SDL_atomic_t resume; // set by platform_http_resume, taken by the transfer thread
    HttpTransfer *live;  // transfer thread only
};

static void transfer_free(HttpTransfer *t)
{
    if (t->easy) {
        curl_api.easy_cleanup(t->easy);
    }
    curl_api.slist_free_all(t->headers);
    SDL_free(t->url);
    SDL_free(t->head);
    SDL_free(t);
}

// Whether the line is a header of that name ("Name: value", or "Name;" for an empty value).
static bool line_names(const char *line, const char *name)
{
    size_t n = SDL_strlen(name);
    return SDL_strncasecmp(line, name, n) == 0 && (line[n] == ':' || line[n] == ';');
}

static bool has_header(const char *const *lines, const char *name)
{
    for (int i = 0; lines && lines[i]; i++) {
        if (line_names(lines[i], name)) {
            return true;
        }
    }
    return false;
}

// --- libcurl callbacks (transfer thread) -------------------------------------------------

static void fail_event(HttpTransfer *t, const char *what)
{
    if (!t->failed_in_event) {
        t->failed_in_event = true;
        SDL_snprintf(t->event_error, sizeof t->event_error, "%s", what);
    }
}

// Counts one more header line of the transfer against its limits: every line's bytes, and a line
// that may become a message (not a status line) against the lines. False after failing the
// transfer when they are passed.
static bool head_count(HttpTransfer *t, size_t len, bool status_line)
{
    if (t->head_bytes + len + 1 > HTTP_MAX_HEAD_BYTES) {
        fail_event(t, "the response head is too large");
        return false;
    }
    if (!status_line && t->head_lines >= HTTP_MAX_HEAD_LINES) {
        fail_event(t, "the response head has too many lines");
        return false;
    }
    t->head_bytes += len + 1;
    t->head_lines += status_line ? 0 : 1;
    return true;
}

static bool deliver_head(HttpTransfer *t)
{
    if (t->head_delivered) {
        return true;
    }
    t->head_delivered = true;
    long status = 0;
    curl_off_t length = -1;
    curl_api.easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    curl_api.easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (!t->events.head(t->user, (int)status, length < 0 ? -1 : (int64_t)length)) {
        fail_event(t, "the response head was refused");
        return false;
    }
    size_t start = 0;
    while (start < t->head_len) {
        const char *end = (const char *)memchr(t->head + start, '\n', t->head_len - start);
        size_t len = (size_t)(end - (t->head + start));
        if (!t->events.header_line(t->user, t->head + start, len)) {
            fail_event(t, "a response header was refused");
            return false;
        }
        start += len + 1;
    }
    t->head_len = 0;
    return true;
}

// Appends one header line and its '\n'; false when memory runs out (this runs inside a libcurl
// callback: nothing may throw).
static bool head_append(HttpTransfer *t, const char *line, size_t len)
{
    size_t need = t->head_len + len + 1;
    if (need > t->head_cap) {
        size_t cap = t->head_cap ? t->head_cap : 256;
        while (cap < need) {
            cap *= 2;
        }
        char *grown = (char *)SDL_realloc(t->head, cap);
        if (!grown) {
            fail_event(t, "out of memory reading the response head");
            return false;
        }
        t->head = grown;
        t->head_cap = cap;
    }
    SDL_memcpy(t->head + t->head_len, line, len);
    t->head[t->head_len + len] = '\n';
    t->head_len = need;
    return true;
}

// Keeps only the latest head: the status line of each request libcurl starts, and of each head
// after an interim (1xx) one, starts a new head, so interim and redirect heads are replaced
// before anything is delivered. Which line is a status line comes from libcurl's events, never
// from a line's text: a trailer that reads like one is a trailer. Every line counts against the
// transfer's one budget (status lines by their bytes alone: they become no message); trailers
// after the head was delivered are counted and dropped.
static size_t on_header(char *line, size_t size, size_t count, void *arg)
{
    HttpTransfer *t = (HttpTransfer *)arg;
    size_t n = size * count;
    size_t len = n;
    while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n')) {
        len--;
    }
    if (len == 0) {
        // A head's blank line: after an interim head, another head follows.
        long status = 0;
        curl_api.easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        t->status_next = status >= 100 && status < 200;
        return n;
    }
    bool status_line = t->status_next && !t->head_delivered;
    if (!head_count(t, len, status_line)) {
        return 0;
    }
    if (status_line) {
        t->status_next = false;
        t->head_len = 0; // a new head replaces the last
        return n;
    }
    return t->head_delivered || head_append(t, line, len) ? n : 0;
}

// Before each request of the transfer, once its connection is there (new or reused): a hop
// of a redirect may not carry the request from one host to another that is loopback,
// link-local or private, where a game's server could point it at the engine's own
// development server or a router's page. Hosts are told apart by address, and loopback
// addresses are all this one machine.
static int on_prereq(void *arg, char *conn_primary_ip, char *, int, int)
{
    HttpTransfer *t = (HttpTransfer *)arg;
    const char *primary_ip = conn_primary_ip ? conn_primary_ip : "";
    long hops = 0;
    curl_api.easy_getinfo(t->easy, CURLINFO_REDIRECT_COUNT, &hops);
    PlatformAddressKind kind = platform_socket_address_kind(primary_ip);
    if (hops > 0 && kind != PLATFORM_ADDRESS_PUBLIC) {
        bool same = SDL_strcmp(primary_ip, t->hop_address) == 0 ||
                    (kind == PLATFORM_ADDRESS_LOOPBACK &&
                     platform_socket_address_kind(t->hop_address) == PLATFORM_ADDRESS_LOOPBACK);
        if (!same) {
            char why[sizeof t->event_error];
            SDL_snprintf(why, sizeof why, "a redirect from %s to the local address %s was refused", t->hop_address,
                         primary_ip);
            fail_event(t, why);
            return CURL_PREREQFUNC_ABORT;
        }
    }
    SDL_strlcpy(t->hop_address, primary_ip, sizeof t->hop_address);
    t->status_next = true;
    return CURL_PREREQFUNC_OK;
}

static size_t on_write(char *bytes, size_t size, size_t count, void *arg)
{
    HttpTransfer *t = (HttpTransfer *)arg;
    size_t n = size * count;
    if (!deliver_head(t)) {
        return 0;
    }
    if (n == 0) {
        return 0;
    }
    t->data_since = true;
    int taken = t->events.data(t->user, bytes, n);
    if (taken < 0) {
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (!taken) {
        fail_event(t, "the response data was refused");
        return 0;
    }
    return n;
}

static size_t on_read(char *buf, size_t size, size_t count, void *arg)
{
    HttpTransfer *t = (HttpTransfer *)arg;
    int64_t got = t->events.read_upload(t->user, buf, size * count);
    if (got < 0) {
        fail_event(t, "the upload could not be read");
        return CURL_READFUNC_ABORT;
    }
    return (size_t)got;
}

static int on_progress(void *arg, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    HttpTransfer *t = (HttpTransfer *)arg;
    if (sent > 0 && !t->events.upload_progress(t->user, (uint64_t)sent)) {
        fail_event(t, "the upload progress was refused");
        return 1;
    }
    return 0;
}

// --- the transfer thread -------------------------------------------------------------------

#define SET(opt, value) ok = ok && curl_api.easy_setopt(t->easy, opt, value) == CURLE_OK

static bool start_transfer(PlatformHttp *http, HttpTransfer *t)
{
    t->easy = curl_api.easy_init();
    if (!t->easy) {
        SDL_snprintf(t->error, sizeof t->error, "curl_easy_init failed");
        return false;
    }
    bool https = SDL_strncasecmp(t->url, "https:", 6) == 0;
    bool ok = true;
    SET(CURLOPT_ERRORBUFFER, t->error);
    SET(CURLOPT_PRIVATE, t);
    SET(CURLOPT_URL, t->url);
    SET(CURLOPT_PROTOCOLS_STR, "http,https");
    SET(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    SET(CURLOPT_FOLLOWLOCATION, t->no_redirects ? 0L : 1L);
    SET(CURLOPT_MAXREDIRS, HTTP_MAX_REDIRECTS);
    SET(CURLOPT_USERAGENT, http->user_agent);
    SET(CURLOPT_HTTPHEADER, t->headers);
    SET(CURLOPT_NOSIGNAL, 1L);
    SET(CURLOPT_QUICK_EXIT, 1L); // a stuck name look-up must not hold up shutdown
    SET(CURLOPT_CONNECTTIMEOUT, HTTP_CONNECT_TIMEOUT_S);
    SET(CURLOPT_LOW_SPEED_LIMIT, 1L);
    SET(CURLOPT_LOW_SPEED_TIME, HTTP_STALL_TIMEOUT_S);
    SET(CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_2TLS);
    SET(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    SET(CURLOPT_HEADERFUNCTION, on_header);
    SET(CURLOPT_HEADERDATA, t);
    SET(CURLOPT_WRITEFUNCTION, on_write);
    SET(CURLOPT_WRITEDATA, t);
    SET(CURLOPT_PREREQFUNCTION, on_prereq);
    SET(CURLOPT_PREREQDATA, t);
    t->status_next = true; // on_prereq says so again before each request
    if (SDL_strcmp(t->method, "HEAD") == 0) {
        SET(CURLOPT_NOBODY, 1L);
    } else if (SDL_strcmp(t->method, "POST") == 0) {
        SET(CURLOPT_POST, 1L);
        SET(CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)t->body_len);
        SET(CURLOPT_POSTFIELDS, t->body_len ? t->body : "");
    } else if (SDL_strcmp(t->method, "PUT") == 0) {
        SET(CURLOPT_UPLOAD, 1L);
        SET(CURLOPT_INFILESIZE_LARGE, (curl_off_t)t->upload_len);
        SET(CURLOPT_READFUNCTION, on_read);
        SET(CURLOPT_READDATA, t);
        SET(CURLOPT_NOPROGRESS, 0L);
        SET(CURLOPT_XFERINFOFUNCTION, on_progress);
        SET(CURLOPT_XFERINFODATA, t);
    }
    if (!ok) {
        SDL_snprintf(t->error, sizeof t->error, "curl_easy_setopt failed");
        return false;
    }
    CURLMcode code = curl_api.multi_add_handle(http->multi, t->easy);
    if (code != CURLM_OK) {
        SDL_snprintf(t->error, sizeof t->error, "curl_multi_add_handle: %s", curl_api.multi_strerror(code));
        return false;
    }
    return true;
}

#undef SET

static void unlink_live(PlatformHttp *http, HttpTransfer *t)
{
    for (HttpTransfer **p = &http->live; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            return;
        }
    }
}

// Removes the handle, then reports done: after done the caller may free what the transfer used.
static void finish(PlatformHttp *http, HttpTransfer *t, const char *error)
{
    unlink_live(http, t);
    curl_api.multi_remove_handle(http->multi, t->easy);
    PlatformHttpEvents events = t->events;
    void *user = t->user;
    char text[CURL_ERROR_SIZE + 64];
    if (error) {
        SDL_snprintf(text, sizeof text, "%s", error);
    }
    transfer_free(t);
    events.done(user, error ? text : nullptr);
}

static void complete(PlatformHttp *http, HttpTransfer *t, CURLcode result)
{
    if (result == CURLE_OK && t->upload_len >= 0) {
        curl_off_t sent = 0;
        curl_api.easy_getinfo(t->easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        if (!t->events.upload_progress(t->user, (uint64_t)sent)) {
            fail_event(t, "the upload progress was refused");
        }
    }
    if (result == CURLE_OK && !t->failed_in_event) {
        deliver_head(t);
    }
    char text[CURL_ERROR_SIZE + 64];
    if (t->failed_in_event) {
        finish(http, t, t->event_error);
    } else if (result != CURLE_OK) {
        // The error buffer has the detail; it names hosts and ports, never credentials.
        SDL_snprintf(text, sizeof text, "%s (%s)", curl_api.easy_strerror(result),
                     t->error[0] ? t->error : "no detail");
        finish(http, t, text);
    } else {
        finish(http, t, nullptr);
    }
}

static void take_commands(PlatformHttp *http)
{
    SDL_LockMutex(http->cmd_mutex);
    HttpTransfer *pending = http->pending;
    http->pending = nullptr;
    int cancel_count = http->cancel_count;
    uint64_t *cancels = http->cancels;
    http->cancels = nullptr;
    http->cancel_count = http->cancel_cap = 0;
    SDL_UnlockMutex(http->cmd_mutex);

    HttpTransfer *ordered = nullptr; // pending is newest first
    while (pending) {
        HttpTransfer *next = pending->next;
        pending->next = ordered;
        ordered = pending;
        pending = next;
    }
    while (ordered) {
        HttpTransfer *t = ordered;
        ordered = t->next;
        t->next = http->live;
        http->live = t;
        if (!start_transfer(http, t)) {
            char text[CURL_ERROR_SIZE];
            SDL_snprintf(text, sizeof text, "%s", t->error);
            finish(http, t, text);
        }
    }
    if (SDL_AtomicSet(&http->resume, 0)) {
        for (HttpTransfer *t = http->live; t; t = t->next) {
            if (t->paused) {
                t->paused = false; // the write callback may pause it again at once
                curl_api.easy_pause(t->easy, CURLPAUSE_CONT);
            }
        }
    }
    for (int i = 0; i < cancel_count; i++) {
        for (HttpTransfer *t = http->live; t; t = t->next) {
            if (t->id == cancels[i]) {
                finish(http, t, "cancelled");
                break;
            }
        }
    }
    SDL_free(cancels);
}

static int transfer_thread(void *arg)
{
    PlatformHttp *http = (PlatformHttp *)arg;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    while (!SDL_AtomicGet(&http->quit)) {
        take_commands(http);
        int running = 0;
        curl_api.multi_perform(http->multi, &running);
        int left = 0;
        while (CURLMsg *msg = curl_api.multi_info_read(http->multi, &left)) {
            if (msg->msg != CURLMSG_DONE) {
                continue;
            }
            HttpTransfer *t = nullptr;
            curl_api.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, (char **)&t);
            complete(http, t, msg->data.result);
        }
        for (HttpTransfer *t = http->live; t; t = t->next) {
            if (t->data_since) {
                t->data_since = false;
                t->events.flush(t->user);
            }
        }
        if (!SDL_AtomicGet(&http->quit)) {
            curl_api.multi_poll(http->multi, nullptr, 0, HTTP_POLL_MS, nullptr);
        }
    }
    while (HttpTransfer *t = http->live) {
        http->live = t->next;
        curl_api.multi_remove_handle(http->multi, t->easy);
        transfer_free(t);
    }
    return 0;
}

// --- public --------------------------------------------------------------------------------

// 0, or -1 with the reason when the library or one of its functions is missing.
static int load_curl()
{
    if (SDL_AtomicGet(&curl_loaded)) {
        return 0;
    }
    void *library = platform_library_open(CURL_LIBRARY);
    if (!library) {
        return -1;
    }
    CurlApi api;
#define CURL_LOAD(name)                                                                                                \
    api.name = (decltype(api.name))platform_library_symbol(library, "curl_" #name);                                    \
    if (!api.name) {                                                                                                   \
        return SDL_SetError("%s has no curl_" #name, CURL_LIBRARY);                                                    \
    }
    CURL_FUNCTIONS(CURL_LOAD)
#undef CURL_LOAD
    curl_api = api;
    SDL_AtomicSet(&curl_loaded, 1);
    return 0;
}

PlatformHttp *platform_http_open(const char *user_agent)
{
    if (load_curl() < 0) {
        return nullptr;
    }
    CURLcode code = curl_api.global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        SDL_SetError("curl_global_init: %s", curl_api.easy_strerror(code));
        return nullptr;
    }
    PlatformHttp *http = (PlatformHttp *)SDL_calloc(1, sizeof *http);
    if (!http) {
        curl_api.global_cleanup();
        SDL_OutOfMemory();
        return nullptr;
    }
    http->next_id = 1;
    http->user_agent = SDL_strdup(user_agent ? user_agent : "");
    http->cmd_mutex = SDL_CreateMutex();
    http->multi = curl_api.multi_init();
    if (!http->user_agent || !http->cmd_mutex || !http->multi) {
        SDL_SetError("can't set up the HTTP transfer thread");
    } else {
        http->thread = SDL_CreateThread(transfer_thread, "httpclient", http);
    }
    if (!http->thread) {
        if (http->multi) {
            curl_api.multi_cleanup(http->multi);
        }
        SDL_DestroyMutex(http->cmd_mutex);
        SDL_free(http->user_agent);
        SDL_free(http);
        curl_api.global_cleanup();
        return nullptr;
    }
    return http;
}

// 0 when the URL parses and is http or https, else -1 with the reason: a bad URL fails at once
// instead of through a done event.
static int check_web_url(const char *url)
{
    CURLU *parsed = curl_api.url();
    if (!parsed) {
        return SDL_OutOfMemory();
    }
    CURLUcode bad = curl_api.url_set(parsed, CURLUPART_URL, url, 0);
    char *scheme = nullptr;
    if (bad == CURLUE_OK) {
        bad = curl_api.url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    }
    bool web = scheme && (SDL_strcasecmp(scheme, "http") == 0 || SDL_strcasecmp(scheme, "https") == 0);
    curl_api.free(scheme);
    curl_api.url_cleanup(parsed);
    if (bad != CURLUE_OK) {
        return SDL_SetError("curl_url_set: %s", curl_api.url_strerror(bad));
    }
    if (!web) {
        return SDL_SetError("only http and https URLs are supported");
    }
    return 0;
}

// False when the list can't grow; the lines already in it stay for transfer_free.
static bool add_header_line(HttpTransfer *t, const char *line)
{
    curl_slist *grown = curl_api.slist_append(t->headers, line);
    t->headers = grown ? grown : t->headers;
    return grown != nullptr;
}

// The caller's header lines, removals of curl's defaults the caller didn't send, and the
// engine's mark; false when out of memory.
static bool add_header_lines(HttpTransfer *t, const char *const *lines)
{
    for (int i = 0; lines && lines[i]; i++) {
        if (line_names(lines[i], PLATFORM_HTTP_CLIENT_HEADER)) {
            continue; // the caller can't unmark its request or mark it otherwise
        }
        if (!add_header_line(t, lines[i])) {
            return false;
        }
    }
    // curl would add these; the engine sends only what the caller asked for.
    static const char *const CURL_DEFAULT_HEADERS[] = { "Accept", "Expect" };
    for (const char *name : CURL_DEFAULT_HEADERS) {
        if (!has_header(lines, name)) {
            char line[16];
            SDL_snprintf(line, sizeof line, "%s:", name);
            if (!add_header_line(t, line)) {
                return false;
            }
        }
    }
    char mark[64];
    SDL_snprintf(mark, sizeof mark, "%s: 1", PLATFORM_HTTP_CLIENT_HEADER);
    return add_header_line(t, mark);
}

// The transfer as the caller asked for it, not yet queued; NULL when out of memory.
static HttpTransfer *transfer_make(const PlatformHttpRequest *request, const PlatformHttpEvents *events, void *user)
{
    HttpTransfer *t = (HttpTransfer *)SDL_calloc(1, sizeof *t);
    if (!t) {
        SDL_OutOfMemory();
        return nullptr;
    }
    t->url = SDL_strdup(request->url);
    SDL_strlcpy(t->method, request->method, sizeof t->method);
    if (!t->url || !add_header_lines(t, request->headers)) {
        transfer_free(t);
        SDL_OutOfMemory();
        return nullptr;
    }
    t->body = request->body;
    t->body_len = request->body_len;
    t->upload_len = SDL_strcmp(t->method, "PUT") == 0 ? request->upload_len : -1;
    t->no_redirects = request->no_redirects;
    t->events = *events;
    t->user = user;
    return t;
}

uint64_t platform_http_send(PlatformHttp *http, const PlatformHttpRequest *request, const PlatformHttpEvents *events,
                            void *user)
{
    if (!http || !request || !request->url || !events) {
        SDL_InvalidParamError("request");
        return 0;
    }
    if (check_web_url(request->url) < 0) {
        return 0;
    }
    HttpTransfer *t = transfer_make(request, events, user);
    if (!t) {
        return 0;
    }
    SDL_LockMutex(http->cmd_mutex);
    t->id = http->next_id++;
    t->next = http->pending;
    http->pending = t;
    uint64_t id = t->id;
    SDL_UnlockMutex(http->cmd_mutex);
    curl_api.multi_wakeup(http->multi);
    return id;
}

void platform_http_cancel(PlatformHttp *http, uint64_t id)
{
    if (!http || id == 0) {
        return;
    }
    SDL_LockMutex(http->cmd_mutex);
    bool queued = true;
    if (http->cancel_count == http->cancel_cap) {
        int cap = http->cancel_cap ? http->cancel_cap * 2 : 8;
        uint64_t *grown = (uint64_t *)SDL_realloc(http->cancels, cap * sizeof *grown);
        if (grown) {
            http->cancels = grown;
            http->cancel_cap = cap;
        } else {
            queued = false;
        }
    }
    if (queued) {
        http->cancels[http->cancel_count++] = id;
    }
    SDL_UnlockMutex(http->cmd_mutex);
    curl_api.multi_wakeup(http->multi);
}

void platform_http_resume(PlatformHttp *http)
{
    if (!http) {
        return;
    }
    SDL_AtomicSet(&http->resume, 1);
    curl_api.multi_wakeup(http->multi);
}

void platform_http_close(PlatformHttp *http)
{
    if (!http) {
        return;
    }
    SDL_AtomicSet(&http->quit, 1);
    curl_api.multi_wakeup(http->multi);
    SDL_WaitThread(http->thread, nullptr);
    while (HttpTransfer *t = http->pending) {
        http->pending = t->next;
        transfer_free(t);
    }
    SDL_free(http->cancels);
    curl_api.multi_cleanup(http->multi);
    SDL_DestroyMutex(http->cmd_mutex);
    SDL_free(http->user_agent);
    SDL_free(http);
    curl_api.global_cleanup();
}
