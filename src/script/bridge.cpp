// bridge.cpp - protected calls from the engine into script code.
#include "script/bridge.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/variable.h>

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

void bridge_forget_top_frame(mrb_state *mrb)
{
    mrb_callinfo *base = mrb->c->cibase;
    if (base && mrb->c->ci == base) {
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
