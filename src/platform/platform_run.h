// platform_run.h - running an outside program from an argument list, with no shell between,
// and capturing what it prints. The developer tools use it to call packaging tools.
#pragma once

#include <cstddef>

struct PlatformRunResult
{
    char *output;      // stdout and stderr as they were written, NUL-terminated; SDL_free it
    size_t output_len; // bytes in output, without the NUL
    int exit_status;   // the program's exit code, or 128 + the signal that ended it
};

// Runs argv[0] with the NULL-terminated argv in dir (NULL: the current directory), stdin from
// /dev/null, stdout and stderr into one pipe, and waits for it. argv[0] without a "/" is
// looked up on PATH. Output beyond PLATFORM_RUN_MAX_OUTPUT bytes is read and dropped.
// Returns 0 when the program ran (whatever its exit status), -1 with the reason in
// SDL_GetError() when it could not be started (missing, not executable, no such dir).
// Blocks the calling thread until the program ends. Any thread.
int platform_run(const char *const *argv, const char *dir, PlatformRunResult *result);

constexpr size_t PLATFORM_RUN_MAX_OUTPUT = 16u * 1024 * 1024;
