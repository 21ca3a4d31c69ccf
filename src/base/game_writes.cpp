// game_writes.cpp - the development build's list of the files a game wrote into its folder:
// each path once a run, appended to the manifest as it is first written.
#include "base/game_writes.h"

#include <SDL.h>

#include "base/file.h"
#include "base/log.h"

static char *game_writes_dir;
static char *game_writes; // "\n" + each path listed this run + "\n"
static size_t game_writes_len;
static size_t game_writes_cap;

void game_writes_note(const char *game_dir, const char *path)
{
    size_t n = SDL_strlen(path);
    if (!game_writes_dir || SDL_strcmp(game_writes_dir, game_dir) != 0) {
        SDL_free(game_writes_dir);
        SDL_free(game_writes);
        game_writes = nullptr;
        game_writes_len = 0;
        game_writes_dir = SDL_strdup(game_dir);
        if (!game_writes_dir) {
            return;
        }
    }
    if (game_writes_len == 0) {
        game_writes_cap = 4096;
        game_writes = (char *)SDL_malloc(game_writes_cap);
        if (!game_writes) {
            return;
        }
        game_writes[0] = '\n';
        game_writes[1] = '\0';
        game_writes_len = 1;
    }
    // The path between line feeds: a path that ends another one is not it.
    char *line = (char *)SDL_malloc(n + 3);
    if (!line) {
        return;
    }
    SDL_snprintf(line, n + 3, "\n%s\n", path);
    bool listed = SDL_strstr(game_writes, line) != nullptr;
    if (!listed && game_writes_len + n + 1 >= GAME_WRITES_MAX_BYTES) {
        static uint32_t full;
        log_ratelimited(&full, "Engine", LOG_WARN, "%s lists %zu bytes of paths already: '%s' goes unlisted",
                        GAME_WRITES_MANIFEST, game_writes_len, path);
    } else if (!listed) {
        if (game_writes_len + n + 2 > game_writes_cap) {
            size_t cap = SDL_max(game_writes_cap * 2, game_writes_len + n + 2);
            char *grown = (char *)SDL_realloc(game_writes, cap);
            if (!grown) {
                SDL_free(line);
                return;
            }
            game_writes = grown;
            game_writes_cap = cap;
        }
        SDL_memcpy(game_writes + game_writes_len, path, n);
        game_writes[game_writes_len + n] = '\n';
        game_writes[game_writes_len + n + 1] = '\0';
        game_writes_len += n + 1;
        file_save_below(true, game_dir, GAME_WRITES_MANIFEST, line + 1, n + 1);
    }
    SDL_free(line);
}
