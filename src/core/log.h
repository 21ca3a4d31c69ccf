// log.h - printf-style logging with a level and a subsystem, from any thread. Entries are
// queued under a mutex; once per tick the simulation thread takes them and the low-priority
// janitor worker writes them to the log file, stdout and the debugger output.
#pragma once

#include <SDL_stdinc.h> // for SDL_PRINTF_FORMAT_STRING
#include <cstdint>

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
};

bool log_init(); // main thread, right after SDL_Init; false when the mutex can't be made
bool log_configure(); // registers and applies the log.* cvars; false on failure
void log_shutdown();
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

// Publishing: the simulation thread takes the pending list once per tick.
LogEntry *log_take_pending(); // oldest first, or NULL
void log_write_entries(const LogEntry *list);
void log_free_entries(LogEntry *list);
void log_publish_job(void *list); // janitor job: write, then free
