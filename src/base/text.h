// text.h - small text helpers shared by the engine: formatting into a fresh allocation,
// the `name = value` line parser of cvar and metadata files, and the UTF-8 decoder of labels.
// No shared state: any thread.
#pragma once

#include <cstdarg>
#include <cstdint>

#include <SDL_stdinc.h> // for SDL_PRINTF_VARARG_FUNC

// Formats into an allocation of exactly the needed size (caller frees with SDL_free);
// NULL when allocation fails.
char *alloc_printf(const char *format, ...) SDL_PRINTF_VARARG_FUNC(1);
char *alloc_vprintf(const char *format, va_list args);

// Splits one line in place. Returns 1 with name and value set for a pair, 1 with both NULL
// for a blank or comment line ('#' or ';' first), and 0 for a malformed line.
int config_parse_line(char *line, char **out_name, char **out_value);

constexpr uint32_t UTF8_INVALID = 0xFFFFFFFFu;

// Decodes the character at *cursor and advances it; 0 at the terminator (no advance),
// UTF8_INVALID for a malformed or refused sequence (advancing past what was examined).
uint32_t utf8_next_codepoint(const char **cursor);

// The number of bytes of the control character at text, 0 for none: C0 (the terminator
// included) and DEL, and a C1 control written in UTF-8 (U+0080 to U+009F, C2 80 to C2 9F),
// which terminals take as escapes too (U+009B starts a sequence as ESC [ does).
int text_control_length(const char *text);

// Copies text into a fresh allocation (caller frees with SDL_free) with control characters
// (below 0x20, 0x7f, and the C1 controls U+0080 to U+009F in UTF-8, each byte) written as \xNN
// and backslashes doubled, so text from a game's files
// can't move the cursor, recolour or retitle the terminal it is printed to. NULL when
// allocation fails; "(null)" for NULL.
char *text_escape_controls(const char *text);
