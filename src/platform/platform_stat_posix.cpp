// platform_stat_posix.cpp - platform_stat_ns over POSIX stat: hot reload compares
// nanosecond times, so two saves within one second are told apart.
#include "platform/platform_fs.h"

#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

int platform_stat_ns(const char *path, int64_t *mtime_ns, int64_t *size)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        int err = errno;
        SDL_SetError("stat %s: %s", path, strerror(err));
        return err == ENOENT ? PLATFORM_STAT_MISSING : err == ENOTDIR ? PLATFORM_STAT_THROUGH_FILE : -1;
    }
    *mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + (int64_t)st.st_mtim.tv_nsec;
    *size = (int64_t)st.st_size;
    return 0;
}
