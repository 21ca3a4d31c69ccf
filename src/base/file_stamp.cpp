// file_stamp.cpp - a path's native file, found along PhysicsFS's search path, stat'ed with
// nanosecond precision. The search path is walked here rather than asking PhysicsFS for the
// real directory first: a stat per mount tried, usually one, where the other way costs
// several system calls per file, and hot reload stamps every watched file once a second.
#include "base/file_stamp.h"

#include <SDL.h>
#include <physfs.h>

#include "platform/platform_fs.h"

// Tries "<dir>/<path>": 1 found, 0 not there, -1 stop (the file lives where no native stat
// reaches, or the name is too long).
static int stamp_in(const char *dir, const char *path, FileStamp *out)
{
    char native[4096];
    const char *sep = PHYSFS_getDirSeparator();
    size_t dir_len = SDL_strlen(dir);
    bool has_sep = dir_len > 0 && dir[dir_len - 1] == sep[0];
    int n = SDL_snprintf(native, sizeof native, "%s%s%s", dir, has_sep ? "" : sep, path);
    if (n < 0 || (size_t)n >= sizeof native) {
        return -1;
    }
    int r = platform_stat_ns(native, &out->mtime_ns, &out->size);
    if (r == 0) {
        return 1;
    }
    if (r == PLATFORM_STAT_THROUGH_FILE) {
        // An archive mount: when it is what holds the path, there is no native file to stat.
        const char *real = PHYSFS_getRealDir(path);
        return real && SDL_strcmp(real, dir) == 0 ? -1 : 0;
    }
    return 0;
}

bool file_stamp(const char *path, FileStamp *out)
{
    if (!PHYSFS_isInit() || !path || path[0] == '\0' || path[0] == '/' || SDL_strstr(path, "..")) {
        return false;
    }
    char **dirs = PHYSFS_getSearchPath();
    if (!dirs) {
        return false;
    }
    bool found = false;
    for (char **d = dirs; *d; d++) {
        int r = stamp_in(*d, path, out);
        if (r != 0) {
            found = r > 0;
            break;
        }
    }
    PHYSFS_freeList(dirs);
    return found;
}
