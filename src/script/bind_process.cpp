// bind_process.cpp - FFI::Misc#run_program (an argument list run with no shell, its output
// and exit status captured) and FFI::Misc#log_flush (the log lines of this tick reach the
// console now rather than at the tick's end). Simulation thread.
#include "script/bind_process.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/error.h>
#include <mruby/string.h>

#include "base/log.h"
#include "platform/platform_run.h"
#include "script/bind_misc.h"
#include "script/bridge_runtime.h"
#include "script/engine_context.h"
#include "script/method_table.h"

constexpr mrb_int RUN_MAX_ARGS = 4096;

struct CopyJob
{
    const char *bytes;
    size_t len;
};

static mrb_value copy_output(mrb_state *mrb, void *userdata)
{
    const CopyJob *job = (const CopyJob *)userdata;
    return mrb_str_new(mrb, job->bytes, (mrb_int)job->len);
}

// FFI::Misc#run_program(argv, dir) -> [output, exit status] when the program ran, or
// [reason, nil] when it could not be started. argv is an Array of Strings (the program first),
// dir a String or nil (the current directory).
static mrb_value ffi_misc_run_program(mrb_state *mrb, mrb_value)
{
    mrb_value list;
    const char *dir;
    mrb_get_args(mrb, "Az!", &list, &dir);
    mrb_int count = RARRAY_LEN(list);
    if (count == 0) {
        mrb_raise(mrb, E_ARGUMENT_ERROR, "run_program needs the program as the first element");
    }
    if (count > RUN_MAX_ARGS) {
        mrb_raisef(mrb, E_ARGUMENT_ERROR, "run_program takes at most %d elements", (int)RUN_MAX_ARGS);
    }
    // Every element becomes a NUL-terminated copy kept alive by the Array, before anything is
    // allocated outside the interpreter, so a bad element raises with nothing to leak.
    mrb_value texts = mrb_ary_new_capa(mrb, count);
    for (mrb_int i = 0; i < count; i++) {
        mrb_value item = mrb_ary_ref(mrb, list, i);
        if (!mrb_string_p(item)) {
            mrb_raisef(mrb, E_TYPE_ERROR, "run_program: element %d is not a String", (int)i);
        }
        mrb_value copy = mrb_str_dup(mrb, item);
        mrb_string_value_cstr(mrb, &copy); // raises for a NUL byte inside
        mrb_ary_push(mrb, texts, copy);
    }
    const char **argv = (const char **)mrb_malloc(mrb, sizeof(const char *) * (size_t)(count + 1));
    for (mrb_int i = 0; i < count; i++) {
        argv[i] = RSTRING_PTR(RARRAY_PTR(texts)[i]);
    }
    argv[count] = nullptr;
    mrb_value answer = mrb_ary_new_capa(mrb, 2);
    PlatformRunResult result;
    int ran = platform_run(argv, dir, &result);
    mrb_free(mrb, argv);
    if (ran < 0) {
        mrb_ary_push(mrb, answer, mrb_str_new_cstr(mrb, SDL_GetError()));
        mrb_ary_push(mrb, answer, mrb_nil_value());
        return answer;
    }
    // The copy into the interpreter may raise; the engine's buffer is freed either way.
    CopyJob job = { result.output, result.output_len };
    mrb_bool failed = FALSE;
    mrb_value output = mrb_protect_error(mrb, copy_output, &job, &failed);
    SDL_free(result.output);
    if (failed) {
        mrb_exc_raise(mrb, output);
    }
    mrb_ary_push(mrb, answer, output);
    mrb_ary_push(mrb, answer, mrb_int_value(mrb, result.exit_status));
    return answer;
}

// FFI::Misc#log_flush -> nil: the entries logged so far go to the runtime's new_log_entry and
// to the log writer now, in order, as the tick's end would hand them over.
static mrb_value ffi_misc_log_flush(mrb_state *mrb, mrb_value)
{
    LogEntry *list = log_take_pending();
    if (!list) {
        return mrb_nil_value();
    }
    EngineContext *ctx = engine_context(mrb);
    if (!mrb_immediate_p(ctx->runtime)) {
        runtime_publish_log(ctx, list); // protected calls: nothing raises through here
    }
    log_publish(list);
    return mrb_nil_value();
}

void bind_process(EngineContext *ctx)
{
    RClass *c = engine_classes<MiscClasses>(ctx)->misc;
    const MethodDef methods[] = {
        { c, "run_program", ffi_misc_run_program, MRB_ARGS_REQ(2) },
        { c, "log_flush", ffi_misc_log_flush, MRB_ARGS_NONE() },
    };
    method_table_define(ctx->mrb, methods);
}
