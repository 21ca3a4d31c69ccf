// httpd_access.cpp - what the development server decides from a request's bytes before the
// runtime sees it: which requests only read what remote hot load needs, which come from the
// engine's own HTTP client, which name this machine in their Host, and whose body a route of
// the engine would read. Peers on other machines and the engine's client (a game's
// request, or one a redirect carried here) may make only the read-only ones; the runtime's
// routes check again, but a refused request never becomes a script object. Simulation thread.
#include <SDL.h>

#include <cstring>

#include "devtools/httpd_internal.h"
#include "platform/platform_http.h"

static bool equals_nocase(const char *text, size_t len, const char *word)
{
    return strlen(word) == len && SDL_strncasecmp(text, word, len) == 0;
}

// The path of a request line (method, URI and version), without its query: *path_len receives
// its length; NULL for a line without a blank.
static const char *request_path(const char *line, size_t len, size_t *path_len)
{
    const char *blank = (const char *)memchr(line, ' ', len);
    if (!blank) {
        return nullptr;
    }
    const char *uri = blank + 1;
    const char *end = line + len;
    const char *uri_end = (const char *)memchr(uri, ' ', (size_t)(end - uri));
    uri_end = uri_end ? uri_end : end;
    const char *query = (const char *)memchr(uri, '?', (size_t)(uri_end - uri));
    *path_len = (size_t)((query ? query : uri_end) - uri);
    return uri;
}

bool httpd_read_only_request(const char *line, size_t len)
{
    size_t path_len = 0;
    const char *uri = request_path(line, len, &path_len);
    // The routes compare the method in upper case, so "get" is a GET to them too.
    if (!uri || !equals_nocase(line, (size_t)(uri - 1 - line), "GET")) {
        return false;
    }
    // The boot time and the change list, with or without the slash the routes add, and the
    // source backups: every path ending in ".rb".
    static const char *const READ_ONLY_PATHS[] = { "/tessar/boot", "/tessar/boot/", "/tessar/changes",
                                                   "/tessar/changes/" };
    for (const char *path : READ_ONLY_PATHS) {
        if (strlen(path) == path_len && memcmp(uri, path, path_len) == 0) {
            return true;
        }
    }
    return path_len >= 3 && memcmp(uri + path_len - 3, ".rb", 3) == 0;
}

bool httpd_engine_route_request(const char *line, size_t len)
{
    size_t n = 0;
    const char *path = request_path(line, len, &n);
    static const char TESSAR[] = "/tessar";
    size_t t = sizeof TESSAR - 1;
    return path &&
           ((n == 1 && path[0] == '/') || (n >= t && memcmp(path, TESSAR, t) == 0 && (n == t || path[t] == '/')));
}

bool httpd_post_request(const char *line, size_t len)
{
    return len >= 5 && SDL_strncasecmp(line, "POST ", 5) == 0;
}

// The value of a header line of that name, blanks around it trimmed; NULL for another line.
static const char *header_value(const char *line, size_t len, const char *name, size_t *value_len)
{
    size_t n = strlen(name);
    if (len <= n || line[n] != ':' || SDL_strncasecmp(line, name, n) != 0) {
        return nullptr;
    }
    const char *value = line + n + 1;
    const char *end = line + len;
    while (value < end && (*value == ' ' || *value == '\t')) {
        value++;
    }
    while (end > value && (end[-1] == ' ' || end[-1] == '\t')) {
        end--;
    }
    *value_len = (size_t)(end - value);
    return value;
}

bool httpd_json_type_line(const char *line, size_t len)
{
    static const char JSON[] = "application/json";
    size_t n = 0;
    const char *value = header_value(line, len, "Content-Type", &n);
    return value && n == sizeof JSON - 1 && memcmp(value, JSON, n) == 0;
}

// localhost, 127.0.0.1 or [::1] (any letter case), with a port of one to five digits or none.
static bool local_host_name(const char *text, size_t len)
{
    size_t host_len = len;
    const char *port = nullptr;
    if (len > 0 && text[0] == '[') {
        const char *close = (const char *)memchr(text, ']', len);
        if (!close) {
            return false;
        }
        host_len = (size_t)(close - text) + 1;
        if (host_len < len && close[1] != ':') {
            return false;
        }
        port = host_len < len ? close + 2 : nullptr;
    } else if (const char *colon = (const char *)memchr(text, ':', len)) {
        host_len = (size_t)(colon - text);
        port = colon + 1;
    }
    if (!equals_nocase(text, host_len, "localhost") && !equals_nocase(text, host_len, "127.0.0.1") &&
        !equals_nocase(text, host_len, "[::1]")) {
        return false;
    }
    size_t port_len = port ? (size_t)(text + len - port) : 0;
    if (port && (port_len == 0 || port_len > 5)) {
        return false;
    }
    for (size_t i = 0; i < port_len; i++) {
        if (port[i] < '0' || port[i] > '9') {
            return false;
        }
    }
    return true;
}

bool httpd_foreign_host_line(const char *line, size_t len)
{
    size_t n = 0;
    const char *value = header_value(line, len, "Host", &n);
    return value && !local_host_name(value, n);
}

bool httpd_engine_client_line(const char *line, size_t len)
{
    size_t n = strlen(PLATFORM_HTTP_CLIENT_HEADER);
    return len > n && line[n] == ':' && SDL_strncasecmp(line, PLATFORM_HTTP_CLIENT_HEADER, n) == 0;
}
