// http_text.h - the text work of the HTTP client: percent-encoding form fields, splitting
// response header lines, and keeping credentials out of logs. No shared state: any thread.
#pragma once

#include <cstddef>

// Every byte other than ASCII letters, digits, '-', '.', '_' and '~' becomes '%' and two
// upper-case hexadecimal digits. A new text (SDL_free), or NULL when memory runs out.
char *url_escape(const char *text);

// A header line split at its first colon, both sides trimmed; slices point into the line.
struct HttpHeaderSlices
{
    const char *name;
    size_t name_len;
    const char *value;
    size_t value_len;
};
// False for a line with no colon or an empty name.
bool http_split_header_line(const char *line, size_t len, HttpHeaderSlices *out);

// True for a header, query or fragment parameter name that names a secret: one holding "sig",
// "pwd" or "otp" as a word of its own, or containing "token", "secret", "key", "pass", "auth",
// "session", "credential", "signature", "cookie", "code", "jwt", "csrf" or "bearer" (any letter
// case, percent-escapes decoded). Their values are never logged.
bool http_name_is_secret(const char *name, size_t len);
// The URL with any user information, and the value of every query or fragment parameter
// whose name is secret (http_name_is_secret), replaced by "[redacted]". A new text (SDL_free),
// or NULL when memory runs out.
char *http_redact_url(const char *url);

// A request or response header's value as the log shows it: "[redacted]" for a secret name
// (http_name_is_secret); through http_redact_url for a header whose value is or holds a URL
// (Location, Content-Location, Refresh: "5; url=..."), where a callback's code or token
// travels; any other value with each URL in it, one with a scheme or a scheme-relative one
// ("//host/a?token=..."), through http_redact_url (Link, Referer, X-Reset-Url...), and the rest
// as it is. A new text (SDL_free), or NULL when memory runs out.
char *http_header_value_for_log(const char *name, size_t name_len, const char *value);

constexpr const char *HTTP_REDACTED = "[redacted]";
