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

// One list for header, query and fragment names: a name holding one of SECRET_WORDS as a word
// of its own (between the name's ends, dashes, underscores or other bytes that are no letter or
// digit), or containing one of SECRET_NAME_PARTS, in any letter case, names a secret. The
// short words are whole words only; as parts they would catch "design", "pwdx" or "footprint".
static const char *const SECRET_WORDS[] = { "sig", "pwd", "otp" };
static const char *const SECRET_NAME_PARTS[] = { "token",     "secret", "key",  "pass", "auth", "session", "credential",
                                                 "signature", "cookie", "code", "jwt",  "csrf", "bearer" };

static bool contains_word_nocase(const char *hay, size_t len, const char *word)
{
    size_t n = SDL_strlen(word);
    for (size_t i = 0; i + n <= len; i++) {
        if (SDL_strncasecmp(hay + i, word, n) == 0 && (i == 0 || !SDL_isalnum((unsigned char)hay[i - 1])) &&
            (i + n == len || !SDL_isalnum((unsigned char)hay[i + n]))) {
            return true;
        }
    }
    return false;
}

bool http_name_is_secret(const char *name, size_t len)
{
    char decoded[128]; // escapes decoded (a query name may spell its letters that way); the rest cut
    size_t n = 0;
    for (size_t i = 0; i < len && n < sizeof decoded; i++) {
        char hex[3] = { 0, 0, 0 };
        if (name[i] == '%' && i + 2 < len && SDL_isxdigit((unsigned char)name[i + 1]) &&
            SDL_isxdigit((unsigned char)name[i + 2])) {
            hex[0] = name[i + 1];
            hex[1] = name[i + 2];
            decoded[n++] = (char)SDL_strtol(hex, nullptr, 16);
            i += 2;
        } else {
            decoded[n++] = name[i];
        }
    }
    for (const char *word : SECRET_WORDS) {
        if (contains_word_nocase(decoded, n, word)) {
            return true;
        }
    }
    for (const char *word : SECRET_NAME_PARTS) {
        if (contains_nocase(decoded, n, word)) {
            return true;
        }
    }
    return false;
}

// Appends text[0, len) to out (which has room), with the value of every secret-named
// "name=value" parameter replaced.
static size_t redact_params(char *out, const char *text, size_t len)
{
    size_t w = 0;
    for (size_t start = 0; start < len;) {
        size_t end = start;
        while (end < len && text[end] != '&' && text[end] != ';') {
            end++;
        }
        const char *eq = (const char *)memchr(text + start, '=', end - start);
        if (eq && http_name_is_secret(text + start, (size_t)(eq - (text + start)))) {
            size_t keep = (size_t)(eq - (text + start)) + 1;
            memcpy(out + w, text + start, keep);
            w += keep;
            memcpy(out + w, HTTP_REDACTED, strlen(HTTP_REDACTED));
            w += strlen(HTTP_REDACTED);
        } else {
            memcpy(out + w, text + start, end - start);
            w += end - start;
        }
        if (end < len) {
            out[w++] = text[end];
        }
        start = end + 1;
    }
    return w;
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
    // Each parameter grows by at most the marker's length; there are at most length / 2 + 1.
    size_t len = SDL_strlen(url);
    char *out = (char *)SDL_malloc(len + (len / 2 + 2) * strlen(HTTP_REDACTED) + 1);
    if (!out) {
        SDL_OutOfMemory();
        return nullptr;
    }
    size_t w = 0;
    const char *rest = url;
    if (at) {
        w = (size_t)(authority - url);
        memcpy(out, url, w);
        memcpy(out + w, HTTP_REDACTED, strlen(HTTP_REDACTED));
        w += strlen(HTTP_REDACTED);
        rest = at;
    }
    // The path as it stands; the query's and the fragment's parameters redacted.
    size_t path = strcspn(rest, "?#");
    memcpy(out + w, rest, path);
    w += path;
    rest += path;
    while (*rest) {
        out[w++] = *rest++; // '?' or '#'
        size_t part = strcspn(rest, "#");
        w += redact_params(out + w, rest, part);
        rest += part;
    }
    out[w] = 0;
    return out;
}

static bool is_scheme_byte(char c)
{
    return SDL_isalnum((unsigned char)c) || c == '+' || c == '-' || c == '.';
}

// Appends n bytes and a NUL to the text *out of *len bytes; false when memory runs out.
static bool append(char **out, size_t *len, const char *bytes, size_t n)
{
    char *grown = (char *)SDL_realloc(*out, *len + n + 1);
    if (!grown) {
        return false;
    }
    memcpy(grown + *len, bytes, n);
    *len += n;
    grown[*len] = '\0';
    *out = grown;
    return true;
}

// Bytes a scheme-relative URL ("//host/...") follows: it begins a word of the value.
static bool is_word_break(char c)
{
    return c == ' ' || c == '\t' || c == '<' || c == '"' || c == '\'' || c == ',' || c == '=' || c == '(';
}

// The next URL in value at or after from, or NULL: one with a scheme ("https://h/...") or a
// scheme-relative one ("//h/...") where a word begins. It ends at the next blank, quote, angle
// bracket or comma (*end).
static const char *next_url(const char *value, const char *from, const char **end)
{
    for (const char *p = from; *p; p++) {
        const char *start = nullptr;
        if (p[0] == ':' && p[1] == '/' && p[2] == '/') {
            for (start = p; start > from && is_scheme_byte(start[-1]);) {
                start--;
            }
        } else if (p[0] == '/' && p[1] == '/' && (p == value || is_word_break(p[-1]))) {
            start = p;
        }
        if (start) {
            *end = p + strcspn(p, " \t<>\"',");
            return start;
        }
    }
    return nullptr;
}

// The value with every URL in it (next_url) through http_redact_url, each on its own, and the
// text around them as it stands: a Link header lists several, each with its own user
// information and query.
static char *redact_urls_in(const char *value)
{
    char *out = nullptr;
    size_t len = 0;
    bool ok = true;
    const char *copied = value, *end = nullptr;
    for (const char *start = next_url(value, value, &end); ok && start; start = next_url(value, copied, &end)) {
        char *url = alloc_printf("%.*s", (int)(end - start), start);
        char *shown = url ? http_redact_url(url) : nullptr;
        ok = shown && append(&out, &len, copied, (size_t)(start - copied)) && append(&out, &len, shown, strlen(shown));
        SDL_free(url);
        SDL_free(shown);
        copied = end;
    }
    if (!ok || !append(&out, &len, copied, strlen(copied))) {
        SDL_free(out);
        SDL_OutOfMemory();
        return nullptr;
    }
    return out;
}

char *http_header_value_for_log(const char *name, size_t name_len, const char *value)
{
    static const char *const URL_HEADERS[] = { "Location", "Content-Location", "Refresh" };
    if (http_name_is_secret(name, name_len)) {
        return SDL_strdup(HTTP_REDACTED);
    }
    for (const char *header : URL_HEADERS) {
        if (equals_nocase(name, name_len, header)) {
            return http_redact_url(value);
        }
    }
    return redact_urls_in(value);
}
