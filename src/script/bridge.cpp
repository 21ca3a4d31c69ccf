// bridge.cpp - protected calls from the engine into script code.
#include "script/bridge.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/proc.h>
#include <mruby/variable.h>

#include <cstring>

#include "script/bridge_tessar.h"

bool bridge_check_exception(mrb_state *mrb)
{
    if (!mrb->exc) {
        return false;
    }
    mrb_value exc = mrb_obj_value(mrb->exc);
    mrb->exc = nullptr;
    char text[2048];
    bridge_exception_text(mrb, exc, text, sizeof text);
    SDL_Log("%s", text);
    return true;
}

struct CallArgs
{
    mrb_value recv;
    mrb_sym name;
    mrb_int argc;
    const mrb_value *argv;
};

static mrb_value call_body(mrb_state *mrb, void *data)
{
    CallArgs *c = (CallArgs *)data;
    return mrb_funcall_argv(mrb, c->recv, c->name, c->argc, c->argv);
}

bool bridge_protect(mrb_state *mrb, mrb_value (*body)(mrb_state *, void *), void *data, mrb_value *result)
{
    mrb_bool error = FALSE;
    mrb_value v = mrb_protect_error(mrb, body, data, &error);
    if (error) {
        // The protected call hands the exception back as its result.
        mrb->exc = mrb_obj_ptr(v);
        bridge_check_exception(mrb);
        v = mrb_nil_value();
    } else if (bridge_check_exception(mrb)) {
        error = TRUE;
        v = mrb_nil_value();
    }
    if (result) {
        *result = v;
    }
    return !error;
}

mrb_value bridge_call(mrb_state *mrb, mrb_value recv, mrb_sym name, mrb_int argc, const mrb_value *argv, bool *failed)
{
    CallArgs c = { recv, name, argc, argv };
    mrb_value result;
    bool ok = bridge_protect(mrb, call_body, &c, &result);
    if (failed) {
        *failed = !ok;
    }
    return result;
}

mrb_value bridge_call_sym_quiet(mrb_state *mrb, mrb_value recv, mrb_sym name, mrb_int argc, const mrb_value *argv,
                                mrb_value *exc)
{
    CallArgs c = { recv, name, argc, argv };
    mrb_bool error = FALSE;
    mrb_value v = mrb_protect_error(mrb, call_body, &c, &error);
    *exc = mrb_nil_value();
    if (error) {
        *exc = v; // the protected call hands the exception back as its result
        return mrb_nil_value();
    }
    if (mrb->exc) {
        *exc = mrb_obj_value(mrb->exc);
        mrb->exc = nullptr;
        return mrb_nil_value();
    }
    return v;
}

// A block made at the top level keeps the file's variables in an environment that still
// lives on the interpreter's stack: the interpreter moves such environments off the stack
// when a frame returns, but never the bottom frame's. Copies them off, or the next top-level
// load forgets the environment while it still points into the stack, which a later growth of
// the stack frees.
static void close_top_env(mrb_state *mrb, mrb_callinfo *base)
{
    REnv *e = mrb_vm_ci_env(base);
    mrb_vm_ci_env_set(base, nullptr);
    if (!e || !MRB_ENV_ONSTACK_P(e)) {
        return;
    }
    size_t len = (size_t)MRB_ENV_LEN(e);
    mrb_value *copy = (mrb_value *)mrb_malloc(mrb, sizeof(mrb_value) * (len > 0 ? len : 1));
    if (len > 0) {
        memcpy(copy, e->stack, sizeof(mrb_value) * len);
    }
    e->stack = copy;
    MRB_ENV_CLOSE(e);
    mrb_write_barrier(mrb, (RBasic *)e);
}

void bridge_forget_top_frame(mrb_state *mrb)
{
    mrb_callinfo *base = mrb->c->cibase;
    if (base && mrb->c->ci == base) {
        close_top_env(mrb, base);
        base->proc = nullptr;
        base->pc = nullptr;
    }
}

RClass *bridge_find_class(mrb_state *mrb, RClass *outer, const char *name)
{
    if (!outer) {
        return nullptr;
    }
    mrb_sym sym = mrb_intern_cstr(mrb, name);
    if (!mrb_const_defined(mrb, mrb_obj_value(outer), sym)) {
        return nullptr;
    }
    mrb_value v = mrb_const_get(mrb, mrb_obj_value(outer), sym);
    return mrb_class_p(v) || mrb_module_p(v) ? mrb_class_ptr(v) : nullptr;
}
