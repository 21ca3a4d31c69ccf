// platform_below_posix.cpp - platform_save_below and platform_remove_below over POSIX: each
// directory is opened from the one before it (openat), so what is checked is what is written
// to, however the path's links change meanwhile.
#include "platform/platform_fs.h"

#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int BELOW_MAX_DEPTH = 4096; // directories walked up from a link's target to root or "/"
constexpr size_t BELOW_NAME_MAX = 4096;

// True when the open directory dir is root or below it: walks ".." up to root or to "/".
static bool inside_root(int dir, const struct stat *root)
{
    int cur = dup(dir);
    for (int depth = 0; cur >= 0 && depth < BELOW_MAX_DEPTH; depth++) {
        struct stat st, up_st;
        if (fstat(cur, &st) != 0) {
            break;
        }
        if (st.st_dev == root->st_dev && st.st_ino == root->st_ino) {
            close(cur);
            return true;
        }
        int up = openat(cur, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(cur);
        cur = up;
        if (up < 0 || fstat(up, &up_st) != 0 || (up_st.st_dev == st.st_dev && up_st.st_ino == st.st_ino)) {
            break; // "/" is its own parent
        }
    }
    if (cur >= 0) {
        close(cur);
    }
    return false;
}

// Opens root (created when missing, following its own links: root is the engine's choice).
static int open_root(const char *root, bool create, struct stat *st)
{
    int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        char path[BELOW_NAME_MAX];
        if (SDL_strlcpy(path, root, sizeof path) >= sizeof path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        for (char *p = SDL_strchr(path + 1, '/');; p = SDL_strchr(p + 1, '/')) {
            if (p) {
                *p = '\0';
            }
            mkdir(path, 0777); // an existing one is fine; what fails shows at the open
            if (!p) {
                break;
            }
            *p = '/';
        }
        fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd >= 0 && fstat(fd, st) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Opens the directory name in dir, creating it when asked; a link is followed only to a
// directory inside root. -1 with errno, or PLATFORM_FS_ESCAPES.
static int open_step(int dir, const char *name, bool create, const struct stat *root)
{
    int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        if (mkdirat(dir, name, 0777) != 0 && errno != EEXIST) {
            return -1;
        }
        fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) {
        return fd;
    }
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1; // a dangling link, or one to a file
    }
    if (!inside_root(fd, root)) {
        close(fd);
        return PLATFORM_FS_ESCAPES;
    }
    return fd;
}

// Opens root and walks rel's directories; *last receives the last component (in buf).
// The directory that holds it, -1 with errno, or PLATFORM_FS_ESCAPES.
static int walk(const char *root, const char *rel, bool create, char *buf, const char **last)
{
    if (!root || !rel || SDL_strlcpy(buf, rel, BELOW_NAME_MAX) >= BELOW_NAME_MAX) {
        errno = rel && root ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    struct stat root_st;
    int dir = open_root(root, create, &root_st);
    if (dir < 0) {
        return -1;
    }
    *last = nullptr;
    char *save = nullptr;
    for (char *name = SDL_strtokr(buf, "/", &save); name; name = SDL_strtokr(nullptr, "/", &save)) {
        if (SDL_strcmp(name, ".") == 0) {
            continue;
        }
        if (SDL_strcmp(name, "..") == 0) {
            close(dir);
            return PLATFORM_FS_ESCAPES;
        }
        if (*last) {
            int next = open_step(dir, *last, create, &root_st);
            close(dir);
            if (next < 0) {
                return next;
            }
            dir = next;
        }
        *last = name;
    }
    if (!*last) {
        close(dir);
        errno = EISDIR; // the root itself
        return -1;
    }
    return dir;
}

static bool write_all(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= (size_t)n;
    }
    return true;
}

int platform_save_below(const char *root, const char *rel, bool append, const void *data, size_t size)
{
    char buf[BELOW_NAME_MAX];
    const char *last = nullptr;
    int dir = walk(root, rel, true, buf, &last);
    if (dir == PLATFORM_FS_ESCAPES) {
        SDL_SetError("%s leads out of %s through a symbolic link", rel, root);
        return PLATFORM_FS_ESCAPES;
    }
    if (dir < 0) {
        return SDL_SetError("can't open %s in %s: %s", rel ? rel : "(null)", root ? root : "(null)", strerror(errno));
    }
    // Non-blocking: a FIFO without a reader fails at once instead of blocking the open.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd = openat(dir, last, flags, 0666);
    int err = errno;
    close(dir);
    if (fd < 0 && err == ELOOP) {
        SDL_SetError("%s is a symbolic link", rel);
        return PLATFORM_FS_ESCAPES;
    }
    if (fd < 0) {
        return SDL_SetError("can't open %s: %s", rel, strerror(err));
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SDL_SetError("%s is not a regular file", rel);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool wrote = write_all(fd, (const uint8_t *)data, size);
    err = errno;
    if (close(fd) != 0 || !wrote) {
        return SDL_SetError("can't write %s: %s", rel, strerror(wrote ? errno : err));
    }
    return 0;
}

int platform_remove_below(const char *root, const char *rel)
{
    char buf[BELOW_NAME_MAX];
    const char *last = nullptr;
    int dir = walk(root, rel, false, buf, &last);
    if (dir == PLATFORM_FS_ESCAPES) {
        return PLATFORM_FS_ESCAPES;
    }
    if (dir < 0) {
        return errno ? errno : EIO;
    }
    int failed = unlinkat(dir, last, 0);
    if (failed != 0 && (errno == EISDIR || errno == EPERM)) {
        struct stat st;
        if (fstatat(dir, last, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            failed = unlinkat(dir, last, AT_REMOVEDIR);
        }
    }
    int err = errno;
    close(dir);
    return failed == 0 ? 0 : err;
}
