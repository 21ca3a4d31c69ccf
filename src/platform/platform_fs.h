// platform_fs.h - native file-system calls that neither SDL nor PhysicsFS offer portably.
#pragma once

#include <cstddef>
#include <cstdint>

// Creates one directory (UTF-8 path). 0 on success, -1 with SDL_GetError() otherwise
// (an existing directory is a failure too; callers creating paths ignore it). Any thread.
int platform_mkdir(const char *path);
// Breaks the local wall-clock time of now into its fields (month 1-12). Any thread.
void platform_local_time(int *year, int *month, int *day, int *hour, int *minute, int *second);
// The native file's modification time in nanoseconds since the epoch and its size in bytes.
// 0 on success; PLATFORM_STAT_MISSING when it doesn't exist, PLATFORM_STAT_THROUGH_FILE when a
// component of the path is a file (an archive, for instance), -1 otherwise; failures leave
// SDL_GetError(). Any thread.
constexpr int PLATFORM_STAT_MISSING = -2;
constexpr int PLATFORM_STAT_THROUGH_FILE = -3;
int platform_stat_ns(const char *path, int64_t *mtime_ns, int64_t *size);
// True when both UTF-8 paths name the same existing file (a hard link or another spelling
// included). Any thread.
bool platform_same_file(const char *a, const char *b);

// Writers below a root directory (a game's write directory): the path rel is walked one
// component at a time from root, never by its text, so a symbolic link in it (a game's archive
// may carry links) is followed only when it resolves inside root, and the last component is
// never followed. Empty and "." components are skipped; ".." counts as leaving root.
// PLATFORM_FS_ESCAPES: a component leads out of root, or the last one is a link.
constexpr int PLATFORM_FS_ESCAPES = -2;
// Writes (append false: replacing the file) or appends size bytes to the regular file rel below
// root, creating root and every missing directory on the way. 0 on success, PLATFORM_FS_ESCAPES,
// or -1 with SDL_GetError() (the last component not a regular file, a short write...). Any thread.
int platform_save_below(const char *root, const char *rel, bool append, const void *data, size_t size);
// Creates or empties the regular file rel below root, whose directories must exist already.
// 0 on success, PLATFORM_FS_ESCAPES, or -1 with SDL_GetError() (a missing directory, the last
// component not a regular file: a named pipe fails at once instead of blocking). Any thread.
int platform_empty_file_below(const char *root, const char *rel);
// Removes the file or empty directory rel below root (a link as last component is removed
// itself). 0 on success, PLATFORM_FS_ESCAPES, or the system's error number (positive, ENOENT
// for a missing path). Any thread.
int platform_remove_below(const char *root, const char *rel);
// Removes rel below root and, when it is a directory, everything in it; no link in it is
// followed (a link is removed itself), and directories nested deeper than
// PLATFORM_REMOVE_TREE_MAX_DEPTH below rel are left in place. 0 on success or when rel is
// missing, PLATFORM_FS_ESCAPES, or the system's error number (positive) of the first thing
// that could not be removed. Any thread.
constexpr int PLATFORM_REMOVE_TREE_MAX_DEPTH = 64;
int platform_remove_tree_below(const char *root, const char *rel);
// The last max_bytes bytes of the regular file rel below root (all of a smaller file), read
// without the rest, with a NUL after them; *out_len receives their count. NULL with
// SDL_GetError() when it is missing, not a regular file, a link, leads out of root or can't
// be read. Caller frees with SDL_free. Any thread.
char *platform_read_tail_below(const char *root, const char *rel, uint64_t max_bytes, size_t *out_len);
// Calls each for every regular file directly in the directory rel below root (not for links,
// directories or anything else), in no particular order, with its name, size in bytes and
// modification time in nanoseconds since the epoch. 0 on success, PLATFORM_FS_ESCAPES, or -1
// with SDL_GetError() (a missing directory included). Any thread.
typedef void (*PlatformListEach)(void *user, const char *name, int64_t size, int64_t mtime_ns);
int platform_list_below(const char *root, const char *rel, PlatformListEach each, void *user);
