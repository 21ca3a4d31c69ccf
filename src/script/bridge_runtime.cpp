// bridge_runtime.cpp - the command-line text, the runtime object and the $cvars mirror.
#include "script/bridge_runtime.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <cstdio>
#include <cstdlib>

#include "base/cmdline.h"
#include "base/log.h"
#include "base/metadata.h"
#include "script/bridge.h"
#include "script/bridge_tessar.h"
#include "script/engine_context.h"

// The callback handed to argv_text_build; what it logs names the argument that is not sent over.
static void warn_argv_too_long(const char *arg)
{
    SDL_Log("WARNING: ARGV is too long. The following argument will not be sent over: %s.", arg);
}

// Clears the key states, then builds the arguments as one text and keeps both that text and
// argv[0] as interpreter Strings in ctx for runtime_create to pass on.
void engine_set_args(EngineContext *ctx, int argc, char **argv)
{
    mrb_state *mrb = ctx->mrb;
    SDL_memset(ctx->key_states, 0, sizeof ctx->key_states);
    char text[ARGV_TEXT_SIZE];
    argv_text_build(argc, argv, text, warn_argv_too_long);
    // The String's length is fixed at ARGV_TEXT_SIZE - 1 bytes, whatever the built text's own
    // length.
    ctx->argv_text = mrb_str_new(mrb, text, ARGV_TEXT_SIZE - 1);
    // With argc 0 the program name is an empty String.
    ctx->argv0 = mrb_str_new_cstr(mrb, argc > 0 ? argv[0] : "");
    // Kept reachable for the whole run: nothing else in the interpreter refers to them.
    mrb_gc_register(mrb, ctx->argv_text);
    mrb_gc_register(mrb, ctx->argv0);
}

// Never returns: callers go on to use what they created only when this is not reached. The pending
// exception, or nil when there is none, is inspected into at most 4095 bytes and printed to
// stdout.
[[noreturn]] static void creation_failed(mrb_state *mrb)
{
    char text[4096];
    mrb_value exc = mrb->exc ? mrb_obj_value(mrb->exc) : mrb_nil_value();
    // Cleared first, so the interpreter has no pending exception while its inspect runs.
    mrb->exc = nullptr;
    bridge_exception_text(mrb, exc, text, sizeof text);
    fprintf(stdout, "%s\n", text);
    fflush(stdout);
    // The run's log file is kept: what was queued so far is written before leaving.
    log_finish();
    exit(-1);
}

// Lets new_runtime_body get the class and the constructor's arguments through the single pointer
// mrb_protect_error passes.
struct CreateArgs
{
    mrb_value runtime_class;
    mrb_value argv[10];
};

static mrb_value new_runtime_body(mrb_state *mrb, void *data)
{
    CreateArgs *a = (CreateArgs *)data;
    // The count 10 must match argv's size and the order runtime_create fills it in.
    return mrb_obj_new(mrb, mrb_class_ptr(a->runtime_class), 10, a->argv);
}

// The argc and argv parameters are not read: the command line comes from ctx, where
// engine_set_args put it, so that must run first.
void runtime_create(EngineContext *ctx, int, char **, int logical_width, int logical_height, bool landscape)
{
    mrb_state *mrb = ctx->mrb;
    RClass *object = mrb->object_class;
    RClass *runtime_class = bridge_find_class(mrb, object, "VYRRuntime");
    if (!runtime_class) {
        mrb->exc =
            mrb_obj_ptr(mrb_exc_new_str(mrb, E_NAME_ERROR, mrb_str_new_lit(mrb, "uninitialized constant VYRRuntime")));
        creation_failed(mrb);
    }
    // Kept as 0 or 1 in ctx and also sent to the constructor as argv[1].
    ctx->production = cvar_read_bool(&game_metadata.deployment) ? 1 : 0;

    CreateArgs a;
    a.runtime_class = mrb_obj_value(runtime_class);
    const char *platform = SDL_GetPlatform();
    a.argv[0] = mrb_str_new_cstr(mrb, platform ? platform : "");
    a.argv[1] = mrb_bool_value(ctx->production != 0);
    a.argv[2] = mrb_int_value(mrb, cvar_read_int(&game_metadata.vrmode));
    a.argv[3] = mrb_int_value(mrb, logical_width);
    a.argv[4] = mrb_int_value(mrb, logical_height);
    a.argv[5] = ctx->argv_text;
    a.argv[6] = ctx->argv0;
    a.argv[7] = mrb_float_value(mrb, -43.0);
    a.argv[8] = mrb_symbol_value(mrb_intern_cstr(mrb, landscape ? "landscape" : "portrait"));
    a.argv[9] = mrb_bool_value(cvar_read_bool(&game_metadata.remote_hotload));
    mrb_bool error = FALSE;
    mrb_value runtime = mrb_protect_error(mrb, new_runtime_body, &a, &error);
    // A raise caught by the protection sets error; an exception left in mrb->exc without one is
    // treated as a failure too.
    if (error || mrb->exc) {
        if (error) {
            // After a caught raise the returned value is the exception itself, so it goes back
            // into mrb->exc for creation_failed to print.
            mrb->exc = mrb_obj_ptr(runtime);
        }
        creation_failed(mrb);
    }
    ctx->runtime = runtime;
    mrb_gc_register(mrb, runtime);

    mrb_value exc;
    // The call reports an exception through exc instead of raising; ffi_draw's result is then kept
    // in ctx and registered with the GC like the runtime.
    mrb_value draw = bridge_call_sym_quiet(mrb, runtime, mrb_intern_lit(mrb, "ffi_draw"), 0, nullptr, &exc);
    if (!mrb_nil_p(exc)) {
        mrb->exc = mrb_obj_ptr(exc);
        creation_failed(mrb);
    }
    ctx->ffi_draw = draw;
    mrb_gc_register(mrb, draw);
    // Installed last: from here each cvar registration reaches cvar_mirror_update with ctx as its
    // user pointer.
    cvar_set_registration_hook(cvar_mirror_update, ctx);
}

// Does nothing when $cvars is not a Hash or VYRCvar is not defined. The name is the key, so
// registering a name again replaces its entry.
static mrb_value mirror_body(mrb_state *mrb, void *data)
{
    void **args = (void **)data;
    const char *name = (const char *)args[0];
    const char *description = (const char *)args[1];
    const char *type_name = (const char *)args[2];
    mrb_value cvars = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$cvars"));
    if (!mrb_hash_p(cvars)) {
        return mrb_nil_value();
    }
    RClass *cvar_class = bridge_find_class(mrb, mrb->object_class, "VYRCvar");
    if (!cvar_class) {
        return mrb_nil_value();
    }
    mrb_value key = mrb_str_new_cstr(mrb, name ? name : "");
    mrb_value argv[3] = { key, mrb_str_new_cstr(mrb, description ? description : ""),
                          mrb_str_new_cstr(mrb, type_name) };
    mrb_hash_set(mrb, cvars, key, mrb_obj_new(mrb, cvar_class, 3, argv));
    return mrb_nil_value();
}

// Returns without a call when ctx or its interpreter is missing, or when cvar_type_name gives no
// name for the type. Saving and restoring the GC arena keeps the Strings and objects made here
// from piling up in it across calls.
void cvar_mirror_update(void *user, const char *name, const char *description, CvarType type)
{
    EngineContext *ctx = (EngineContext *)user;
    const char *type_name = cvar_type_name(type);
    if (!ctx || !ctx->mrb || !type_name) {
        return;
    }
    void *args[3] = { (void *)name, (void *)description, (void *)type_name };
    int ai = mrb_gc_arena_save(ctx->mrb);
    bridge_protect(ctx->mrb, mirror_body, args);
    mrb_gc_arena_restore(ctx->mrb, ai);
}

// Walks the list through next, restoring the arena after each entry so a long list does not grow
// it; a null subsystem or text is sent as an empty String.
void runtime_publish_log(EngineContext *ctx, const LogEntry *list)
{
    mrb_state *mrb = ctx->mrb;
    for (const LogEntry *e = list; e; e = e->next) {
        int ai = mrb_gc_arena_save(mrb);
        mrb_value argv[4] = {
            mrb_int_value(mrb, e->level),
            mrb_int_value(mrb, e->ticks),
            mrb_str_new_cstr(mrb, e->subsystem ? e->subsystem : ""),
            mrb_str_new_cstr(mrb, e->text ? e->text : ""),
        };
        runtime_call(ctx, RUNTIME_NEW_LOG_ENTRY, 4, argv);
        mrb_gc_arena_restore(mrb, ai);
    }
}

void runtime_send_tick(EngineContext *ctx)
{
    // SDL_GetTicks's millisecond count, cast to mrb_int.
    mrb_value ticks = mrb_int_value(ctx->mrb, (mrb_int)SDL_GetTicks());
    runtime_call(ctx, RUNTIME_SDL_TICK, 1, &ticks);
}
