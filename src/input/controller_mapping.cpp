// controller_mapping.cpp - adding one mapping line to the media layer and to the user's
// mapping file. Lines end with "\n" alone: SDL 2.26 keeps a "\r" before it as part of the
// mapping's last pair, which would then be misread after a restart.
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
