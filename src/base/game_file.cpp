// game_file.cpp - the gate for a game's files (see game_file.h): the path's key, the checks made
// before a file is opened, and reads in pieces that stop at a quit.
#include "base/game_file.h"

#include <SDL.h>
#include <physfs.h>

#include <cstring> // for strnlen

#include "base/quit_watch.h"

// Indexed by GameFileKind, so the order must match the enum's. GAME_FILE_CONFIG's INT64_MAX never
// refuses a size in game_file_check, and the opens pass -1 for that kind anyway.
static const int64_t kind_caps[GAME_FILE_KIND_COUNT] = {
    GAME_FILE_IMAGE_MAX_BYTES,  GAME_FILE_FONT_MAX_BYTES, GAME_FILE_SOUND_MAX_BYTES,
    GAME_FILE_SCRIPT_MAX_BYTES, GAME_FILE_DATA_MAX_BYTES, INT64_MAX,
};

static const char *const kind_names[GAME_FILE_KIND_COUNT] = {
    "image", "font", "sound", "script", "data file", "configuration file",
};

// "larger than the N MB <a kind> may be", one text a kind, written once.
static const char *const too_large_texts[GAME_FILE_KIND_COUNT] = {
    "larger than the 320 MB an image file may be", "larger than the 128 MB a font may be",
    "larger than the 640 MB a sound file may be",  "larger than the 32 MB a script may be",
    "larger than the 64 MB a data file may be",    "too large",
};

int64_t game_file_max_bytes(GameFileKind kind)
{
    // An out-of-range kind gets cap 0, so check refuses any non-empty file as too large.
    return kind >= 0 && kind < GAME_FILE_KIND_COUNT ? kind_caps[kind] : 0;
}

const char *game_file_kind_name(GameFileKind kind)
{
    return kind >= 0 && kind < GAME_FILE_KIND_COUNT ? kind_names[kind] : "file";
}

const char *game_file_status_text(GameFileStatus status, GameFileKind kind)
{
    switch (status) {
    case GAME_FILE_OK:
        return "read";
    case GAME_FILE_MISSING:
        return "not found";
    case GAME_FILE_NOT_REGULAR:
        return "not a regular file";
    case GAME_FILE_TOO_LARGE:
        return kind >= 0 && kind < GAME_FILE_KIND_COUNT ? too_large_texts[kind] : "too large";
    case GAME_FILE_BAD_PATH:
        return "not a path a game's file may have (at most 1024 bytes and 64 parts, no '.' or '..' part, "
               "backslash or colon)";
    case GAME_FILE_UNREADABLE:
        return "unreadable";
    case GAME_FILE_STOPPED:
        return "not read to its end: a quit stopped the read";
    }
    return "refused";
}

// Copies each part between slashes into key, joined by single slashes. Example: "/fonts//a.ttf/"
// skips the leading slash, takes "fonts", skips "//", takes "a.ttf", drops the trailing slash, and
// ends with "fonts/a.ttf" and out = 11.
bool game_file_key(const char *path, char *key, size_t key_size)
{
    // Emptied first so every false return leaves key empty, even for a null path.
    if (key_size > 0) {
        key[0] = '\0';
    }
    if (!path || key_size == 0) {
        return false;
    }
    size_t out = 0;
    int parts = 0;
    const char *p = path;
    for (;;) {
        while (*p == '/') {
            p++;
        }
        if (!*p) {
            break;
        }
        const char *end = p;
        while (*end && *end != '/') {
            if (*end == '\\' || *end == ':') {
                key[0] = '\0';
                return false;
            }
            end++;
        }
        size_t n = (size_t)(end - p);
        bool dots = (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.');
        // need is the key's length with this part added, plus a slash when a part came before; the
        // + 1 test below keeps room for the NUL.
        size_t need = out + (out ? 1 : 0) + n;
        // ++parts counts this part before the compare, so a 65th part is refused; only parts
        // exactly "." or ".." count as dots, so "..." passes.
        if (dots || ++parts > GAME_FILE_MAX_PATH_PARTS || need > GAME_FILE_MAX_PATH_BYTES || need + 1 > key_size) {
            key[0] = '\0';
            return false;
        }
        if (out) {
            key[out++] = '/';
        }
        SDL_memcpy(key + out, p, n);
        out += n;
        p = end;
    }
    key[out] = '\0';
    return out > 0;
}

// The checks shared by game_file_check and the opens; cap < 0 takes none.
static GameFileStatus check(const char *path, int64_t cap, GameFileInfo *info)
{
    // Zeroed first so a refused path leaves size and mtime at 0.
    info->size = 0;
    info->mtime = 0;
    // The raw path's length first: a megabyte-long path costs nothing more than a short one.
    if (!path || strnlen(path, GAME_FILE_MAX_PATH_BYTES * 2 + 1) > GAME_FILE_MAX_PATH_BYTES * 2 ||
        !game_file_key(path, info->key, sizeof info->key)) {
        info->key[0] = '\0';
        return GAME_FILE_BAD_PATH;
    }
    PHYSFS_Stat st;
    // PhysicsFS crashes rather than fail when it is not initialised.
    if (!PHYSFS_isInit() || !PHYSFS_stat(info->key, &st)) {
        return GAME_FILE_MISSING;
    }
    if (st.filetype != PHYSFS_FILETYPE_REGULAR) {
        return GAME_FILE_NOT_REGULAR;
    }
    // A negative size means PhysicsFS could not tell it; the file is refused rather than compared
    // with the cap.
    if (st.filesize < 0) {
        return GAME_FILE_UNREADABLE;
    }
    info->size = st.filesize;
    info->mtime = st.modtime;
    // size and mtime are filled even for a file over the cap, so a caller can report how large it
    // is.
    return cap >= 0 && st.filesize > cap ? GAME_FILE_TOO_LARGE : GAME_FILE_OK;
}

GameFileStatus game_file_check(const char *path, GameFileKind kind, GameFileInfo *info)
{
    GameFileInfo local;
    return check(path, game_file_max_bytes(kind), info ? info : &local);
}

static bool stopping(const GameFileReader *reader)
{
    return quit_watch_requested() || (reader->stop && SDL_AtomicGet((SDL_atomic_t *)reader->stop) != 0);
}

static GameFileStatus open_checked(const char *path, int64_t cap, int64_t limit, size_t buffer_bytes,
                                   const SDL_atomic_t *stop, GameFileReader *reader, GameFileInfo *info)
{
    // Zeroing first leaves file NULL on any refusal, so game_file_close ignores the reader and
    // game_file_at_end reports it ended.
    SDL_zerop(reader);
    reader->stop = stop;
    GameFileStatus status = check(path, cap, info);
    if (status != GAME_FILE_OK) {
        reader->status = status;
        return status;
    }
    if (stopping(reader)) {
        return reader->status = GAME_FILE_STOPPED;
    }
    reader->file = PHYSFS_openRead(info->key);
    if (!reader->file) {
        return reader->status = GAME_FILE_UNREADABLE;
    }
    if (buffer_bytes > 0) {
        PHYSFS_setBuffer(reader->file, (PHYSFS_uint64)buffer_bytes);
    }
    reader->size = info->size;
    // A limit of 0 or less becomes INT64_MAX, leaving only the file's end to stop reads.
    reader->limit = limit > 0 ? limit : INT64_MAX;
    return GAME_FILE_OK;
}

GameFileStatus game_file_open(const char *path, GameFileKind kind, int64_t limit, size_t buffer_bytes,
                              const SDL_atomic_t *stop, GameFileReader *reader, GameFileInfo *info)
{
    GameFileInfo local;
    // GAME_FILE_CONFIG gets cap -1, so its file opens at any size.
    int64_t cap = kind == GAME_FILE_CONFIG ? -1 : game_file_max_bytes(kind);
    return open_checked(path, cap, limit, buffer_bytes, stop, reader, info ? info : &local);
}

int64_t game_file_read(GameFileReader *reader, void *buffer, int64_t n)
{
    int64_t got = 0;
    // A non-OK status and limited stay set, so later calls on a stopped reader return 0 at once.
    while (got < n && reader->file && reader->status == GAME_FILE_OK && !reader->limited) {
        if (stopping(reader)) {
            reader->status = GAME_FILE_STOPPED;
            break;
        }
        // Example: n of 2.5 MB with no limit reads 1 MB, 1 MB, then 0.5 MB, checking the quit
        // before each piece.
        int64_t want = SDL_min(n - got, GAME_FILE_PIECE_BYTES);
        // limit - read is what the limit still allows; at 0 the reader is marked limited without
        // reading.
        if (want > reader->limit - reader->read) {
            want = reader->limit - reader->read;
        }
        if (want <= 0) {
            reader->limited = true;
            break;
        }
        PHYSFS_sint64 r = PHYSFS_readBytes(reader->file, (char *)buffer + got, (PHYSFS_uint64)want);
        if (r < 0) {
            reader->status = GAME_FILE_UNREADABLE;
            break;
        }
        got += r;
        reader->at += r;
        reader->read += r;
        // A short piece ends the loop with status still OK.
        if (r < want) {
            break; // the end of the file
        }
    }
    return got;
}

bool game_file_seek(GameFileReader *reader, int64_t to)
{
    // Moves at but not read, so seeking neither spends nor gives back the limit.
    if (!reader->file || to < 0 || !PHYSFS_seek(reader->file, (PHYSFS_uint64)to)) {
        return false;
    }
    reader->at = to;
    return true;
}

bool game_file_at_end(const GameFileReader *reader)
{
    // at is compared with the size taken at open, not the file's current size.
    return !reader->file || reader->status != GAME_FILE_OK || reader->limited || reader->at >= reader->size;
}

void game_file_close(GameFileReader *reader)
{
    if (reader && reader->file) {
        PHYSFS_close(reader->file);
        reader->file = nullptr;
    }
}

// Reads the first max_bytes of a file the gate let through (cap < 0: none) in pieces.
static char *read_head(const char *path, GameFileKind kind, int64_t cap, size_t max_bytes, size_t *len, bool *cut,
                       GameFileStatus *status, GameFileInfo *info)
{
    GameFileInfo local;
    info = info ? info : &local;
    *len = 0;
    if (cut) {
        *cut = false;
    }
    GameFileReader reader;
    *status = open_checked(path, cap, 0, 0, nullptr, &reader, info);
    if (*status != GAME_FILE_OK) {
        SDL_SetError("%s '%s' is %s", game_file_kind_name(kind), path ? path : "(null)",
                     game_file_status_text(*status, kind));
        return nullptr;
    }
    uint64_t size = (uint64_t)info->size;
    // Example: a 3 MB file with max_bytes of 1 MB reads 1 MB and sets *cut. game_file_read_all
    // passes SIZE_MAX, so it never cuts.
    if (size > (uint64_t)max_bytes) {
        size = max_bytes;
        if (cut) {
            *cut = true;
        }
    }
    // One extra byte holds the NUL; a size of SIZE_MAX would overflow that, so it is treated as
    // out of memory.
    char *data = size < SIZE_MAX ? (char *)SDL_malloc((size_t)size + 1) : nullptr;
    if (!data) {
        game_file_close(&reader);
        *status = GAME_FILE_UNREADABLE;
        SDL_OutOfMemory();
        return nullptr;
    }
    int64_t got = game_file_read(&reader, data, (int64_t)size);
    game_file_close(&reader);
    // Fewer bytes than the size stat'ed at open come from a stop, a read error or a file that
    // shrank. Each frees the buffer and returns NULL.
    if (got != (int64_t)size) {
        SDL_free(data);
        *status = reader.status == GAME_FILE_STOPPED ? GAME_FILE_STOPPED : GAME_FILE_UNREADABLE;
        SDL_SetError("%s '%s': %s", game_file_kind_name(kind), path,
                     *status == GAME_FILE_STOPPED ? "the read was stopped" : "fewer bytes than its size arrived");
        return nullptr;
    }
    data[size] = '\0';
    *len = (size_t)size;
    return data;
}

char *game_file_read_all(const char *path, GameFileKind kind, size_t *len, GameFileStatus *status, GameFileInfo *info)
{
    size_t local_len;
    GameFileStatus local_status;
    int64_t cap = kind == GAME_FILE_CONFIG ? -1 : game_file_max_bytes(kind);
    // SIZE_MAX reads to the stat'ed size; the kind's cap, applied at the gate, bounds the
    // allocation.
    return read_head(path, kind, cap, SIZE_MAX, len ? len : &local_len, nullptr, status ? status : &local_status, info);
}

char *game_file_read_head(const char *path, GameFileKind kind, size_t max_bytes, size_t *len, bool *cut,
                          GameFileStatus *status, GameFileInfo *info)
{
    size_t local_len;
    GameFileStatus local_status;
    // Cap -1 lets a file of any size through the gate; max_bytes alone bounds what is allocated.
    return read_head(path, kind, -1, max_bytes, len ? len : &local_len, cut, status ? status : &local_status, info);
}
