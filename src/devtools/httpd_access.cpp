// httpd_access.cpp - what the development server decides from a request's bytes before the
// runtime sees it: which requests only read what remote hot load needs, and which come from
// the engine's own HTTP client. Peers on other machines and the engine's client (a game's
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

bool httpd_read_only_request(const char *line, size_t len)
{
    const char *blank = (const char *)memchr(line, ' ', len);
    if (!blank) {
        return false;
    }
    // The routes compare the method in upper case, so "get" is a GET to them too.
    if (!equals_nocase(line, (size_t)(blank - line), "GET")) {
        return false;
    }
    const char *uri = blank + 1;
    const char *end = line + len;
    const char *uri_end = (const char *)memchr(uri, ' ', (size_t)(end - uri));
    uri_end = uri_end ? uri_end : end;
    const char *query = (const char *)memchr(uri, '?', (size_t)(uri_end - uri));
    size_t path_len = (size_t)((query ? query : uri_end) - uri);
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

bool httpd_engine_client_line(const char *line, size_t len)
{
    size_t n = strlen(PLATFORM_HTTP_CLIENT_HEADER);
    return len > n && line[n] == ':' && SDL_strncasecmp(line, PLATFORM_HTTP_CLIENT_HEADER, n) == 0;
}
