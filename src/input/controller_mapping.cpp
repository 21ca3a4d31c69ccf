// controller_mapping.cpp - adding one mapping line to the media layer and to the user's
// mapping file, and reading mapping files back at start-up. Lines are written ending in
// "\r\n"; the media layer would keep that "\r" as part of a mapping's last pair, so the reader
// drops it first (files holding "\n" alone, as earlier versions wrote, read the same).
#include "input/controller_mapping.h"

#include <SDL.h>

#include "base/file.h"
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

int controller_mapping_load(SDL_RWops *rw)
{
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
    size_t kept = 0;
    for (size_t i = 0; i < len; i++) {
        if (!(text[i] == '\r' && i + 1 < len && text[i + 1] == '\n')) {
            text[kept++] = text[i];
        }
    }
    int added = SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text, (int)kept), 1);
    SDL_free(text);
    return added;
}
