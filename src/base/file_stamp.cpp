// file_stamp.cpp - a path's native file, found through PhysicsFS's search path, stat'ed with
// nanosecond precision.
#include "base/file_stamp.h"

#include <SDL.h>
#include <physfs.h>

#include "platform/platform_fs.h"

bool file_stamp(const char *path, FileStamp *out)
{
    if (!PHYSFS_isInit()) {
        return false;
    }
    const char *dir = PHYSFS_getRealDir(path);
    if (!dir) {
        return false;
    }
    char native[4096];
    const char *sep = PHYSFS_getDirSeparator();
    size_t dir_len = SDL_strlen(dir);
    bool has_sep = dir_len > 0 && dir[dir_len - 1] == sep[0];
    int n = SDL_snprintf(native, sizeof native, "%s%s%s", dir, has_sep ? "" : sep, path);
    if (n < 0 || (size_t)n >= sizeof native) {
        return false;
    }
    return platform_stat_ns(native, &out->mtime_ns, &out->size);
}
