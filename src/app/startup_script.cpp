// startup_script.cpp - see startup_script.h. A failure on the thread is only recorded: the
// thread never exits the process itself, so the main thread reports it once it has joined,
// and no exit runs while the other thread is inside the interpreter or the media layer.
#include "app/startup_script.h"

#include <SDL.h>

#include "app/engine.h"
#include "script/script.h"

struct StartupScriptJob
{
    const char *game_dir, *base_path, *write_dir;
    bool production;
    int argc;
    char **argv;
};

static StartupScriptJob job;
static SDL_Thread *thread; // main thread only
// Written by the steps (on their thread), read by the main thread after joining it.
static bool failed;
static char failure[1024];

// script_open returns right after reporting a failure; the first one is the reason.
static void record_failure(SDL_PRINTF_FORMAT_STRING const char *format, ...) SDL_PRINTF_VARARG_FUNC(1);
static void record_failure(const char *format, ...)
{
    if (failed) {
        return;
    }
    va_list args;
    va_start(args, format);
    SDL_vsnprintf(failure, sizeof failure, format, args);
    va_end(args);
    failed = true;
}

static void run_steps()
{
    script_open(job.game_dir, job.base_path, job.write_dir, job.production, record_failure);
    if (!failed) {
        script_set_args(job.argc, job.argv);
    }
}

static int SDLCALL steps_on_thread(void *)
{
    run_steps();
    return 0;
}

void startup_script_begin(const char *game_dir, const char *base_path, const char *write_dir, bool production, int argc,
                          char **argv)
{
    job = { game_dir, base_path, write_dir, production, argc, argv };
    failed = false;
    thread = SDL_CreateThread(steps_on_thread, "script open", nullptr);
    if (!thread) {
        run_steps();
    }
}

void startup_script_finish()
{
    startup_script_abandon();
    if (failed) {
        startup_failure("%s", failure);
    }
}

void startup_script_abandon()
{
    if (thread) {
        SDL_WaitThread(thread, nullptr);
        thread = nullptr;
    }
}
