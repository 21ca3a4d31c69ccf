// ruby_runner.cpp - the headless script runner: opens an interpreter, loads the engine's
// runtime library exactly as start-up does, then runs the assertion helper and each test
// file given on the command line, and exits non-zero when any assertion failed or a file raised.
// No window, no render thread. Usage: ruby_runner assert.rb some_test.rb...
#include <SDL.h>
#include <cstdio>
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/variable.h>

#include "script/bridge_tessar.h"
#include "test_hooks.h"

static bool run_file(mrb_state *mrb, const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "ruby_runner: can't open %s\n", path);
        return false;
    }
    mrbc_context *cxt = mrbc_context_new(mrb);
    mrbc_filename(mrb, cxt, path);
    cxt->capture_errors = TRUE;
    int ai = mrb_gc_arena_save(mrb);
    mrb_load_file_cxt(mrb, f, cxt);
    mrb_gc_arena_restore(mrb, ai);
    mrbc_context_free(mrb, cxt);
    fclose(f);
    if (mrb->exc) {
        char text[4096];
        mrb_value exc = mrb_obj_value(mrb->exc);
        mrb->exc = nullptr;
        bridge_exception_text(mrb, exc, text, sizeof text);
        fprintf(stderr, "ruby_runner: %s raised: %s\n", path, text);
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s assert.rb test.rb...\n", argv[0]);
        return 2;
    }
    mrb_state *mrb = mrb_open();
    if (!mrb) {
        fprintf(stderr, "ruby_runner: can't open the interpreter\n");
        return 1;
    }
    if (tessar_load_library(mrb) < 0) {
        fprintf(stderr, "ruby_runner: runtime library failed to load: %s\n", SDL_GetError());
        return 1;
    }
    test_hooks_register(mrb);
    bool ok = run_file(mrb, argv[1]);
    for (int i = 2; ok && i < argc; i++) {
        ok = run_file(mrb, argv[i]);
    }
    if (ok) {
        mrb_value failures = mrb_funcall(mrb, mrb_top_self(mrb), "__test_report", 0);
        ok = !mrb->exc && mrb_integer_p(failures) && mrb_integer(failures) == 0;
    }
    mrb_close(mrb);
    return ok ? 0 : 1;
}
