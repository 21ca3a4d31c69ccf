// bridge_tessar.cpp - loading the runtime library's bytecode, and turning a script exception
// into text without letting a faulty #inspect raise through engine frames.
#include "script/bridge_tessar.h"

#include <SDL.h>
#include <mruby/array.h>
#include <mruby/error.h>
#include <mruby/irep.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include "script/bridge.h"
#include "script/tessar_files.h"

static mrb_value inspect_body(mrb_state *mrb, void *userdata)
{
    return mrb_inspect(mrb, *(mrb_value *)userdata);
}

void bridge_exception_text(mrb_state *mrb, mrb_value exc, char *out, size_t size)
{
    if (size == 0) {
        return;
    }
    int ai = mrb_gc_arena_save(mrb);
    mrb_bool failed = FALSE;
    mrb_value text = mrb_protect_error(mrb, inspect_body, &exc, &failed);
    if (failed || !mrb_string_p(text)) {
        SDL_snprintf(out, size, "%s (its inspect failed)", mrb_obj_classname(mrb, exc));
    } else {
        size_t n = (size_t)RSTRING_LEN(text);
        if (n >= size) {
            n = size - 1;
        }
        SDL_memcpy(out, RSTRING_PTR(text), n);
        out[n] = '\0';
    }
    mrb_gc_arena_restore(mrb, ai);
}

// Vyr::RUNTIME_FILES: the library's own files in load order, from the same list the build
// compiled, so hot reload watches exactly what was built.
static mrb_value define_file_list(mrb_state *mrb, void *)
{
    mrb_value list = mrb_ary_new_capa(mrb, tessar_file_count);
    for (int i = 0; i < tessar_file_count; i++) {
        mrb_ary_push(mrb, list, mrb_obj_freeze(mrb, mrb_str_new_cstr(mrb, tessar_files[i].path)));
    }
    RClass *vyr = mrb_define_module(mrb, "Vyr");
    mrb_define_const(mrb, vyr, "RUNTIME_FILES", mrb_obj_freeze(mrb, list));
    return mrb_nil_value();
}

int tessar_load_library(mrb_state *mrb)
{
    for (int i = 0; i < tessar_file_count; i++) {
        int ai = mrb_gc_arena_save(mrb);
        mrb_load_irep(mrb, tessar_files[i].bytecode);
        bridge_forget_top_frame(mrb);
        mrb_gc_arena_restore(mrb, ai);
        if (mrb->exc) {
            mrb_value exc = mrb_obj_value(mrb->exc);
            mrb->exc = nullptr;
            char text[1024];
            bridge_exception_text(mrb, exc, text, sizeof text);
            return SDL_SetError("%s: %s", tessar_files[i].path, text);
        }
    }
    mrb_bool failed = FALSE;
    mrb_protect_error(mrb, define_file_list, nullptr, &failed);
    return failed ? SDL_SetError("the runtime's file list could not be defined") : 0;
}
