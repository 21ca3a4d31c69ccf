// game_file.h - the one gate every read of a game's file goes through: images (and their header
// queries), fonts, sounds, scripts, data read or parsed through the engine (JSON, XML, saves,
// replays) and configuration (metadata, cvars, controller mappings). A path is checked before
// anything is opened: its length and its number of parts are capped, it must name a regular
// file of the virtual file system, and that file may be no larger than the cap of its kind. A
// file is known by its key, the path as the virtual file system resolves it ("fonts//a.ttf",
// "/fonts/a.ttf" and "fonts/a.ttf/" are one file), and its version, its size and modification
// time. Reads come in pieces of at most GAME_FILE_PIECE_BYTES, each checking the quit (and the
// caller's stop flag), and a reader may be given a limit past which it reads nothing more, so a
// scan through a file of zeros ends where its caller says. Nothing here logs; any thread.
#pragma once

#include <SDL_atomic.h>

#include <cstddef>
#include <cstdint>

struct PHYSFS_File;

enum GameFileKind
{
    GAME_FILE_IMAGE,  // sprites, render-target sources, load_image, cursors, the window icon
    GAME_FILE_FONT,   // label fonts and font.ttf
    GAME_FILE_SOUND,  // WAV, Ogg Vorbis and MP3 files
    GAME_FILE_SCRIPT, // the game's Ruby and bytecode files the engine loads
    GAME_FILE_DATA,   // files read or parsed through the engine: JSON, XML, saves, replays
    GAME_FILE_CONFIG, // metadata, cvars and controller mappings, read to their first megabyte
    GAME_FILE_KIND_COUNT
};

// The largest file of each kind the engine reads, far above any real one (GAME_FILE_CONFIG's
// files are read to their first FILE_CONFIG_MAX_BYTES whatever their size).
constexpr int64_t GAME_FILE_MB = (int64_t)1024 * 1024;
constexpr int64_t GAME_FILE_IMAGE_MAX_BYTES = 320 * GAME_FILE_MB; // an 8192 x 8192 uncompressed image and more
constexpr int64_t GAME_FILE_FONT_MAX_BYTES = 128 * GAME_FILE_MB;  // real fonts take tens of megabytes
constexpr int64_t GAME_FILE_SOUND_MAX_BYTES = 640 * GAME_FILE_MB; // a WAV file of the 512 MB a sound may decode to
constexpr int64_t GAME_FILE_SCRIPT_MAX_BYTES = 32 * GAME_FILE_MB;
constexpr int64_t GAME_FILE_DATA_MAX_BYTES = 64 * GAME_FILE_MB;
// A longer path, or one of more parts, names no file a game ships: it is refused before the
// file system is asked.
constexpr size_t GAME_FILE_MAX_PATH_BYTES = 1024;
constexpr int GAME_FILE_MAX_PATH_PARTS = 64;
// Reads are made in pieces of at most this much, with the quit checked before each.
constexpr int64_t GAME_FILE_PIECE_BYTES = 1024 * 1024;

enum GameFileStatus
{
    GAME_FILE_OK = 0,
    GAME_FILE_MISSING,     // nothing at the path
    GAME_FILE_NOT_REGULAR, // a directory, a FIFO, a device or a link: nothing any reader opens
    GAME_FILE_TOO_LARGE,   // larger than its kind's cap
    GAME_FILE_BAD_PATH,    // too long, of too many parts, or not a path the file system takes
    GAME_FILE_UNREADABLE,  // it could not be opened or read
    GAME_FILE_STOPPED,     // a quit (or the caller's stop flag) ended the read: not the file's fault
};

// A file as the gate found it: its key and version.
struct GameFileInfo
{
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    int64_t size;
    int64_t mtime;
};

// The cap of a kind's files, in bytes.
int64_t game_file_max_bytes(GameFileKind kind);
// "image", "font", ... for messages.
const char *game_file_kind_name(GameFileKind kind);

// The key of a path: leading slashes, doubled slashes and a trailing slash dropped, as the
// virtual file system drops them. False, leaving key empty, for a path the gate refuses
// (GAME_FILE_BAD_PATH): NULL, empty, longer than GAME_FILE_MAX_PATH_BYTES, of more than
// GAME_FILE_MAX_PATH_PARTS parts, or with a part "." or "..", a backslash or a colon.
bool game_file_key(const char *path, char *key, size_t key_size);

// Checks path for kind without opening it: its key (always filled when the path is taken),
// and, when it is a regular file within the kind's cap, its size and modification time.
GameFileStatus game_file_check(const char *path, GameFileKind kind, GameFileInfo *info);

// An open file, read in pieces. The reader stops (reads nothing more) at the end of the file,
// at its limit, at a read error, or once a quit or *stop is seen; `status` then says which.
struct GameFileReader
{
    PHYSFS_File *file;
    int64_t at;               // the position
    int64_t size;             // the file's size when opened
    int64_t limit;            // the most bytes it may read (skips and seeks don't count)
    int64_t read;             // bytes read so far
    const SDL_atomic_t *stop; // the caller's flag to end the read, or NULL
    GameFileStatus status;    // GAME_FILE_OK while it reads; why it stopped otherwise
    bool limited;             // it reached its limit (status stays OK: the file isn't at fault)
};

// Checks and opens path for kind (GAME_FILE_CONFIG is not capped here: its readers take its
// first megabyte), reading at most `limit` bytes in all (<= 0: no limit but the file's size).
// `buffer_bytes` > 0 has the file read ahead that much at a time, for readers that ask a few
// bytes at a time. GAME_FILE_OK with the reader open and info filled, or why not.
GameFileStatus game_file_open(const char *path, GameFileKind kind, int64_t limit, size_t buffer_bytes,
                              const SDL_atomic_t *stop, GameFileReader *reader, GameFileInfo *info);
// Up to n bytes at the reader's position; fewer (0 at the end) when it stops. A read of more
// than GAME_FILE_PIECE_BYTES goes piece by piece, checking the quit before each.
int64_t game_file_read(GameFileReader *reader, void *buffer, int64_t n);
// Moves to `to` (within the file); false when the file system refuses.
bool game_file_seek(GameFileReader *reader, int64_t to);
// Whether the reader has stopped for good (end, limit, error, quit): nothing more will come.
bool game_file_at_end(const GameFileReader *reader);
void game_file_close(GameFileReader *reader); // a closed or zeroed reader is ignored

// The whole file (plus a NUL after it, not counted in *len), read in pieces: NULL with the
// status set (and SDL_GetError() naming the path) when the gate refuses it, it can't be read
// or a quit came first. Caller frees with SDL_free. info is optional.
char *game_file_read_all(const char *path, GameFileKind kind, size_t *len, GameFileStatus *status, GameFileInfo *info);
// The first max_bytes of the file (all of a smaller one) plus a NUL; *cut (optional) tells
// whether more followed. As game_file_read_all otherwise; the kind's cap does not apply.
char *game_file_read_head(const char *path, GameFileKind kind, size_t max_bytes, size_t *len, bool *cut,
                          GameFileStatus *status, GameFileInfo *info);

// Why a file was refused, for a message that reads "'<path>' is not read: it is <text>": "not
// found", "not a regular file", "larger than the 128 MB a font may be", "unreadable", and so on.
const char *game_file_status_text(GameFileStatus status, GameFileKind kind);
