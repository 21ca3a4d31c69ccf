// file.cpp - file_open_read, file_read_all and file_read_lines through the gate for a game's files
// (game_file.h), file_save_below on disk.
#include "base/file.h"

#include <SDL.h>
#include <physfs.h>

#include <cerrno>
#include <climits>

#include "base/game_file.h"
#include "base/load_memory.h"
#include "base/text.h"
#include "platform/platform_fs.h"
#include "platform/platform_process.h"

// Starting capacity of the line-pointer array; push_line doubles it when full (1024, 2048,
// 4096...), and file_read_lines_within shrinks it to count + 1 at the end.
constexpr int FILE_LINES_INITIAL = 1024;

PHYSFS_File *file_open_read(const char *path)
{
    // The gate's checks (a path it takes, a regular file); the caller reads what it needs.
    GameFileInfo info;
    // The file is checked as a configuration file, and info.key is the name the check hands back
    // for PhysicsFS to open.
    GameFileStatus status = game_file_check(path, GAME_FILE_CONFIG, &info);
    if (status != GAME_FILE_OK) {
        // A refused path becomes PHYSFS_ERR_BAD_FILENAME; every other non-OK status, whatever its
        // cause, reads as PHYSFS_ERR_NOT_FOUND.
        PHYSFS_setErrorCode(status == GAME_FILE_BAD_PATH ? PHYSFS_ERR_BAD_FILENAME : PHYSFS_ERR_NOT_FOUND);
        return nullptr;
    }
    return PHYSFS_openRead(info.key);
}

char *file_read_all(const char *path, size_t *out_len)
{
    size_t len = 0;
    GameFileStatus status = GAME_FILE_OK;
    GameFileInfo info;
    char *data = game_file_read_all(path, GAME_FILE_DATA, &len, &status, &info);
    if (out_len) {
        *out_len = len;
    }
    // A missing file answers a question (does it exist?); any other refusal is named, once.
    if (!data && status != GAME_FILE_MISSING && load_memory_remember_status(GAME_FILE_DATA, &info, status)) {
        load_memory_log("Engine", "'%s' is not read: it is %s", path ? path : "(null)",
                        game_file_status_text(status, GAME_FILE_DATA));
    }
    // Unlike the log, the SDL error is set on every failure, a missing file included, so callers
    // can read the reason.
    if (!data) {
        SDL_SetError("'%s' is not read: it is %s", path ? path : "(null)",
                     game_file_status_text(status, GAME_FILE_DATA));
    }
    return data;
}

// The name the second mount of the executable's archive goes by in the search path.
static const char ENGINE_FILES_NAME[] = "(the executable's own files)";
// Set only by file_mount_engine_files and read by file_read_engine; while false, every engine read
// returns NULL.
static bool engine_files_mounted;

bool file_mount_engine_files(PHYSFS_File *executable)
{
    // A NULL executable leaves the flag false. A handle that fails to mount is closed here, so the
    // caller must not use it after this call.
    engine_files_mounted = executable && PHYSFS_mountHandle(executable, ENGINE_FILES_NAME, FILE_ENGINE_MOUNT, 0) != 0;
    if (executable && !engine_files_mounted) {
        PHYSFS_close(executable);
    }
    return engine_files_mounted;
}

char *file_read_engine(const char *path, size_t *out_len)
{
    if (!engine_files_mounted || !file_path_confined(path)) {
        return nullptr;
    }
    // Prefixes the mount point: "ui/font.png" becomes ".tessaroven/engine/ui/font.png". A failed
    // allocation gives NULL, which ends the read.
    char *full = alloc_printf("%s/%s", FILE_ENGINE_MOUNT, path);
    const char *real = full ? PHYSFS_getRealDir(full) : nullptr;
    // PHYSFS_getRealDir names the search-path entry that supplies the path; the file is read only
    // when that entry is the executable's second mount, not another archive or folder that also
    // holds that path.
    char *data = real && SDL_strcmp(real, ENGINE_FILES_NAME) == 0 ? file_read_all(full, out_len) : nullptr;
    SDL_free(full);
    return data;
}

int file_save_below(bool append, const char *directory, const char *name, const void *data, size_t size)
{
    int result = platform_save_below(directory, name, append, data, size);
    // Non-negative platform results become 0, PLATFORM_FS_ESCAPES becomes FILE_SAVE_ESCAPES, and
    // any other negative result becomes -1.
    return result == PLATFORM_FS_ESCAPES ? FILE_SAVE_ESCAPES : result < 0 ? -1 : 0;
}

bool file_save_native(bool append, const char *directory, const char *name, const void *data, size_t size)
{
    return file_save_below(append, directory, name, data, size) == 0;
}

bool file_write_native(const char *directory, const char *name, const void *data, size_t size)
{
    return file_save_native(false, directory, name, data, size);
}

bool file_append_native(const char *directory, const char *name, const void *data, size_t size)
{
    return file_save_native(true, directory, name, data, size);
}

bool file_path_confined(const char *path)
{
    if (!path || !*path || path[0] == '/' || SDL_strchr(path, '\\')) {
        return false;
    }
    const char *segment = path;
    for (const char *p = path;; p++) {
        if (*p == '/' || *p == '\0') {
            // A segment is refused only when it is exactly "..": "a/../b" fails, while "a/..b" and
            // "a//b" pass.
            if (p - segment == 2 && segment[0] == '.' && segment[1] == '.') {
                return false;
            }
            if (*p == '\0') {
                return true;
            }
            segment = p + 1;
        }
    }
}

bool file_delete_allowed(const char *write_dir, const char *name)
{
    if (!write_dir || !file_path_confined(name)) {
        return false;
    }
    char *exe = platform_executable_path();
    char *path = alloc_printf("%s/%s", write_dir, name);
    const char *slash = SDL_strchr(name, '/');
    // Length of name's first segment: "game/save.txt" gives 4, and a name without '/' uses its
    // whole length.
    size_t first = slash ? (size_t)(slash - name) : SDL_strlen(name);
    const char *exe_name = exe ? SDL_strrchr(exe, '/') : nullptr;
    exe_name = exe_name ? exe_name + 1 : exe;
    // By name too: a missing executable (replaced while running) is still the engine's.
    bool engine_file = !exe || !path || platform_same_file(path, exe) ||
                       (SDL_strlen(exe_name) == first && SDL_strncmp(name, exe_name, first) == 0);
    SDL_free(exe);
    SDL_free(path);
    return !engine_file;
}

int file_delete_native(const char *directory, const char *name)
{
    if (!directory || !file_delete_allowed(directory, name)) {
        return PHYSFS_ERR_BAD_FILENAME;
    }
    // The platform returns 0, PLATFORM_FS_ESCAPES, or an errno value, which the switch below maps
    // onto PhysicsFS codes.
    int err = platform_remove_below(directory, name);
    if (err == 0) {
        return PHYSFS_ERR_OK;
    }
    if (err == PLATFORM_FS_ESCAPES) {
        return PHYSFS_ERR_SYMLINK_FORBIDDEN;
    }
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return PHYSFS_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return PHYSFS_ERR_PERMISSION;
    case ENOTEMPTY:
    case EEXIST:
        return PHYSFS_ERR_DIR_NOT_EMPTY;
    default:
        return PHYSFS_ERR_OS_ERROR;
    }
}

int64_t file_mtime(const char *path)
{
    PHYSFS_Stat st;
    // Also -1 before PhysicsFS is initialised, so this can be called at any point during start-up.
    if (!PHYSFS_isInit() || !PHYSFS_stat(path, &st)) {
        return -1;
    }
    return st.modtime;
}

bool file_size_mtime(const char *path, int64_t *size, int64_t *mtime)
{
    PHYSFS_Stat st;
    // Directories and other non-regular entries give false and leave *size and *mtime unchanged.
    if (!PHYSFS_isInit() || !PHYSFS_stat(path, &st) || st.filetype != PHYSFS_FILETYPE_REGULAR) {
        return false;
    }
    *size = st.filesize;
    *mtime = st.modtime;
    return true;
}

bool file_exists(const char *path)
{
    return PHYSFS_isInit() && PHYSFS_getRealDir(path) != nullptr;
}

FileKind file_kind(const char *path, int64_t *size)
{
    PHYSFS_Stat st;
    if (!PHYSFS_isInit() || !path || !PHYSFS_stat(path, &st)) {
        return FILE_KIND_MISSING;
    }
    if (st.filetype != PHYSFS_FILETYPE_REGULAR) {
        return FILE_KIND_OTHER;
    }
    if (size) {
        *size = st.filesize;
    }
    return FILE_KIND_REGULAR;
}

static bool push_line(char ***lines, int *count, int *cap, char *line)
{
    if (*count == *cap) {
        // On failure the old array stays valid and owned by the caller, which frees it.
        char **grown = (char **)SDL_realloc(*lines, sizeof(char *) * (size_t)*cap * 2);
        if (!grown) {
            SDL_OutOfMemory();
            return false;
        }
        *lines = grown;
        *cap *= 2;
    }
    (*lines)[(*count)++] = line;
    return true;
}

char **file_read_lines(const char *path, int *out_count)
{
    return file_read_lines_within(path, INT_MAX, SIZE_MAX, out_count, nullptr);
}

char **file_read_lines_within(const char *path, int max_lines, size_t max_bytes, int *out_count, bool *out_cut)
{
    if (out_count) {
        *out_count = 0;
    }
    if (out_cut) {
        *out_cut = false;
    }
    int cap = FILE_LINES_INITIAL;
    char **lines = (char **)SDL_malloc(sizeof(char *) * (size_t)cap);
    if (!lines) {
        SDL_OutOfMemory();
        return nullptr;
    }
    size_t len = 0;
    bool cut = false;
    // Reads at most max_bytes; cut is set when the file held more than that.
    char *text = game_file_read_head(path, GAME_FILE_CONFIG, max_bytes, &len, &cut, nullptr, nullptr);
    if (!text) {
        SDL_free(lines);
        return nullptr;
    }
    if (cut) {
        // The last line read may be only the start of a line: it is left out with the rest.
        while (len > 0 && text[len - 1] != '\n' && text[len - 1] != '\r') {
            len--;
        }
        text[len] = '\0';
    }
    // A UTF-8 byte-order mark some editors put first is not part of the first line.
    if (len >= 3 && SDL_memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        len -= 3;
        SDL_memmove(text, text + 3, len + 1);
    }
    int count = 0;
    // The first line is always stored, so even an empty file yields count 1 with an empty string.
    push_line(&lines, &count, &cap, text);
    for (size_t i = 0; i < len; i++) {
        if (text[i] != '\n' && text[i] != '\r') {
            continue;
        }
        // For CRLF both bytes are zeroed and i skips the LF, so the next line starts after it
        // rather than as an empty line.
        bool crlf = text[i] == '\r' && i + 1 < len && text[i + 1] == '\n';
        text[i] = '\0';
        if (crlf) {
            text[++i] = '\0';
        }
        // Reached at a line end once max_lines lines are stored. With max_lines 2, "a\nb\n" is not
        // cut (i + 1 equals len), but "a\nb\nc" is.
        if (count == max_lines) {
            // Past the last line allowed: only the empty line after a final line end is no loss.
            cut = cut || i + 1 < len;
            break;
        }
        if (!push_line(&lines, &count, &cap, text + i + 1)) {
            SDL_free(text);
            SDL_free(lines);
            return nullptr;
        }
    }
    // The extra slot holds the NULL terminator. If the shrink fails, the old array still has room
    // unless count equals cap.
    char **shrunk = (char **)SDL_realloc(lines, sizeof(char *) * ((size_t)count + 1));
    if (shrunk) {
        lines = shrunk;
    } else if (count == cap) {
        SDL_free(text);
        SDL_free(lines);
        SDL_OutOfMemory();
        return nullptr;
    }
    lines[count] = nullptr;
    if (out_count) {
        *out_count = count;
    }
    if (out_cut) {
        *out_cut = cut;
    }
    return lines;
}

void file_free_lines(char **lines)
{
    if (!lines) {
        return;
    }
    // Element 0 is the single text allocation that every other element points into, so two frees
    // release everything.
    SDL_free(lines[0]);
    SDL_free(lines);
}

void local_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    int y, mo, d, h, mi, s;
    // All six values come from one platform call and are copied out only for the pointers that are
    // not NULL.
    platform_local_time(&y, &mo, &d, &h, &mi, &s);
    if (year) {
        *year = y;
    }
    if (month) {
        *month = mo;
    }
    if (day) {
        *day = d;
    }
    if (hour) {
        *hour = h;
    }
    if (minute) {
        *minute = mi;
    }
    if (second) {
        *second = s;
    }
}
