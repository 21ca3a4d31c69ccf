// bench_engine.cpp - the engine start-up the step benchmarks share (see bench_engine.h).
#include "bench_engine.h"

#include <SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/engine.h"
#include "audio/audio.h"

static void copy_file(const char *from, const char *to)
{
    FILE *in = fopen(from, "rb");
    FILE *out = in ? fopen(to, "wb") : nullptr;
    char block[65536];
    size_t n;
    while (out && (n = fread(block, 1, sizeof block, in)) > 0) {
        fwrite(block, 1, n, out);
    }
    if (!out) {
        fprintf(stderr, "can't copy %s to %s\n", from, to);
    }
    if (in) {
        fclose(in);
    }
    if (out) {
        fclose(out);
    }
}

void bench_start_engine_once()
{
    static bool started;
    if (started) {
        return;
    }
    started = true;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The executable carries its default font in an appended archive; a benchmark binary
    // doesn't, so its directory (the installation directory) gets a copy of the same file.
    char *base = SDL_GetBasePath();
    std::string font = std::string(base ? base : "./") + "font.ttf";
    SDL_free(base);
    if (access(font.c_str(), R_OK) != 0) {
        copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font.c_str());
    }
    std::string game = __FILE__;
    game = game.substr(0, game.rfind('/')) + "/sprites_game";
    char arg0[] = "tessaroven";
    char *argv[] = { arg0, game.data(), nullptr };
    engine_start(2, argv);
    atexit(audio_quit); // the bench never runs the engine's shutdown
}
