// platform_fs.h - native file-system calls that neither SDL nor PhysicsFS offer portably.
#pragma once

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
