// cmdline.cpp - the engine's command-line options and the text handed to the runtime.
#include "base/cmdline.h"

#include <SDL.h>

#include "base/cvar.h"

CommandLine cmdline_parse(int argc, char **argv)
{
    CommandLine cl = { nullptr, false, nullptr };
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // The first argument without a leading dash becomes the game directory; any later one is
        // skipped.
        if (arg[0] != '-') {
            if (!cl.game_dir) {
                cl.game_dir = arg;
            }
            continue;
        }
        // Any number of leading dashes is stripped, so "-test" and "--test" match alike; an
        // argument of dashes only matches no option.
        while (*arg == '-') {
            arg++;
        }
        if (SDL_strcmp(arg, "fullscreen") == 0) {
            cvar_set_by_name("renderer.fullscreen", "true");
        } else if (SDL_strcmp(arg, "windowed") == 0) {
            cvar_set_by_name("renderer.fullscreen", "false");
        } else if (SDL_strcmp(arg, "no-tick") == 0) {
            cvar_set_by_name("renderer.start_headless", "true");
        } else if (SDL_strcmp(arg, "eval") == 0) {
            // Options apply in order, so the game directory must come before --eval or --test, or
            // parsing stops with the fatal text.
            if (!cl.game_dir) {
                cl.fatal = "The game directory must be provided as the first argument to ./tessaroven if you want to "
                           "use --eval.";
                return cl;
            }
        } else if (SDL_strcmp(arg, "test") == 0) {
            cvar_set_by_name("renderer.start_headless", "true");
            if (!cl.game_dir) {
                cl.fatal = "The game directory must be provided as the first argument to ./tessaroven if you want to "
                           "use --test.";
                return cl;
            }
        } else if (SDL_strcmp(arg, "production") == 0) {
            cl.production = true;
        } else if (SDL_strcmp(arg, "set") == 0) {
            // With fewer than two arguments left, set assigns nothing; the skip of two then just
            // ends the loop.
            if (i + 2 < argc) {
                cvar_set_by_name(argv[i + 1], argv[i + 2]);
            }
            i += 2;
        }
    }
    return cl;
}

void argv_text_build(int argc, char **argv, char out[ARGV_TEXT_SIZE], void (*warn)(const char *arg))
{
    SDL_memset(out, 0, ARGV_TEXT_SIZE);
    size_t total = 0;
    bool dropping = false;
    for (int i = 0; i < argc; i++) {
        size_t len = SDL_strlen(argv[i]);
        // Example: with total at 250, a 4-byte argument gives 254, past 253, so it is dropped;
        // dropping then stays set, so shorter later arguments are dropped too.
        if (dropping || total + len > 253) {
            dropping = true;
            if (warn) {
                warn(argv[i]);
            }
        } else {
            // The limit of 255 keeps the last byte zero.
            SDL_strlcat(out, argv[i], ARGV_TEXT_SIZE - 1);
            SDL_strlcat(out, " ", ARGV_TEXT_SIZE - 1);
        }
        total += len + 1;
    }
}
