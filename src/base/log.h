// log.h - printf-style logging with a level and a subsystem, from any thread. Entries are
// queued under a mutex; once per tick the simulation thread takes them and the last
// janitor worker writes them to the log file, stdout and the debugger output.
#pragma once

#include <SDL_stdinc.h> // for SDL_PRINTF_FORMAT_STRING
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum LogLevel : uint32_t
{
    LOG_SPAM = 0,
    LOG_DEBUG = 1,
    LOG_INFO = 2,
    LOG_WARN = 3,
    LOG_ERROR = 4,
    LOG_UNFILTERED = 0x7ffffffe,
    LOG_NOTHING = 0x7fffffff, // a threshold only, never an entry's level
};

// One allocation holding the fields and both texts: one SDL_free releases it.
struct LogEntry
{
    LogLevel level;
    uint32_t ticks; // SDL_GetTicks() when appended
    const char *subsystem;
    const char *text;
    LogEntry *next;
    // The colour of the stdout copy when stdout is coloured: an ANSI foreground code (30-37),
    // bold or not; 0 for the level's own. The log file and the debugger get the text alone.
    uint8_t color;
    uint8_t color_bold;
};

// Main thread, right after SDL_Init; false (SDL_GetError) when a mutex can't be made.
bool log_init();
// Main thread, once in start-up after the cvar files and the write directory: registers and
// applies the log.* cvars and opens the log file. False (SDL_GetError) when a cvar can't be
// registered or memory runs out; a log file that can't be opened is only logged. A log.filename
// that is not a plain file name (for logs/) is replaced by the default with a warning.
bool log_configure();
// Main thread, after the workers have stopped: logs "Logging shutting down", writes and frees
// what is pending and closes the file.
void log_shutdown();
// Any thread, right before the process ends while other threads still run: logs "Logging
// shutting down", writes what is pending, flushes the file and keeps the output lock so nothing
// is written after. Takes no PhysicsFS lock (the file is left for the exit to close), so a
// thread stuck inside PhysicsFS can't hold it up. Frees nothing else.
void log_shutdown_for_exit();
void log_finish(); // configures when not yet configured, then shuts down

// Any thread. Filtered levels return before formatting.
void log_spam(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_debug(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_info(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_warn(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_error(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);
void log_unfiltered(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);
// "<text> (<PhysicsFS's last error>)" at level error under "Engine".
void log_error_physfs(SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(1);
// Logs at most 30 times per call site (counter is a static of the caller, starting at 0).
void log_ratelimited(uint32_t *counter, const char *subsystem, LogLevel level,
                     SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(4);
void log_enqueue(const char *subsystem, LogLevel level, const char *text);
// log_enqueue of a line whose stdout copy is coloured by escape, a terminal colour escape
// ("\33[31m", or "\33[31;1m" for bold); any other escape leaves the level's colour.
void log_enqueue_colored(const char *subsystem, LogLevel level, const char *text, const char *escape);

// Publishing: the simulation thread takes the pending list once per tick.
LogEntry *log_take_pending(); // oldest first, or NULL; any thread
// Writes each entry to the log file, stdout and the debugger output. Serialised by an output
// lock, so the fallback write of log_publish never interleaves with a worker's. Any thread.
void log_write_entries(const LogEntry *list);
void log_free_entries(LogEntry *list);
void log_publish_job(void *list); // janitor job: write, then free
// Simulation thread, once per tick after the script side has seen the entries: hands the list
// to the last janitor worker; when that is refused, logs the refusal (rate-limited) and
// writes and frees the list itself. Takes ownership of the list; NULL does nothing.
void log_publish(LogEntry *list);

// The pure line formatter: the level character, the whole seconds and the subsystem, each when
// its switch is on, then the text. Writes at most cap bytes with a NUL and returns the line's
// length (not counting the NUL), as snprintf does; negative when it can't be formatted.
struct LogLineOptions
{
    bool level_char;
    bool timing;
    bool subsystem;
};
int log_format_line(char *out, size_t cap, const LogEntry *entry, LogLineOptions options);
// The line (len bytes) with each byte of every control character but tab and line feed (C0,
// DEL, C1) written as \xNN, and *len set to the new length: line itself when it holds none,
// else a new NUL-ended block (caller frees with SDL_free); NULL when out of memory. Lines
// quote text from outside (a server's header values, paths from a game's data files, a bad
// replay line), whose escapes would retitle or recolour a terminal and whose carriage returns
// would write over the line before them: the writer escapes every line with this, once, so no
// caller can forget. The stdout copy's colour is added after.
char *log_escape_controls(char *line, size_t *len);
// The level functions' formatter: vsnprintf, but with every line break (LF, VT, FF, CR, NEL,
// U+2028, U+2029) in a text or character substituted for %s or %c written as \xNN for each of
// its bytes, so a path or header value from outside can't start a line of its own; the
// format's own text keeps its line feeds. Writes at most cap bytes with a NUL (out may be NULL
// when cap is 0) and returns the whole length; negative for a conversion it doesn't take (%n,
// wide texts).
int log_vformat(char *out, size_t cap, const char *format, va_list args);
char log_level_char(LogLevel level); // '?' for an unknown level
int log_level_color(LogLevel level); // the stdout colour code, 0 for none

// Test seams. A NULL clock restores SDL_GetTicks; a NULL stream restores stdout.
void log_set_clock(uint32_t (*clock)());
void log_set_stdout_stream(FILE *stream);
