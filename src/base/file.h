// file.h - whole-file reads through the virtual file system (PhysicsFS) and writes to the
// native disk. Results are allocated with SDL_malloc and freed with SDL_free. Nothing here
// logs; failures leave the reason in SDL_GetError() or PhysicsFS's error slot. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct PHYSFS_File;

// Opens a regular file of the virtual file system for reading, through the gate's checks
// (game_file.h) but no cap on its size: for readers that take only part of a file (a log's
// tail, a mapping file's first megabyte). Anything else (a directory, a FIFO, which would block
// the open, a device, a symbolic link) counts as missing: NULL with PHYSFS_ERR_NOT_FOUND in
// PhysicsFS's error slot (PHYSFS_ERR_BAD_FILENAME for a path the gate refuses).
PHYSFS_File *file_open_read(const char *path);

// The whole file plus a NUL after it, read through the gate as a data file (game_file_read_all
// with GAME_FILE_DATA: at most GAME_FILE_DATA_MAX_BYTES); out_len (optional) is set to its size.
// NULL, with the reason in SDL_GetError(), when the gate refuses it, allocation fails or fewer
// bytes arrive.
char *file_read_all(const char *path, size_t *out_len);

// The engine's own files (the archive appended to the executable) are mounted a second time at
// FILE_ENGINE_MOUNT, first in the search path, once every folder is mounted: file_read_engine
// reads them from there alone, so what the engine serves as its own is never a game folder's
// file of the same name, which the search path finds before the executable's. The mount takes
// the executable opened for reading (and closes it when it can't be mounted); false without it.
constexpr const char *FILE_ENGINE_MOUNT = ".tessaroven/engine";
bool file_mount_engine_files(PHYSFS_File *executable);
// file_read_all of the engine's own file path (relative, as packed); NULL when the executable
// carries none, or the path fails file_path_confined.
char *file_read_engine(const char *path, size_t *out_len);

// Writes (append false) or appends size bytes to the native file "<directory>/<name>",
// creating every missing directory on the way. Nothing is written outside directory: a
// symbolic link on the way is followed only when it stays inside, and name's last component
// is never followed. 0 on success, FILE_SAVE_ESCAPES when a link would lead out, else -1; the
// reason in SDL_GetError().
constexpr int FILE_SAVE_ESCAPES = -2;
int file_save_below(bool append, const char *directory, const char *name, const void *data, size_t size);
// file_save_below as true when it wrote everything.
bool file_save_native(bool append, const char *directory, const char *name, const void *data, size_t size);
bool file_write_native(const char *directory, const char *name, const void *data, size_t size);
bool file_append_native(const char *directory, const char *name, const void *data, size_t size);

// True when the path stays below any directory it is joined to: not empty, not absolute, no
// backslash and no ".." segment. Scripts' write, delete and screenshot paths pass this first.
bool file_path_confined(const char *path);
// True when a script may delete name in the write directory write_dir: name passes
// file_path_confined, and neither it nor its first segment is the running executable.
bool file_delete_allowed(const char *write_dir, const char *name);
// Removes the native file or empty directory "<directory>/<name>", with file_save_below's
// rule for links. 0 on success, otherwise the PhysicsFS error code nearest the system's reason
// (PHYSFS_ERR_NOT_FOUND, _PERMISSION, _DIR_NOT_EMPTY, _BAD_FILENAME for a name that fails
// file_path_confined, _SYMLINK_FORBIDDEN for a link leading out, else _OS_ERROR).
int file_delete_native(const char *directory, const char *name);

// The modification time the virtual file system reports, or -1 when the path can't be stat'ed.
int64_t file_mtime(const char *path);
// A regular file's size and modification time, which tell a file that changed from one that did
// not; false when the path names no regular file or can't be asked.
bool file_size_mtime(const char *path, int64_t *size, int64_t *mtime);
// True when a mounted directory or archive holds the path.
bool file_exists(const char *path);
// What a path names: nothing, a regular file (its size in *size, optional), or something else
// (a directory, a FIFO, a device, a link), which no reader opens.
enum FileKind
{
    FILE_KIND_MISSING,
    FILE_KIND_REGULAR,
    FILE_KIND_OTHER
};
FileKind file_kind(const char *path, int64_t *size);

// The file's lines, split at LF, CRLF and CR: element 0 is the single allocation holding
// the text, elements up to count - 1 point into it, element count is NULL. NULL on failure.
// A UTF-8 byte-order mark at the start is dropped.
char **file_read_lines(const char *path, int *out_count);
void file_free_lines(char **lines); // accepts NULL
// file_read_lines of at most the first max_lines lines within the first max_bytes bytes (a
// line the byte limit cuts short is left out), read through the gate as a configuration file;
// *out_cut (optional) tells whether the file held more. NULL on failure.
char **file_read_lines_within(const char *path, int max_lines, size_t max_bytes, int *out_count, bool *out_cut);

// The bounds on a configuration file of the game's (cvars, metadata) that is read line by line:
// a larger file is read this far, and the rest is left out with one warning.
constexpr int FILE_CONFIG_MAX_LINES = 10000;
constexpr size_t FILE_CONFIG_MAX_BYTES = 1024 * 1024;

// The local wall-clock time; every output may be NULL.
void local_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second);
