// controller_mapping.cpp - reading the mapping files at start-up, and adding one mapping line
// to the media layer and to the user's mapping file. Lines end with "\n" alone: SDL 2.26 keeps
// a "\r" before it as part of the mapping's last pair, which would then be misread after a restart.
#include "input/controller_mapping.h"

#include <SDL.h>
#include <cstring>

#include "base/file.h"
#include "base/log.h"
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
    // One buffer for both: the line NUL-terminated for the media layer, then "\n" for the file.
    char *text = (char *)SDL_malloc(len + 2);
    if (!text) {
        return SDL_OutOfMemory();
    }
    SDL_memcpy(text, line, len);
    text[len] = '\0';
    SDL_GameControllerAddMapping(text);
    text[len] = '\n';
    int result = 0;
    if (!write_dir) {
        result = SDL_SetError("no write directory for %s", CONTROLLER_USER_MAPPINGS);
    } else if (ends_without_newline(write_dir) && !file_append_native(write_dir, CONTROLLER_USER_MAPPINGS, "\n", 1)) {
        result = SDL_SetError("can't append to %s/%s", write_dir, CONTROLLER_USER_MAPPINGS);
    } else if (!file_append_native(write_dir, CONTROLLER_USER_MAPPINGS, text, len + 1)) {
        result = SDL_SetError("can't append to %s/%s", write_dir, CONTROLLER_USER_MAPPINGS);
    }
    SDL_free(text);
    return result;
}

static bool is_mapping_line(const char *line)
{
    while (*line == ' ' || *line == '\t' || *line == '\r') {
        line++;
    }
    return *line != '\0' && *line != '#';
}

int controller_mappings_load(const char *const *paths, int count, int max_lines)
{
    int read = 0;
    for (int i = 0; i < count; i++) {
        size_t len = 0;
        char *text = file_read_all(paths[i], &len);
        if (!text) {
            continue;
        }
        // Cut the text after the last line that fits; the media layer parses what is left.
        int lines = 0, left_out = 0;
        size_t end = len;
        for (size_t at = 0; at < len;) {
            const char *nl = (const char *)memchr(text + at, '\n', len - at);
            size_t line_end = nl ? (size_t)(nl - text) : len; // text[len] is the NUL after the text
            char saved = text[line_end];
            text[line_end] = '\0';
            if (is_mapping_line(text + at)) {
                if (read + lines < max_lines) {
                    lines++;
                } else {
                    end = left_out++ == 0 ? at : end;
                }
            }
            text[line_end] = saved;
            at = line_end + 1;
        }
        if (left_out > 0) {
            log_warn("Engine", "%s: only the first %d controller mappings are read; %d more are left out",
                     paths[i], max_lines, left_out);
        }
        if (lines > 0) {
            SDL_RWops *rw = SDL_RWFromConstMem(text, (int)SDL_min(end, (size_t)INT32_MAX));
            if (rw) {
                SDL_GameControllerAddMappingsFromRW(rw, 1);
            }
        }
        read += lines;
        SDL_free(text);
    }
    return read;
}
