// platform_run_posix.cpp - platform_run.h with posix_spawn: the child gets the argument list
// as it is, so no element can change what runs, and exec failures come back as errors.
#include "platform/platform_run.h"

#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The child gets this process's environment unchanged.
extern char **environ;

// Output collected from the pipe. Once data exists, cap exceeds len so the closing NUL fits.
// failed marks a growth that could not be allocated.
struct Captured
{
    char *data;
    size_t len, cap;
    bool failed;
};

static void captured_append(Captured *c, const char *bytes, size_t n)
{
    // Bytes past the limit, or after a failed growth, are dropped. drain keeps reading them, so
    // the child never blocks on a full pipe.
    if (c->failed || c->len >= PLATFORM_RUN_MAX_OUTPUT) {
        return;
    }
    if (n > PLATFORM_RUN_MAX_OUTPUT - c->len) {
        n = PLATFORM_RUN_MAX_OUTPUT - c->len;
    }
    // The extra byte is the NUL that platform_run adds. Example: a first 5000-byte chunk starts
    // cap at 4096 and doubles it to 8192.
    if (c->len + n + 1 > c->cap) {
        size_t cap = c->cap ? c->cap : 4096;
        while (cap < c->len + n + 1) {
            cap *= 2;
        }
        char *grown = (char *)SDL_realloc(c->data, cap);
        if (!grown) {
            c->failed = true;
            return;
        }
        c->data = grown;
        c->cap = cap;
    }
    memcpy(c->data + c->len, bytes, n);
    c->len += n;
}

// Reads until every writer closed the pipe, so a program's own children that keep it open
// are waited for as well.
static void drain(int fd, Captured *c)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            captured_append(c, buf, (size_t)n);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

static int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // A program ended by SIGKILL (9) reports 137; any other state gives -1.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

static int spawn(const char *const *argv, const char *dir, int out_fd, pid_t *pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The program reads end of file from stdin instead of waiting on the engine's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both streams share one pipe, so their output stays in the order it was written.
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
    if (dir) {
        posix_spawn_file_actions_addchdir_np(&actions, dir);
    }
    // The engine's threads may block or ignore signals; the program starts as a shell would.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawnp returns an error number rather than setting errno.
    int err = posix_spawnp(pid, argv[0], &actions, &attr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return err;
}

int platform_run(const char *const *argv, const char *dir, PlatformRunResult *result)
{
    result->output = nullptr;
    result->output_len = 0;
    result->exit_status = -1;
    if (!argv || !argv[0] || !argv[0][0]) {
        return SDL_SetError("no program to run");
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return SDL_SetError("can't make a pipe for %s: %s", argv[0], strerror(errno));
    }
    pid_t pid = 0;
    int err = spawn(argv, dir, fds[1], &pid);
    // The parent's copy of the write end must be closed, or drain would never see end of file.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return SDL_SetError("can't run %s%s%s: %s", argv[0], dir ? " in " : "", dir ? dir : "", strerror(err));
    }
    Captured captured = {};
    // Reading before waiting keeps a child with more output than the pipe holds from blocking
    // forever.
    drain(fds[0], &captured);
    close(fds[0]);
    result->exit_status = wait_for(pid);
    // With no output, or after a failed growth that drops what was read, output is still an empty
    // NUL-terminated string.
    if (captured.failed || !captured.data) {
        SDL_free(captured.data);
        captured.data = (char *)SDL_malloc(1);
        captured.len = 0;
        if (!captured.data) {
            return SDL_OutOfMemory();
        }
    }
    captured.data[captured.len] = '\0';
    result->output = captured.data;
    result->output_len = captured.len;
    return 0;
}
