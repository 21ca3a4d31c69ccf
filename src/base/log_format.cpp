// log_format.cpp - the text of one log line and the level tables. Pure: any thread.
#include "base/log.h"

#include <SDL.h>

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
