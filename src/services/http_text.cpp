// http_text.cpp - percent-encoding, header-line splitting and log redaction for the HTTP
// client. Pure functions over the caller's bytes.
#include "services/http_text.h"

#include <SDL.h>

#include <cstring>

#include "base/text.h"

static bool is_unreserved(unsigned char c)
{
    return SDL_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

char *url_escape(const char *text)
{
    size_t n = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        n += is_unreserved(*p) ? 1 : 3;
    }
    char *out = (char *)SDL_malloc(n + 1);
    if (!out) {
        SDL_OutOfMemory();
        return nullptr;
    }
    char *w = out;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (is_unreserved(*p)) {
            *w++ = (char)*p;
        } else {
            SDL_snprintf(w, 4, "%%%02X", *p);
            w += 3;
        }
    }
    *w = 0;
    return out;
}

static bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool http_split_header_line(const char *line, size_t len, HttpHeaderSlices *out)
{
    while (len > 0 && is_space(line[len - 1])) {
        len--;
    }
    while (len > 0 && is_space(*line)) {
        line++;
        len--;
    }
    const char *colon = (const char *)memchr(line, ':', len);
    if (!colon || colon == line) {
        return false;
    }
    out->name = line;
    out->name_len = (size_t)(colon - line);
    const char *value = colon + 1;
    const char *end = line + len;
    while (value < end && (*value == ' ' || *value == '\t')) {
        value++;
    }
    out->value = value;
    out->value_len = (size_t)(end - value);
    return true;
}

static bool contains_nocase(const char *hay, size_t len, const char *needle)
{
    size_t n = SDL_strlen(needle);
    for (size_t i = 0; i + n <= len; i++) {
        if (SDL_strncasecmp(hay + i, needle, n) == 0) {
            return true;
        }
    }
    return false;
}

static bool equals_nocase(const char *name, size_t len, const char *word)
{
    return SDL_strlen(word) == len && SDL_strncasecmp(name, word, len) == 0;
}

bool http_header_is_secret(const char *name, size_t len)
{
    static const char *const EXACT[] = { "authorization", "proxy-authorization", "cookie", "set-cookie" };
    static const char *const PARTS[] = { "token", "secret", "apikey", "api-key" };
    for (const char *word : EXACT) {
        if (equals_nocase(name, len, word)) {
            return true;
        }
    }
    for (const char *word : PARTS) {
        if (contains_nocase(name, len, word)) {
            return true;
        }
    }
    return false;
}

char *http_redact_url(const char *url)
{
    const char *sep = SDL_strstr(url, "://");
    const char *authority = sep ? sep + 3 : url;
    size_t span = strcspn(authority, "/?#");
    const char *at = nullptr;
    for (const char *p = authority; p < authority + span; p++) {
        if (*p == '@') {
            at = p; // the last one: a password may hold '@'
        }
    }
    if (!at) {
        char *copy = SDL_strdup(url);
        if (!copy) {
            SDL_OutOfMemory();
        }
        return copy;
    }
    return alloc_printf("%.*s%s%s", (int)(authority - url), url, HTTP_REDACTED, at);
}
