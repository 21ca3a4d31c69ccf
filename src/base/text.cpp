// text.cpp - alloc_printf, the `name = value` line parser and the UTF-8 decoder.
#include "base/text.h"

#include <SDL.h>

char *alloc_vprintf(const char *format, va_list args)
{
    va_list measure;
    // The measuring call consumes its va_list, so it is given a copy and args stays unused for the
    // real write.
    va_copy(measure, args);
    // With no buffer the call only counts: "%d" of 1234 gives 4, excluding the terminator, so 5
    // bytes are allocated.
    int need = SDL_vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (need < 0) {
        return nullptr;
    }
    char *text = (char *)SDL_malloc((size_t)need + 1);
    if (!text) {
        SDL_OutOfMemory();
        return nullptr;
    }
    int wrote = SDL_vsnprintf(text, (size_t)need + 1, format, args);
    // A count that differs from the measured one frees the buffer instead of returning text of
    // another length.
    if (wrote != need) {
        SDL_free(text);
        return nullptr;
    }
    return text;
}

char *alloc_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *text = alloc_vprintf(format, args);
    va_end(args);
    return text;
}

static void trim_end(char *start)
{
    char *end = start + SDL_strlen(start);
    // Each trailing whitespace byte becomes a NUL; the cast keeps bytes above 0x7F valid for the
    // isspace test.
    while (end > start && SDL_isspace((unsigned char)end[-1])) {
        *--end = '\0';
    }
}

int config_parse_line(char *line, char **out_name, char **out_value)
{
    *out_name = nullptr;
    *out_value = nullptr;
    char *p = line;
    while (*p && SDL_isspace((unsigned char)*p)) {
        p++;
    }
    if (!*p || *p == '#' || *p == ';') {
        return 1;
    }
    char *name = p;
    char *eq = SDL_strchr(name, '=');
    // A line with no '=', or one that starts with it such as "=5", is malformed.
    if (!eq || eq == name) {
        return 0;
    }
    *eq = '\0';
    trim_end(name);
    char *value = eq + 1;
    // Leading spaces of the value are overwritten with NULs as value moves past them, so "a = "
    // yields the value "" rather than NULL.
    while (*value && SDL_isspace((unsigned char)*value)) {
        *value++ = '\0';
    }
    trim_end(value);
    *out_name = name;
    *out_value = value;
    return 1;
}

static bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Checks the n continuation bytes after the lead; stops at the first bad one, so a NUL
// terminator is never stepped over.
static bool continuations_ok(const unsigned char *s, int n)
{
    for (int i = 1; i <= n; i++) {
        if (!is_continuation(s[i])) {
            return false;
        }
    }
    return true;
}

uint32_t utf8_next_codepoint(const char **cursor)
{
    const unsigned char *s = (const unsigned char *)*cursor;
    unsigned char b = s[0];
    if (b == 0) {
        return 0;
    }
    if (b < 0x80) {
        *cursor += 1;
        return b;
    }
    // A stray continuation byte (80 to BF) consumes only one byte, so decoding picks up again at
    // the next one.
    if (b < 0xC0) {
        *cursor += 1;
        return UTF8_INVALID;
    }
    if (b < 0xE0) {
        if (!continuations_ok(s, 1)) {
            *cursor += 1;
            return UTF8_INVALID;
        }
        *cursor += 2;
        uint32_t cp = ((uint32_t)(b & 0x1F) << 6) | (s[1] & 0x3F);
        // Overlong forms are refused after the advance: C1 BF decodes to 0x7F, which is below
        // 0x80.
        return cp < 0x80 ? UTF8_INVALID : cp;
    }
    if (b < 0xF0) {
        if (!continuations_ok(s, 2)) {
            *cursor += 1;
            return UTF8_INVALID;
        }
        *cursor += 3;
        uint32_t cp = ((uint32_t)(b & 0x0F) << 12) | ((uint32_t)(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        // A value below 0x800 is overlong; a value above 0xFFFD refuses U+FFFE and U+FFFF.
        if (cp < 0x800 || cp > 0xFFFD) {
            return UTF8_INVALID;
        }
        switch (cp) {
        case 0xD800:
        case 0xDB7F:
        case 0xDB80:
        case 0xDBFF:
        case 0xDC00:
        case 0xDF80:
        case 0xDFFF:
            return UTF8_INVALID;
        default:
            return cp;
        }
    }
    if (b < 0xF8) {
        if (!continuations_ok(s, 3)) {
            *cursor += 1;
            return UTF8_INVALID;
        }
        *cursor += 4;
        uint32_t cp = ((uint32_t)(b & 0x07) << 18) | ((uint32_t)(s[1] & 0x3F) << 12) | ((uint32_t)(s[2] & 0x3F) << 6) |
                      (s[3] & 0x3F);
        // F4 90 80 80 decodes to 0x110000, which is past the Unicode range, and is refused.
        return (cp < 0x10000 || cp > 0x10FFFF) ? UTF8_INVALID : cp;
    }
    // Leads from F8 up begin five- or six-byte forms: the whole run is skipped when its
    // continuations are there, and otherwise only the lead.
    int extra = b < 0xFC ? 4 : 5;
    *cursor += continuations_ok(s, extra) ? extra + 1 : 1;
    return UTF8_INVALID;
}

int text_control_length(const char *text)
{
    const unsigned char *p = (const unsigned char *)text;
    if (*p < 0x20 || *p == 0x7f) {
        return 1;
    }
    // p[1] is read only after p[0] matched 0xC2, so the terminator is never passed.
    return p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F ? 2 : 0;
}

char *text_escape_controls(const char *text)
{
    if (!text) {
        text = "(null)";
    }
    size_t len = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        int control = text_control_length((const char *)p);
        // In the sizing pass "a\tb" counts 1 + 4 + 1 = 6, so 7 bytes are allocated; a C1 pair adds
        // 8 and skips its second byte.
        len += control ? 4 : *p == '\\' ? 2 : 1;
        if (control == 2) {
            len += 4;
            p++;
        }
    }
    char *out = (char *)SDL_malloc(len + 1);
    if (!out) {
        SDL_OutOfMemory();
        return nullptr;
    }
    static const char hex[] = "0123456789abcdef";
    char *w = out;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        int control = text_control_length((const char *)p);
        // Each byte of a control is escaped on its own, so C2 9B becomes \xc2\x9b.
        for (int i = 0; i < control; i++) {
            *w++ = '\\';
            *w++ = 'x';
            *w++ = hex[p[i] >> 4];
            *w++ = hex[p[i] & 15];
        }
        if (control) {
            // p lands on the pair's last byte, and the loop's increment moves past it.
            p += control - 1;
        } else if (*p == '\\') {
            *w++ = '\\';
            *w++ = '\\';
        } else {
            *w++ = (char)*p;
        }
    }
    *w = '\0';
    return out;
}
