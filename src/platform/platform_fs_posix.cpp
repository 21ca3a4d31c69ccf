// platform_fs_posix.cpp - platform_fs.h over POSIX.
#include "platform/platform_fs.h"

#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

int platform_mkdir(const char *path)
{
    if (mkdir(path, 0777) != 0) {
        // SDL_SetError answers -1, which becomes the result.
        return SDL_SetError("mkdir %s: %s", path, strerror(errno));
    }
    return 0;
}

void platform_local_time(int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    time_t now = time(nullptr);
    struct tm t;
    // When localtime_r fails, the fields fall back to 1970-01-01 00:00:00 (month 0 + 1 = 1, day
    // 1), so callers still get a valid date.
    if (!localtime_r(&now, &t)) {
        memset(&t, 0, sizeof t);
        t.tm_mday = 1;
        t.tm_year = 70;
    }
    *year = t.tm_year + 1900;
    *month = t.tm_mon + 1;
    *day = t.tm_mday;
    *hour = t.tm_hour;
    *minute = t.tm_min;
    *second = t.tm_sec;
}

bool platform_same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    // Same device and inode; stat follows symbolic links, so a link and its target count as one
    // file.
    return a && b && stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
