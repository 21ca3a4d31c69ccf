// platform_below_posix.cpp - platform_save_below, platform_remove_below,
// platform_remove_tree_below, platform_read_tail_below and platform_list_below over POSIX:
// each directory is opened from the one before it (openat), so what is checked is what is
// read or written, however the path's links change meanwhile.
#include "platform/platform_fs.h"

#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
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

// Opens root and walks rel's directories; *last receives the last component (in buf) and
// root_st (optional) root's own stat. The directory that holds it, -1 with errno, or
// PLATFORM_FS_ESCAPES.
static int walk(const char *root, const char *rel, bool create, char *buf, const char **last,
                struct stat *root_out = nullptr)
{
    if (!root || !rel || SDL_strlcpy(buf, rel, BELOW_NAME_MAX) >= BELOW_NAME_MAX) {
        errno = rel && root ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    struct stat root_st;
    int dir = open_root(root, create, &root_st);
    if (dir >= 0 && root_out) {
        *root_out = root_st;
    }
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

// Moves exactly size bytes between data and the file at its offset, retrying after a signal;
// false at an error or, reading, at the file's end.
static bool transfer_all(int fd, uint8_t *data, size_t size, bool writing)
{
    while (size > 0) {
        ssize_t n = writing ? write(fd, data, size) : read(fd, data, size);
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

static bool write_all(int fd, const uint8_t *data, size_t size)
{
    return transfer_all(fd, (uint8_t *)data, size, true); // write only reads the bytes
}

// Opens the regular file rel below root for writing (append, or emptied), creating it and, with
// create_dirs, the directories on the way. The descriptor (blocking), PLATFORM_FS_ESCAPES, or
// -1 with SDL_GetError().
static int open_to_write(const char *root, const char *rel, bool append, bool create_dirs)
{
    char buf[BELOW_NAME_MAX];
    const char *last = nullptr;
    int dir = walk(root, rel, create_dirs, buf, &last);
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
    return fd;
}

int platform_save_below(const char *root, const char *rel, bool append, const void *data, size_t size)
{
    int fd = open_to_write(root, rel, append, true);
    if (fd < 0) {
        return fd;
    }
    bool wrote = write_all(fd, (const uint8_t *)data, size);
    int err = errno;
    if (close(fd) != 0 || !wrote) {
        return SDL_SetError("can't write %s: %s", rel, strerror(wrote ? errno : err));
    }
    return 0;
}

int platform_empty_file_below(const char *root, const char *rel)
{
    int fd = open_to_write(root, rel, false, false);
    if (fd < 0) {
        return fd;
    }
    close(fd);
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

// Removes what the open directory dir holds, depth first, and closes dir; links are removed,
// never followed. 0, or the error number of the first thing that stayed.
static int empty_directory(int dir, int depth)
{
    DIR *d = fdopendir(dir);
    if (!d) {
        int err = errno;
        close(dir);
        return err;
    }
    int result = 0;
    for (struct dirent *e = readdir(d); e; e = readdir(d)) {
        if (SDL_strcmp(e->d_name, ".") == 0 || SDL_strcmp(e->d_name, "..") == 0) {
            continue;
        }
        struct stat st;
        int err = 0;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            err = errno == ENOENT ? 0 : errno;
        } else if (S_ISDIR(st.st_mode)) {
            int sub = -1;
            if (depth >= PLATFORM_REMOVE_TREE_MAX_DEPTH) {
                err = ELOOP;
            } else if ((sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
                err = errno;
            } else {
                err = empty_directory(sub, depth + 1);
            }
            if (err == 0 && unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR) != 0) {
                err = errno;
            }
        } else if (unlinkat(dirfd(d), e->d_name, 0) != 0 && errno != ENOENT) {
            err = errno;
        }
        if (result == 0) {
            result = err;
        }
    }
    closedir(d);
    return result;
}

int platform_remove_tree_below(const char *root, const char *rel)
{
    char buf[BELOW_NAME_MAX];
    const char *last = nullptr;
    int dir = walk(root, rel, false, buf, &last);
    if (dir == PLATFORM_FS_ESCAPES) {
        return PLATFORM_FS_ESCAPES;
    }
    if (dir < 0) {
        return errno == ENOENT ? 0 : (errno ? errno : EIO);
    }
    struct stat st;
    int err = 0;
    if (fstatat(dir, last, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        err = errno == ENOENT ? 0 : errno;
    } else if (!S_ISDIR(st.st_mode)) {
        err = unlinkat(dir, last, 0) == 0 ? 0 : errno;
    } else {
        int sub = openat(dir, last, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        err = sub < 0 ? errno : empty_directory(sub, 1);
        if (err == 0 && unlinkat(dir, last, AT_REMOVEDIR) != 0) {
            err = errno;
        }
    }
    close(dir);
    return err;
}

// Reads exactly size bytes at the file's offset, or fails.
static bool read_all(int fd, uint8_t *data, size_t size)
{
    return transfer_all(fd, data, size, false);
}

char *platform_read_tail_below(const char *root, const char *rel, uint64_t max_bytes, size_t *out_len)
{
    *out_len = 0;
    char buf[BELOW_NAME_MAX];
    const char *last = nullptr;
    int dir = walk(root, rel, false, buf, &last);
    if (dir < 0) {
        SDL_SetError("can't open %s in %s", rel ? rel : "(null)", root ? root : "(null)");
        return nullptr;
    }
    // Non-blocking: a FIFO fails the regular-file test below instead of blocking the open.
    int fd = openat(dir, last, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int err = errno;
    close(dir);
    if (fd < 0) {
        SDL_SetError("can't open %s: %s", rel, strerror(err));
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        SDL_SetError("%s is not a regular file", rel);
        return nullptr;
    }
    uint64_t size = (uint64_t)st.st_size;
    uint64_t want = SDL_min(size, max_bytes);
    char *data = want < SIZE_MAX ? (char *)SDL_malloc((size_t)want + 1) : nullptr;
    if (!data) {
        close(fd);
        SDL_OutOfMemory();
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool ok = lseek(fd, (off_t)(size - want), SEEK_SET) >= 0 && read_all(fd, (uint8_t *)data, (size_t)want);
    err = errno;
    close(fd);
    if (!ok) {
        SDL_free(data);
        SDL_SetError("can't read %s: %s", rel, strerror(err));
        return nullptr;
    }
    data[want] = '\0';
    *out_len = (size_t)want;
    return data;
}

int platform_list_below(const char *root, const char *rel, PlatformListEach each, void *user)
{
    char buf[BELOW_NAME_MAX];
    const char *last = nullptr;
    struct stat root_st;
    int parent = walk(root, rel, false, buf, &last, &root_st);
    int dir = parent < 0 ? parent : open_step(parent, last, false, &root_st);
    if (parent >= 0) {
        close(parent);
    }
    if (dir == PLATFORM_FS_ESCAPES) {
        SDL_SetError("%s leads out of %s through a symbolic link", rel, root);
        return PLATFORM_FS_ESCAPES;
    }
    if (dir < 0) {
        return SDL_SetError("can't open %s in %s: %s", rel ? rel : "(null)", root ? root : "(null)", strerror(errno));
    }
    DIR *d = fdopendir(dir);
    if (!d) {
        close(dir);
        return SDL_SetError("can't list %s: %s", rel, strerror(errno));
    }
    for (struct dirent *e = readdir(d); e; e = readdir(d)) {
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue; // ".", "..", directories, links and what went meanwhile
        }
        int64_t mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
        each(user, e->d_name, (int64_t)st.st_size, mtime_ns);
    }
    closedir(d);
    return 0;
}
