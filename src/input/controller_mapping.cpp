// controller_mapping.cpp - adding one mapping line to the media layer and to the user's
// mapping file, and reading mapping files back at start-up. Lines are written ending in
// "\r\n"; the media layer would keep that "\r" as part of a mapping's last pair, so the reader
// drops it first (files holding "\n" alone, as earlier versions wrote, read the same).
#include "input/controller_mapping.h"

#include <SDL.h>
#include <physfs.h>

#include <cstring>

#include "base/file.h"
#include "base/log.h"
#include "base/physfs_rwops.h"
#include "base/text.h"

// True when the file exists, is not empty and its last byte is not "\n".
static bool ends_without_newline(const char *write_dir)
{
    char *path = alloc_printf("%s/%s", write_dir, CONTROLLER_USER_MAPPINGS);
    if (!path) {
        return false;
    }
    SDL_RWops *rw = SDL_RWFromFile(path, "rb");
    SDL_free(path);
    if (!rw) {
        return false;
    }
    char last = '\n';
    if (SDL_RWseek(rw, -1, RW_SEEK_END) >= 0 && SDL_RWread(rw, &last, 1, 1) != 1) {
        last = '\n';
    }
    SDL_RWclose(rw);
    return last != '\n';
}

int controller_mapping_add(const char *write_dir, const char *line, size_t len)
{
    for (size_t i = 0; i < len; i++) {
        if (line[i] == '\r' || line[i] == '\n' || line[i] == '\0') {
            return SDL_SetError("a controller mapping must be one line without NUL bytes");
        }
    }
    // One buffer for both: the line NUL-terminated for the media layer, then "\r\n" for the file.
    char *text = (char *)SDL_malloc(len + 3);
    if (!text) {
        return SDL_OutOfMemory();
    }
    SDL_memcpy(text, line, len);
    text[len] = '\0';
    SDL_GameControllerAddMapping(text);
    text[len] = '\r';
    text[len + 1] = '\n';
    int result = 0;
    if (!write_dir) {
        result = SDL_SetError("no write directory for %s", CONTROLLER_USER_MAPPINGS);
    } else if (ends_without_newline(write_dir) && !file_append_native(write_dir, CONTROLLER_USER_MAPPINGS, "\r\n", 2)) {
        result = SDL_SetError("can't append to %s/%s", write_dir, CONTROLLER_USER_MAPPINGS);
    } else if (!file_append_native(write_dir, CONTROLLER_USER_MAPPINGS, text, len + 2)) {
        result = SDL_SetError("can't append to %s/%s", write_dir, CONTROLLER_USER_MAPPINGS);
    }
    SDL_free(text);
    return result;
}

static bool is_mapping_line(const char *line, const char *end)
{
    while (line < end && (*line == ' ' || *line == '\t')) {
        line++;
    }
    return line < end && *line != '#' && *line != '\n';
}

int controller_mapping_load(SDL_RWops *rw, int max_lines, int *left_out)
{
    if (left_out) {
        *left_out = 0;
    }
    if (!rw) {
        return -1;
    }
    Sint64 size = SDL_RWsize(rw);
    if (size > (Sint64)CONTROLLER_MAPPINGS_MAX_BYTES) {
        SDL_RWclose(rw);
        return SDL_SetError("a controller mapping file over %u bytes is not read",
                            (unsigned)CONTROLLER_MAPPINGS_MAX_BYTES);
    }
    size_t len = 0;
    char *text = (char *)SDL_LoadFile_RW(rw, &len, 1);
    if (!text) {
        return -1;
    }
    // One pass keeps the mapping lines that fit, each without the "\r" of its "\r\n" (the media
    // layer would keep it in the last pair), and drops the rest: blank lines, comments and the
    // lines past the limit. The media layer skips no comment, and adds one that holds a
    // platform field as a mapping of its own, beyond the count.
    size_t kept = 0;
    int lines = 0, beyond = 0;
    for (size_t at = 0; at < len;) {
        const char *nl = (const char *)memchr(text + at, '\n', len - at);
        size_t line_end = nl ? (size_t)(nl - text) : len;
        size_t content_end = line_end > at && text[line_end - 1] == '\r' ? line_end - 1 : line_end;
        if (is_mapping_line(text + at, text + content_end)) {
            if (lines < max_lines) {
                lines++;
                SDL_memmove(text + kept, text + at, content_end - at);
                kept += content_end - at;
                if (nl) {
                    text[kept++] = '\n';
                }
            } else {
                beyond++;
            }
        }
        at = line_end + 1;
    }
    if (lines > 0) {
        SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text, (int)SDL_min(kept, (size_t)INT32_MAX)), 1);
    }
    SDL_free(text);
    if (left_out) {
        *left_out = beyond;
    }
    return lines;
}

int controller_mappings_load(const char *const *paths, int count, int max_lines)
{
    int read = 0;
    for (int i = 0; i < count; i++) {
        if (!PHYSFS_exists(paths[i])) {
            continue;
        }
        int left_out = 0;
        int lines = controller_mapping_load(physfs_rwops_open_read(paths[i]), max_lines - read, &left_out);
        if (lines < 0) {
            log_warn("Engine", "Controller mappings of %s not read: %s", paths[i], SDL_GetError());
            continue;
        }
        if (left_out > 0) {
            log_warn("Engine", "%s: only the first %d controller mappings are read; %d more are left out", paths[i],
                     max_lines, left_out);
        }
        read += lines;
    }
    return read;
}
