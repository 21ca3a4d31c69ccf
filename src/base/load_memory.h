// load_memory.h - what the engine remembers of the game's files, for every kind the gate reads
// (game_file.h): a file that is missing, is no regular file or was refused (too large, or what
// it holds could not be decoded), and what a header said of one that loads (an image's size),
// each by its key and the version it had. A failure is named in the log once, when it is first
// remembered, whatever was logged before it; what is remembered is not asked of the file system
// again until LOAD_MEMORY_RECHECK_MS have passed, and then only with one look (a path's status,
// a file's size and modification time): a refusal stands while the file is as it was, and a
// file that appears, disappears or changes is forgotten and loaded again.
// At most LOAD_MEMORY_MAX_ENTRIES files (LOAD_MEMORY_MAX_KEY_BYTES of keys) are remembered; to
// make room, the one used least recently is forgotten, but never one used in the last
// LOAD_MEMORY_SPARE_MS: a game that names more failing files at once than the memory holds
// keeps those it holds, and only the files past them are looked for each time.
// Any thread: one lock guards it.
#pragma once

#include <SDL_stdinc.h> // for SDL_PRINTF_FORMAT_STRING

#include <cstdint>

#include "base/game_file.h"

constexpr int LOAD_MEMORY_MAX_ENTRIES = 16384;
constexpr int64_t LOAD_MEMORY_MAX_KEY_BYTES = (int64_t)8 << 20;
constexpr uint64_t LOAD_MEMORY_RECHECK_MS = 1000;
constexpr uint64_t LOAD_MEMORY_SPARE_MS = 2000;
// Failures named in the log in one run; past it, one line says that no more are named.
constexpr int LOAD_MEMORY_MAX_LOGGED = 10000;

enum LoadFact
{
    LOAD_FACT_NONE = 0,    // nothing remembered: the caller goes ahead
    LOAD_FACT_SIZE,        // the file loads; its header's size is remembered
    LOAD_FACT_MISSING,     // GAME_FILE_MISSING
    LOAD_FACT_NOT_REGULAR, // GAME_FILE_NOT_REGULAR
    LOAD_FACT_BAD_PATH,    // GAME_FILE_BAD_PATH
    LOAD_FACT_TOO_LARGE,   // larger than its kind's cap, or its header's size is too large
    LOAD_FACT_REFUSED,     // what it holds can't be decoded or used
};

struct LoadRecall
{
    LoadFact fact;
    int32_t width, height; // LOAD_FACT_SIZE, and LOAD_FACT_TOO_LARGE from a header
};

// What the memory holds for the path as a kind's file, looking at the file (once in
// LOAD_MEMORY_RECHECK_MS) to see that it still holds: LOAD_FACT_NONE when nothing is remembered
// or the file has changed since (then forgotten). A path the gate refuses is LOAD_FACT_BAD_PATH
// without a look.
LoadRecall load_memory_recall(GameFileKind kind, const char *path);

// Remembers a failure of the file as info describes it (its key and version; what the gate or
// a decoder said). True when it is new (not remembered so for this version): the caller then
// names it in the log with load_memory_log. False when it was known already, or can't be kept.
bool load_memory_remember(GameFileKind kind, const GameFileInfo *info, LoadFact fact);
// The failure of a gate's status (MISSING, NOT_REGULAR, BAD_PATH, TOO_LARGE); as
// load_memory_remember. UNREADABLE and STOPPED are not the file's lasting state: false.
bool load_memory_remember_status(GameFileKind kind, const GameFileInfo *info, GameFileStatus status);
// Remembers a path the gate refuses (GAME_FILE_BAD_PATH): no file has it, so it is kept by its
// own text (its first GAME_FILE_MAX_PATH_BYTES * 2 bytes and its length). True the first time,
// when the caller names it with load_memory_log; false after, or when it can't be kept.
bool load_memory_remember_bad_path(GameFileKind kind, const char *path);
// Remembers what the file's header said of its size (fact LOAD_FACT_SIZE or _TOO_LARGE).
void load_memory_note_size(GameFileKind kind, const GameFileInfo *info, LoadFact fact, int32_t width, int32_t height);

// Marks that one use's own refusal of a file whose header is remembered was named in the log:
// a size past a limit of that use alone (load_image's pixels, a renderer's largest texture),
// which other uses take, so the memory's fact stays LOAD_FACT_SIZE. True the first time for the
// file's version, when the caller names it with load_memory_log; false after, and when nothing
// of this version is remembered. mark is one bit of the caller's choosing.
bool load_memory_mark(GameFileKind kind, const GameFileInfo *info, uint32_t mark);

// Forgets whatever is remembered of the path, of every kind: a reset names it, or it loaded.
void load_memory_forget(const char *path);
// Forgets everything (a reset of the game's files, and tests).
void load_memory_clear();

// Logs a failure at warning level under subsystem, unless LOAD_MEMORY_MAX_LOGGED have been
// named in this run already.
void load_memory_log(const char *subsystem, SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(2);

// The number of files remembered.
int load_memory_count();

// Test seams: a clock in milliseconds (NULL restores SDL_GetTicks64) and the capacity (0
// restores LOAD_MEMORY_MAX_ENTRIES); both clear the memory.
void load_memory_set_clock(uint64_t (*clock)());
void load_memory_set_capacity(int max_entries);
