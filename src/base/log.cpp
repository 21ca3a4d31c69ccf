// log.cpp - the logger: entries from any thread are appended to a pending list under log_mutex;
// the simulation thread detaches the list once per tick and the last janitor worker
// writes it to the log file, stdout and the debugger output. Until log_configure has read the
// log.* cvars entries are kept unfiltered (only the level functions' threshold applies).
// log_mutex (recursive, like every SDL mutex) guards the pending list; output_mutex serialises
// every writer of the outputs.
#include "base/log.h"

#include <SDL.h>
#include <physfs.h>

#include <atomic>

#include "base/cvar.h"
#include "base/file.h"
#include "base/janitor.h"
#include "base/text.h"
#include "platform/platform_console.h"
#include "platform/platform_debug.h"
#include "platform/platform_fs.h"

constexpr uint32_t LOG_RATE_LIMIT = 30;
constexpr size_t LOG_LINE_STACK = 512;
constexpr const char *LOG_DEFAULT_GAMEID = "hello-SDL"; // when start-up fails before the metadata cvars exist
// The longest log.filename, in bytes: well inside what any file system takes as one name.
constexpr size_t LOG_FILENAME_MAX = 128;
constexpr const char *LOG_FILENAME_SUFFIX = ".log";

struct LogState
{
    std::atomic<bool> enabled{ false };
    std::atomic<bool> configured{ false };
    std::atomic<uint32_t> threshold{ LOG_DEBUG }; // written by log_configure before other threads exist
    SDL_mutex *log_mutex = nullptr;               // guards head, tail and the configure-time filtering
    LogEntry *head = nullptr;
    LogEntry *tail = nullptr;
    char **ignored = nullptr; // subsystems to drop, written only by log_configure
    int ignored_count = 0;
    SDL_mutex *output_mutex = nullptr; // guards file and the stdout stream
    PHYSFS_File *file = nullptr;       // closed for good after a short write
    FILE *stdout_stream = nullptr;     // NULL means stdout
    uint32_t (*clock)() = nullptr;
};

static LogState state;

// Engine storage of the log.* cvars.
static char *cvar_filename;
static char *cvar_level;
static char *cvar_filter_subsystems;
static int32_t cvar_stdout;
static int32_t cvar_stdout_color;
static int32_t cvar_timing = 1;
static int32_t cvar_level_char = 1;
static int32_t cvar_subsystem = 1;

struct LevelName
{
    const char *name;
    LogLevel level;
};
static const LevelName LEVEL_NAMES[] = {
    { "spam", LOG_SPAM },   { "debug", LOG_DEBUG },           { "info", LOG_INFO },       { "warn", LOG_WARN },
    { "error", LOG_ERROR }, { "unfiltered", LOG_UNFILTERED }, { "nothing", LOG_NOTHING },
};

static uint32_t now_ms()
{
    return state.clock ? state.clock() : SDL_GetTicks();
}

static bool is_ignored(const char *subsystem)
{
    for (int i = 0; i < state.ignored_count; i++) {
        if (SDL_strcasecmp(state.ignored[i], subsystem) == 0) {
            return true;
        }
    }
    return false;
}

static bool filtered_out(LogLevel level, const char *subsystem)
{
    return state.threshold.load(std::memory_order_relaxed) > (uint32_t)level || is_ignored(subsystem);
}

// One block for the record and both texts; text_len bytes of room for the text plus its NUL.
static LogEntry *entry_alloc(const char *subsystem, LogLevel level, size_t text_len)
{
    size_t sub_len = SDL_strlen(subsystem);
    LogEntry *e = (LogEntry *)SDL_malloc(sizeof(LogEntry) + sub_len + 1 + text_len + 1);
    if (!e) {
        return nullptr;
    }
    char *sub = (char *)(e + 1);
    SDL_memcpy(sub, subsystem, sub_len + 1);
    e->level = level;
    e->ticks = 0;
    e->color = 0;
    e->color_bold = 0;
    e->subsystem = sub;
    e->text = sub + sub_len + 1;
    e->next = nullptr;
    return e;
}

static void append(LogEntry *e)
{
    SDL_LockMutex(state.log_mutex);
    e->ticks = now_ms(); // stamped under the lock, so the list stays in time order
    if (state.tail) {
        state.tail->next = e;
    } else {
        state.head = e;
    }
    state.tail = e;
    SDL_UnlockMutex(state.log_mutex);
}

// The subsystem an entry is logged under ("???" for none), or NULL when logging is off or the
// configured filters leave the entry out.
static const char *accepted_subsystem(const char *subsystem, LogLevel level)
{
    if (!state.enabled.load(std::memory_order_acquire)) {
        return nullptr;
    }
    if (!subsystem) {
        subsystem = "???";
    }
    if (state.configured.load(std::memory_order_acquire) && filtered_out(level, subsystem)) {
        return nullptr;
    }
    return subsystem;
}

// log_enqueue with the text formatted straight into the entry (one allocation), line breaks in
// the texts it substitutes escaped (log_vformat).
static void enqueue_v(const char *subsystem, LogLevel level, const char *format, va_list args)
{
    subsystem = accepted_subsystem(subsystem, level);
    if (!subsystem) {
        return;
    }
    va_list measure;
    va_copy(measure, args);
    int need = log_vformat(nullptr, 0, format, measure);
    va_end(measure);
    if (need < 0) {
        return;
    }
    LogEntry *e = entry_alloc(subsystem, level, (size_t)need);
    if (!e) {
        return;
    }
    if (log_vformat((char *)e->text, (size_t)need + 1, format, args) != need) {
        SDL_free(e);
        return;
    }
    append(e);
}

static void enqueue_f(const char *subsystem, LogLevel level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    enqueue_v(subsystem, level, format, args);
    va_end(args);
}

static bool below_threshold(LogLevel level)
{
    return state.threshold.load(std::memory_order_relaxed) > (uint32_t)level;
}

#define LOG_LEVEL_FUNCTION(fn, lvl)                                                                                    \
    void fn(const char *subsystem, const char *format, ...)                                                            \
    {                                                                                                                  \
        if (below_threshold(lvl)) {                                                                                    \
            return;                                                                                                    \
        }                                                                                                              \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        enqueue_v(subsystem, lvl, format, args);                                                                       \
        va_end(args);                                                                                                  \
    }

static void free_ignored()
{
    for (int i = 0; i < state.ignored_count; i++) {
        SDL_free(state.ignored[i]);
    }
    SDL_free(state.ignored);
    state.ignored = nullptr;
    state.ignored_count = 0;
}

// The gameid (LOG_DEFAULT_GAMEID when it is empty) as a file name inside logs/: path
// separators, drive colons and control characters (each byte of a C1 one) become "_", and so
// does a name that is "." or ".."; a gameid too long for LOG_FILENAME_MAX is cut, at a
// character's start, and one that leaves nothing then (a run of continuation bytes) is
// LOG_DEFAULT_GAMEID too.
static char *default_filename()
{
    const char *gameid = nullptr;
    CvarType type;
    char **storage = (char **)cvar_find("game_metadata.gameid", &type, nullptr);
    if (storage && type == CVAR_STRING) {
        gameid = *storage;
    }
    if (!gameid || !*gameid) {
        gameid = LOG_DEFAULT_GAMEID;
    }
    size_t suffix_len = SDL_strlen(LOG_FILENAME_SUFFIX);
    size_t id_len = SDL_strlen(gameid);
    if (id_len > LOG_FILENAME_MAX - suffix_len) {
        id_len = LOG_FILENAME_MAX - suffix_len;
        while (id_len > 0 && ((unsigned char)gameid[id_len] & 0xC0) == 0x80) {
            id_len--;
        }
        if (id_len == 0) {
            gameid = LOG_DEFAULT_GAMEID;
            id_len = SDL_strlen(gameid);
        }
    }
    char *name = alloc_printf("%.*s%s", (int)id_len, gameid, LOG_FILENAME_SUFFIX);
    if (!name) {
        return nullptr;
    }
    bool dots = (id_len == 1 && name[0] == '.') || (id_len == 2 && name[0] == '.' && name[1] == '.');
    for (size_t i = 0; i < id_len; i++) {
        char c = name[i];
        int control = text_control_length(name + i); // the suffix follows: a C1 control can't straddle it
        if (control == 2) {
            name[i++] = '_'; // both bytes of a C1 control
        }
        if (dots || c == '/' || c == '\\' || c == ':' || control) {
            name[i] = '_';
        }
    }
    return name;
}

static bool production_build()
{
    CvarType type;
    int32_t *storage = (int32_t *)cvar_find("game_metadata.deployment", &type, nullptr);
    return storage && type == CVAR_BOOL && cvar_read_bool(storage);
}

static bool register_cvars(bool production, bool console)
{
    char *filename = default_filename();
    if (!filename) {
        SDL_OutOfMemory();
        return false;
    }
    bool ok =
        cvar_create_string("log.filename", "filename to write log data to", &cvar_filename, filename) &&
        cvar_create_string("log.level",
                           "One of [spam, debug, info, warn, error, unfiltered, nothing]. Filter out everything "
                           "less than.",
                           &cvar_level, production ? "info" : "debug") &&
        cvar_create_string("log.filter_subsystems", "Comma-separated list of subsystems to ignore logging for",
                           &cvar_filter_subsystems, "") &&
        cvar_create_bool("log.stdout", "True if we should write logs to stdout", &cvar_stdout, !production) &&
        cvar_create_bool("log.timing", "True if we should include the timing in the log output", &cvar_timing, true) &&
        cvar_create_bool("log.level_char", "True if we should include the logging level character in the log output",
                         &cvar_level_char, true) &&
        cvar_create_bool("log.subsystem", "True if we should include the subsystem name in the log output",
                         &cvar_subsystem, true) &&
        cvar_create_bool("log.stdout_color", "True if we should colorize logs sent to stdout", &cvar_stdout_color,
                         console);
    SDL_free(filename);
    return ok;
}

// A plain file name (no "/" or backslash, no C0, DEL or C1 control) ending in ".log", of at most
// LOG_FILENAME_MAX bytes. The log file is opened for writing (truncated) in the write
// directory, where a path could name a save, the game's own code or the executable's
// neighbours; inside logs/ the engine's other files (the console history, puts.txt, the
// exceptions/ folder) end otherwise; and a name too long to open would leave the run unlogged.
static bool plain_file_name(const char *name)
{
    if (!file_path_confined(name) || SDL_strchr(name, '/')) {
        return false;
    }
    size_t len = SDL_strlen(name), suffix_len = SDL_strlen(LOG_FILENAME_SUFFIX);
    if (len <= suffix_len || len > LOG_FILENAME_MAX || SDL_strcmp(name + len - suffix_len, LOG_FILENAME_SUFFIX) != 0) {
        return false;
    }
    for (const char *p = name; *p; p++) {
        if (text_control_length(p)) {
            return false;
        }
    }
    return true;
}

// Keeps log.filename, from whichever source set it, a file of its own inside logs/: any other
// value is replaced by the default with one warning. False when out of memory.
static bool confine_filename()
{
    if (plain_file_name(cvar_filename)) {
        return true;
    }
    char *fallback = default_filename();
    char *shown = text_escape_controls(cvar_filename ? cvar_filename : "");
    bool ok = fallback && shown && cvar_set_by_name("log.filename", fallback) == 1;
    if (ok) {
        log_warn("Engine",
                 "Cvar log.filename value '%s' is not a file name inside logs/ ending in '%s', of at most %u bytes. "
                 "Defaulting to '%s'.",
                 shown, LOG_FILENAME_SUFFIX, (unsigned)LOG_FILENAME_MAX, fallback);
    } else {
        SDL_OutOfMemory();
    }
    SDL_free(fallback);
    SDL_free(shown);
    return ok;
}

static void apply_level(bool production)
{
    for (const LevelName &l : LEVEL_NAMES) {
        if (cvar_level && SDL_strcmp(cvar_level, l.name) == 0) {
            state.threshold.store(l.level);
            return;
        }
    }
    const char *fallback = production ? "info" : "debug";
    log_error("Engine", "Cvar log.level value '%s' is unknown. Defaulting to '%s'.", cvar_level ? cvar_level : "",
              fallback);
    state.threshold.store(production ? LOG_INFO : LOG_DEBUG);
}

static bool add_ignored(const char *name)
{
    if (is_ignored(name)) {
        return true;
    }
    char **grown = (char **)SDL_realloc(state.ignored, sizeof(char *) * (size_t)(state.ignored_count + 1));
    if (!grown) {
        return false;
    }
    state.ignored = grown;
    char *copy = alloc_printf("%s", name);
    if (!copy) {
        return false;
    }
    state.ignored[state.ignored_count++] = copy;
    return true;
}

static bool apply_filter_subsystems()
{
    free_ignored();
    if (!cvar_filter_subsystems || !*cvar_filter_subsystems) {
        return true;
    }
    char *list = alloc_printf("%s", cvar_filter_subsystems);
    if (!list) {
        return false;
    }
    bool ok = true;
    char *piece = list;
    while (piece && ok) {
        char *comma = SDL_strchr(piece, ',');
        if (comma) {
            *comma = '\0';
        }
        while (*piece == ' ') {
            piece++;
        }
        char *end = piece + SDL_strlen(piece);
        while (end > piece && end[-1] == ' ') {
            *--end = '\0';
        }
        if (*piece) {
            ok = add_ignored(piece);
        }
        piece = comma ? comma + 1 : nullptr;
    }
    SDL_free(list);
    return ok;
}

static void open_file()
{
    if (!cvar_filename || !*cvar_filename || !PHYSFS_isInit()) {
        return;
    }
    char *path = alloc_printf("logs/%s", cvar_filename);
    if (!path) {
        return;
    }
    // Made an empty regular file first, the way game writes open theirs (non-blocking, never
    // through a link): a named pipe there would block PhysicsFS's open for good, before any
    // window, and a link would truncate what it names.
    const char *root = PHYSFS_getWriteDir();
    if (!root || platform_empty_file_below(root, path) != 0) {
        log_error("Engine", "Failed to open logfile '%s' (%s)", path, root ? SDL_GetError() : "no write directory");
        log_error("Engine", "Continuing on without log file, hoping this log info is going elsewhere, too.");
        SDL_free(path);
        return;
    }
    PHYSFS_File *f = PHYSFS_openWrite(path);
    if (f) {
        SDL_LockMutex(state.output_mutex);
        if (state.file) {
            PHYSFS_close(state.file);
        }
        state.file = f;
        SDL_UnlockMutex(state.output_mutex);
    } else {
        log_error_physfs("Failed to open logfile '%s'", path);
        log_error("Engine", "Continuing on without log file, hoping this log info is going elsewhere, too.");
    }
    SDL_free(path);
}

// Drops what the configured threshold and subsystem list refuse, keeping the tail right.
static void filter_pending()
{
    LogEntry **link = &state.head;
    state.tail = nullptr;
    while (*link) {
        LogEntry *e = *link;
        if (filtered_out(e->level, e->subsystem)) {
            *link = e->next;
            SDL_free(e);
        } else {
            state.tail = e;
            link = &e->next;
        }
    }
}

// A closed standard output (piped into a program that has exited) stops the stdout copy; the
// log file and the exit status are unaffected.
static bool stdout_failed = false;

static void write_stdout(const char *line, const LogEntry *e)
{
    if (stdout_failed) {
        return;
    }
    FILE *out = state.stdout_stream ? state.stdout_stream : stdout;
    int color = e->color ? e->color : log_level_color(e->level);
    if (cvar_read_bool(&cvar_stdout_color) && color) {
        fprintf(out, "\33[%d%sm%s\33[m\n", color, e->color && e->color_bold ? ";1" : "", line);
    } else {
        fprintf(out, "%s\n", line);
    }
    if (fflush(out) != 0 || ferror(out)) {
        clearerr(out);
        stdout_failed = true;
    }
}

// Output lock held.
static void write_file(const char *line, size_t len)
{
    if (!state.file) {
        return;
    }
    if (PHYSFS_writeBytes(state.file, line, len) != (PHYSFS_sint64)len ||
        PHYSFS_writeBytes(state.file, "\r\n", 2) != 2) {
        PHYSFS_close(state.file);
        state.file = nullptr;
        log_error_physfs("Failed to write log file! Giving up on further logging to this file.");
    }
}

static void write_entry(const LogEntry *e, LogLineOptions options)
{
    char stack[LOG_LINE_STACK];
    char *formatted = stack;
    int len = log_format_line(stack, sizeof stack, e, options);
    if (len < 0) {
        return;
    }
    if ((size_t)len >= sizeof stack) {
        formatted = (char *)SDL_malloc((size_t)len + 1);
        if (!formatted || log_format_line(formatted, (size_t)len + 1, e, options) != len) {
            SDL_free(formatted);
            return;
        }
    }
    size_t line_len = (size_t)len;
    char *line = log_escape_controls(formatted, &line_len);
    if (line) {
        write_file(line, line_len);
        if (cvar_read_bool(&cvar_stdout)) {
            write_stdout(line, e);
        }
        platform_debug_output(line);
    }
    if (line != formatted) {
        SDL_free(line);
    }
    if (formatted != stack) {
        SDL_free(formatted);
    }
}

bool log_init()
{
    state.configured.store(false);
    free_ignored();
    log_free_entries(state.head);
    state.head = state.tail = nullptr;
    state.threshold.store(LOG_DEBUG);
    cvar_stdout = 0;
    cvar_stdout_color = 0;
    cvar_timing = cvar_level_char = cvar_subsystem = 1;
    if (!state.log_mutex) {
        state.log_mutex = SDL_CreateMutex();
    }
    if (!state.output_mutex) {
        state.output_mutex = SDL_CreateMutex();
    }
    if (!state.log_mutex || !state.output_mutex) {
        return false;
    }
    state.enabled.store(true, std::memory_order_release);
    int year, month, day, hour, minute, second;
    local_datetime(&year, &month, &day, &hour, &minute, &second);
    log_unfiltered("Engine", "Log started at %d/%d/%d %d:%d:%d", year, month, day, hour, minute, second);
    log_unfiltered("Engine", "Platform: %s", SDL_GetPlatform());
    return true;
}

bool log_configure()
{
    bool production = production_build();
    bool console = platform_stdout_is_console();
    if (!register_cvars(production, console) || !confine_filename()) {
        return false;
    }
    cvar_lock("log.filename");
    cvar_lock("log.level");
    cvar_lock("log.filter_subsystems");
    apply_level(production);
    if (!apply_filter_subsystems()) {
        SDL_OutOfMemory();
        return false;
    }
    open_file();
    SDL_LockMutex(state.log_mutex);
    state.configured.store(true, std::memory_order_release);
    filter_pending();
    SDL_UnlockMutex(state.log_mutex);
    return true;
}

void log_shutdown()
{
    if (!state.enabled.load()) {
        return;
    }
    log_unfiltered("Engine", "Logging shutting down");
    LogEntry *rest = log_take_pending();
    log_write_entries(rest);
    log_free_entries(rest);
    SDL_LockMutex(state.output_mutex);
    if (state.file) {
        PHYSFS_close(state.file);
        state.file = nullptr;
    }
    SDL_UnlockMutex(state.output_mutex);
    state.enabled.store(false, std::memory_order_release);
    state.configured.store(false);
    SDL_DestroyMutex(state.log_mutex);
    SDL_DestroyMutex(state.output_mutex);
    state.log_mutex = nullptr;
    state.output_mutex = nullptr;
    free_ignored();
    state.threshold.store(LOG_DEBUG);
}

void log_shutdown_for_exit()
{
    if (!state.enabled.load()) {
        return;
    }
    log_unfiltered("Engine", "Logging shutting down");
    LogEntry *rest = log_take_pending();
    log_write_entries(rest);
    log_free_entries(rest);
    // The output lock stays held: nothing another thread logs can follow the last line.
    // The file is flushed, not closed: closing takes PhysicsFS's lock, which a thread stuck in
    // an open (of a named pipe, say) holds for good, and the process ends next anyway.
    SDL_LockMutex(state.output_mutex);
    if (state.file) {
        PHYSFS_flush(state.file);
    }
}

void log_finish()
{
    if (state.enabled.load() && !state.configured.load()) {
        log_configure();
    }
    log_shutdown();
}

LOG_LEVEL_FUNCTION(log_spam, LOG_SPAM)
LOG_LEVEL_FUNCTION(log_debug, LOG_DEBUG)
LOG_LEVEL_FUNCTION(log_info, LOG_INFO)
LOG_LEVEL_FUNCTION(log_warn, LOG_WARN)
LOG_LEVEL_FUNCTION(log_error, LOG_ERROR)
LOG_LEVEL_FUNCTION(log_unfiltered, LOG_UNFILTERED)

void log_error_physfs(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *text = alloc_vprintf(format, args);
    va_end(args);
    // Taken even when the text can't be made: reading the error clears it for the next caller.
    const char *reason = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    if (text) {
        enqueue_f("Engine", LOG_ERROR, "%s (%s)", text, reason ? reason : "no error");
        SDL_free(text);
    }
}

void log_ratelimited(uint32_t *counter, const char *subsystem, LogLevel level, const char *format, ...)
{
    std::atomic_ref<uint32_t> count(*counter);
    if (count.load(std::memory_order_relaxed) >= LOG_RATE_LIMIT) {
        return;
    }
    uint32_t n = count.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n > LOG_RATE_LIMIT) {
        return; // another thread took the last place meanwhile
    }
    // Held across both appends, so no other entry falls between the last line and the note.
    bool last = n == LOG_RATE_LIMIT && state.enabled.load();
    if (last) {
        SDL_LockMutex(state.log_mutex);
    }
    if (!below_threshold(level)) {
        va_list args;
        va_start(args, format);
        enqueue_v(subsystem, level, format, args);
        va_end(args);
    }
    if (last) {
        log_enqueue(subsystem, level, "(Too many logs entries like this, not logging it again.)");
        SDL_UnlockMutex(state.log_mutex);
    }
}

// A ready text into one entry, with the colour of its stdout copy.
static void enqueue_text(const char *subsystem, LogLevel level, const char *text, uint8_t color, uint8_t bold)
{
    subsystem = accepted_subsystem(subsystem, level);
    if (!subsystem) {
        return;
    }
    size_t len = SDL_strlen(text);
    LogEntry *e = entry_alloc(subsystem, level, len);
    if (!e) {
        return;
    }
    SDL_memcpy((char *)e->text, text, len + 1);
    e->color = color;
    e->color_bold = bold;
    append(e);
}

void log_enqueue(const char *subsystem, LogLevel level, const char *text)
{
    enqueue_text(subsystem, level, text ? text : "(null)", 0, 0);
}

// "\33[3Nm" or "\33[3N;1m" with N from 0 to 7; false for anything else.
static bool parse_color_escape(const char *escape, uint8_t *color, uint8_t *bold)
{
    if (!escape || escape[0] != '\33' || escape[1] != '[' || escape[2] != '3' || escape[3] < '0' || escape[3] > '7') {
        return false;
    }
    *color = (uint8_t)(30 + (escape[3] - '0'));
    *bold = SDL_strcmp(escape + 4, ";1m") == 0;
    return *bold || SDL_strcmp(escape + 4, "m") == 0;
}

void log_enqueue_colored(const char *subsystem, LogLevel level, const char *text, const char *escape)
{
    uint8_t color = 0, bold = 0;
    if (!parse_color_escape(escape, &color, &bold)) {
        color = bold = 0;
    }
    enqueue_text(subsystem, level, text ? text : "(null)", color, bold);
}

LogEntry *log_take_pending()
{
    if (!state.log_mutex) {
        return nullptr;
    }
    SDL_LockMutex(state.log_mutex);
    LogEntry *list = state.head;
    state.head = state.tail = nullptr;
    SDL_UnlockMutex(state.log_mutex);
    return list;
}

void log_write_entries(const LogEntry *list)
{
    if (!list || !state.output_mutex) {
        return;
    }
    SDL_LockMutex(state.output_mutex);
    for (const LogEntry *e = list; e; e = e->next) {
        // Read per line: scripts may switch these while a batch is being written.
        LogLineOptions options = { cvar_read_bool(&cvar_level_char), cvar_read_bool(&cvar_timing),
                                   cvar_read_bool(&cvar_subsystem) };
        write_entry(e, options);
    }
    SDL_UnlockMutex(state.output_mutex);
}

void log_free_entries(LogEntry *list)
{
    while (list) {
        LogEntry *next = list->next;
        SDL_free(list);
        list = next;
    }
}

void log_publish_job(void *list)
{
    log_write_entries((const LogEntry *)list);
    log_free_entries((LogEntry *)list);
}

void log_publish(LogEntry *list)
{
    if (!list) {
        return;
    }
    if (!janitor_submit(log_publish_job, list, -1, false)) {
        static uint32_t refused;
        log_ratelimited(&refused, "Engine", LOG_ERROR,
                        "Failed to start janitor job to publish logs, have to do it immediately on the simulation "
                        "thread...");
        log_publish_job(list);
    }
}

void log_set_clock(uint32_t (*clock)())
{
    state.clock = clock;
}

void log_set_stdout_stream(FILE *stream)
{
    state.stdout_stream = stream;
}
