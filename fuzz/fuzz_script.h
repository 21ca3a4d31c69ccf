// fuzz_script.h - the interpreter for fuzz targets whose reader is script code, or makes script
// values: an interpreter (with the runtime library loaded as start-up loads it, when asked),
// the target's own Ruby set-up run once, and each input handed as a String to one top-level
// method under protection. The method answers an Array of feature texts (which refusal the
// reader gave, the shape of what it read): the interpreter is not built for coverage, so each
// text becomes one of libFuzzer's extra counters and steers it through the reader's branches.
// An exception the method lets through is a finding: its text is printed and the target aborts.
// Symbols are never freed and a runtime gathers state from input to input, so the interpreter
// is opened afresh once the inputs have made FUZZ_SCRIPT_SYMBOL_BUDGET Symbols.
#pragma once

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "script/bridge_tessar.h"
#include "script/engine_context.h"

constexpr uint32_t FUZZ_SCRIPT_SYMBOL_BUDGET = 200000;
constexpr uint32_t FUZZ_SCRIPT_FEATURES_MAX = 256; // per input

// libFuzzer clears these before each input and keeps inputs that raise new ones.
__attribute__((used, section("__libfuzzer_extra_counters"))) static uint8_t fuzz_script_counters[1 << 14];

struct FuzzScriptSetup
{
    bool runtime_library;             // load the runtime library first
    void (*bind)(EngineContext *ctx); // engine bindings to define, or NULL
    const char *const *ruby;          // set-up texts run in order, NULL-terminated
    const char *method;               // the top-level method each input goes to
};

struct FuzzScript
{
    mrb_state *mrb;
    EngineContext *ctx;
    mrb_sym method;
    mrb_sym symbols_at_open;
};

[[noreturn]] static void fuzz_script_fail(mrb_state *mrb, const char *what)
{
    char text[4096];
    mrb_value exc = mrb_obj_value(mrb->exc);
    mrb->exc = nullptr;
    bridge_exception_text(mrb, exc, text, sizeof text);
    fprintf(stderr, "fuzz: %s raised: %s\n", what, text);
    abort();
}

static void fuzz_script_open(FuzzScript *s, const FuzzScriptSetup &setup)
{
    s->mrb = mrb_open();
    s->ctx = (EngineContext *)calloc(1, sizeof(EngineContext));
    if (!s->mrb || !s->ctx) {
        abort();
    }
    engine_context_attach(s->ctx, s->mrb);
    if (setup.runtime_library && tessar_load_library(s->mrb) < 0) {
        fprintf(stderr, "fuzz: the runtime library failed to load: %s\n", SDL_GetError());
        abort();
    }
    if (setup.bind) {
        s->ctx->ffi_module = mrb_define_module(s->mrb, "FFI");
        setup.bind(s->ctx);
    }
    for (const char *const *text = setup.ruby; *text; text++) {
        int ai = mrb_gc_arena_save(s->mrb);
        mrb_load_string(s->mrb, *text);
        mrb_gc_arena_restore(s->mrb, ai);
        if (s->mrb->exc) {
            fuzz_script_fail(s->mrb, "the set-up");
        }
    }
    s->method = mrb_intern_cstr(s->mrb, setup.method);
    s->symbols_at_open = s->mrb->symidx;
}

static void fuzz_script_close(FuzzScript *s)
{
    mrb_close(s->mrb);
    free(s->ctx);
    s->mrb = nullptr;
    s->ctx = nullptr;
}

static void fuzz_script_count(const char *text, size_t len)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < len; i++) {
        hash = (hash ^ (uint8_t)text[i]) * 16777619u;
    }
    uint8_t &counter = fuzz_script_counters[hash % sizeof fuzz_script_counters];
    if (counter < 255) {
        counter++;
    }
}

// Hands one input to the set-up's method; aborts on an exception it lets through.
static void fuzz_script_run(const FuzzScriptSetup &setup, const uint8_t *data, size_t size)
{
    static FuzzScript script;
    if (script.mrb && script.mrb->symidx - script.symbols_at_open > FUZZ_SCRIPT_SYMBOL_BUDGET) {
        fuzz_script_close(&script);
    }
    if (!script.mrb) {
        fuzz_script_open(&script, setup);
    }
    mrb_state *mrb = script.mrb;
    int ai = mrb_gc_arena_save(mrb);
    mrb_value input = mrb_str_new(mrb, (const char *)data, (mrb_int)size);
    mrb_value features = mrb_funcall_argv(mrb, mrb_top_self(mrb), script.method, 1, &input);
    if (mrb->exc) {
        fuzz_script_fail(mrb, setup.method);
    }
    if (mrb_array_p(features)) {
        mrb_int n = RARRAY_LEN(features);
        for (mrb_int i = 0; i < n && i < (mrb_int)FUZZ_SCRIPT_FEATURES_MAX; i++) {
            mrb_value f = mrb_ary_ref(mrb, features, i);
            if (mrb_string_p(f)) {
                fuzz_script_count(RSTRING_PTR(f), (size_t)RSTRING_LEN(f));
            }
        }
    }
    mrb_gc_arena_restore(mrb, ai);
}
