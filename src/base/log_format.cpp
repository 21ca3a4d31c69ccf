// log_format.cpp - the text of one log line, the level functions' formatter (which keeps a line
// break in a text it substitutes from starting a line of its own), the escaper of the control
// characters in a line the writer is about to write, and the level tables. Pure: any thread.
#include "base/log.h"

#include <SDL.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring> // for strspn

#include "base/text.h"

// The longest conversion the formatter takes apart ("%-+ #0*.*lld" and the like need far less).
constexpr size_t LOG_SPEC_MAX = 32;
// A conversion's text is made here when it fits, else in a block of its own.
constexpr size_t LOG_PIECE_STACK = 256;
// The digits of an escaped byte, \xNN.
static const char HEX_DIGITS[] = "0123456789abcdef";

char log_level_char(LogLevel level)
{
    switch (level) {
    case LOG_SPAM:
        return '.';
    case LOG_DEBUG:
        return '?';
    case LOG_INFO:
        return '-';
    case LOG_WARN:
        return '#';
    case LOG_ERROR:
        return '!';
    case LOG_UNFILTERED:
        return '*';
    default:
        return '?';
    }
}

int log_level_color(LogLevel level)
{
    switch (level) {
    case LOG_SPAM:
        return 90;
    case LOG_DEBUG:
        return 92;
    case LOG_INFO:
        return 97;
    case LOG_WARN:
        return 93;
    case LOG_ERROR:
        return 91;
    case LOG_UNFILTERED:
        return 96;
    default:
        return 0;
    }
}

int log_format_line(char *out, size_t cap, const LogEntry *entry, LogLineOptions options)
{
    char level_part[4] = "";
    char time_part[16] = "";
    if (options.level_char) {
        SDL_snprintf(level_part, sizeof level_part, "%c ", log_level_char(entry->level));
    }
    if (options.timing) {
        SDL_snprintf(time_part, sizeof time_part, "%.6u ", (unsigned)(entry->ticks / 1000));
    }
    return SDL_snprintf(out, cap, "%s%s%s%s%s%s", level_part, time_part, options.subsystem ? "[" : "",
                        options.subsystem ? entry->subsystem : "", options.subsystem ? "] " : "", entry->text);
}

// The bytes of a control character at p that the outputs get escaped, 0 for a byte kept: tabs
// and line feeds stay (the engine's own reports span lines, and so do scripts' texts); a line
// feed in text the level functions substituted into their format was escaped as the entry was
// made (log_vformat).
static int escaped_control(const char *p)
{
    return *p == '\t' || *p == '\n' ? 0 : text_control_length(p);
}

char *log_escape_controls(char *line, size_t *len)
{
    size_t grown = 0;
    for (size_t i = 0; i < *len;) {
        int n = escaped_control(line + i);
        grown += (size_t)n * 3;
        i += n ? (size_t)n : 1;
    }
    if (grown == 0) {
        return line;
    }
    char *out = (char *)SDL_malloc(*len + grown + 1);
    if (!out) {
        return nullptr;
    }
    size_t w = 0;
    for (size_t i = 0; i < *len;) {
        int n = escaped_control(line + i);
        if (n == 0) {
            out[w++] = line[i++];
        }
        for (; n > 0; n--, i++) {
            unsigned char c = (unsigned char)line[i];
            out[w++] = '\\';
            out[w++] = 'x';
            out[w++] = HEX_DIGITS[c >> 4];
            out[w++] = HEX_DIGITS[c & 15];
        }
    }
    out[w] = '\0';
    *len = w;
    return out;
}

// The bytes of a line break at p, 0 for none: LF, VT, FF and CR, NEL (U+0085) and the Unicode
// line and paragraph separators (U+2028, U+2029), which editors and pages break lines at.
static int line_break_length(const unsigned char *p)
{
    if (*p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
        return 1;
    }
    if (p[0] == 0xC2 && p[1] == 0x85) {
        return 2;
    }
    return p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9) ? 3 : 0;
}

// Where the formatted text goes: at most cap - 1 bytes of it and a NUL; len counts them all.
struct LogOut
{
    char *at;
    size_t cap;
    size_t len;
};

static void put(LogOut *o, const char *bytes, size_t n)
{
    if (o->len + 1 < o->cap) {
        size_t room = o->cap - 1 - o->len;
        SDL_memcpy(o->at + o->len, bytes, n < room ? n : room);
    }
    o->len += n;
}

// The bytes with each byte of every line break in them written as \xNN.
static void put_escaped(LogOut *o, const char *bytes, size_t n)
{
    size_t kept = 0;
    for (size_t i = 0; i < n;) {
        int k = line_break_length((const unsigned char *)bytes + i);
        if (k == 0 || i + (size_t)k > n) {
            i++;
            continue;
        }
        put(o, bytes + kept, i - kept);
        for (int j = 0; j < k; j++, i++) {
            unsigned char c = (unsigned char)bytes[i];
            const char escape[4] = { '\\', 'x', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 15] };
            put(o, escape, sizeof escape);
        }
        kept = i;
    }
    put(o, bytes + kept, n - kept);
}

// One conversion, spec ("%", flags, width, precision, length and the letter, NUL-ended), made
// with the media layer's formatter into the text and handed to o; its star arguments (n of
// them) come before value. For a text or a character, a line break in it is escaped. False
// when it can't be formatted.
template <typename T>
static bool put_conversion(LogOut *o, const char *spec, const int *stars, int n, bool escape, T value)
{
    char stack[LOG_PIECE_STACK];
    char *piece = stack;
    int len = 0;
    for (int pass = 0; pass < 2; pass++) {
        size_t cap = pass == 0 ? sizeof stack : (size_t)len + 1;
        len = n == 0   ? SDL_snprintf(piece, cap, spec, value)
              : n == 1 ? SDL_snprintf(piece, cap, spec, stars[0], value)
                       : SDL_snprintf(piece, cap, spec, stars[0], stars[1], value);
        if (len < 0 || (size_t)len < sizeof stack || pass == 1) {
            break;
        }
        piece = (char *)SDL_malloc((size_t)len + 1);
        if (!piece) {
            return false;
        }
    }
    if (len >= 0) {
        escape ? put_escaped(o, piece, (size_t)len) : put(o, piece, (size_t)len);
    }
    if (piece != stack) {
        SDL_free(piece);
    }
    return len >= 0;
}

// A whole number's argument, read as its length modifier says (hh and h come promoted to int).
template <typename Int, typename Long, typename LongLong, typename Max, typename Size>
static bool put_whole(LogOut *o, const char *spec, const char *length, const int *stars, int n, va_list *args)
{
    if (length[0] == 'l' && length[1] == 'l') {
        return put_conversion(o, spec, stars, n, false, va_arg(*args, LongLong));
    }
    switch (length[0]) {
    case 'l':
        return put_conversion(o, spec, stars, n, false, va_arg(*args, Long));
    case 'j':
        return put_conversion(o, spec, stars, n, false, va_arg(*args, Max));
    case 'z':
    case 't':
        return put_conversion(o, spec, stars, n, false, va_arg(*args, Size));
    default:
        return put_conversion(o, spec, stars, n, false, va_arg(*args, Int));
    }
}

// The argument of one conversion, read by its length modifier and letter, and formatted.
static bool put_argument(LogOut *o, const char *spec, const char *length, char letter, const int *stars, int n,
                         va_list *args)
{
    switch (letter) {
    case 'd':
    case 'i':
        return put_whole<int, long, long long, intmax_t, ptrdiff_t>(o, spec, length, stars, n, args);
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return put_whole<unsigned, unsigned long, unsigned long long, uintmax_t, size_t>(o, spec, length, stars, n,
                                                                                         args);
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (length[0] == 'L') {
            return put_conversion(o, spec, stars, n, false, va_arg(*args, long double));
        }
        return put_conversion(o, spec, stars, n, false, va_arg(*args, double));
    case 'c':
        return length[0] == '\0' && put_conversion(o, spec, stars, n, true, va_arg(*args, int));
    case 's':
        return length[0] == '\0' && put_conversion(o, spec, stars, n, true, va_arg(*args, const char *));
    case 'p':
        return length[0] == '\0' && put_conversion(o, spec, stars, n, false, va_arg(*args, void *));
    default:
        return false; // %n, wide texts and unknown letters: the line is dropped
    }
}

// The conversion at *p (just past its '%') formatted into o, *p moved past it.
static bool put_spec(LogOut *o, const char **p, va_list *args)
{
    const char *at = *p;
    int stars[2], n = 0;
    at += strspn(at, "-+ #0'");
    for (int part = 0; part < 2; part++) { // the width, then the precision after its '.'
        if (part == 1 && *at != '.') {
            break;
        }
        at += part;
        if (*at == '*') {
            stars[n++] = va_arg(*args, int);
            at++;
        } else {
            at += strspn(at, "0123456789");
        }
    }
    const char *length = at;
    at += strspn(at, "hlLjzt");
    char letter = *at;
    size_t spec_len = (size_t)(at - *p) + 2; // '%' and the letter
    if (letter == '\0' || at - length > 2 || spec_len >= LOG_SPEC_MAX) {
        return false;
    }
    char spec[LOG_SPEC_MAX], length_text[3] = { 0, 0, 0 };
    spec[0] = '%';
    SDL_memcpy(spec + 1, *p, spec_len - 1);
    spec[spec_len] = '\0';
    SDL_memcpy(length_text, length, (size_t)(at - length));
    *p = at + 1;
    return put_argument(o, spec, length_text, letter, stars, n, args);
}

int log_vformat(char *out, size_t cap, const char *format, va_list args)
{
    LogOut o = { out, out ? cap : 0, 0 };
    va_list ap;
    va_copy(ap, args);
    bool ok = true;
    for (const char *p = format; ok && *p;) {
        const char *percent = SDL_strchr(p, '%');
        size_t plain = percent ? (size_t)(percent - p) : SDL_strlen(p);
        put(&o, p, plain); // the format's own text keeps its line feeds
        p += plain;
        if (!percent) {
            break;
        }
        p++;
        if (*p == '%') {
            put(&o, "%", 1);
            p++;
        } else {
            ok = put_spec(&o, &p, &ap);
        }
    }
    va_end(ap);
    if (o.cap) {
        o.at[o.len < o.cap ? o.len : o.cap - 1] = '\0';
    }
    return ok && o.len <= (size_t)INT32_MAX ? (int)o.len : -1;
}
