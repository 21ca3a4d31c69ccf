// bind_ffi.cpp - the FFI module and every binding under it, in the order scripts see them
// defined: FFI::File, FFI::Misc (its own methods, then the parsers', the HTTP client's, the
// development server's and the process methods), FFI::MRB with FFI::Compiler, FFI::CPtr; then
// the native functions of Fn, Vyr::Geometry, Vyr::OutputsArray and MatrixFunctions; last
// Array#a_map, Array#a_each and Array#value, the engine's methods on Array (Array#value
// replaces the runtime library's deprecated one).
#include "script/bind_ffi.h"

#include <mruby.h>
#include <mruby/array.h>

#include "script/bind_cptr.h"
#include "script/bind_file.h"
#include "script/bind_fn.h"
#include "script/bind_geometry.h"
#include "script/bind_http.h"
#include "script/bind_httpd.h"
#include "script/bind_matrix.h"
#include "script/bind_misc.h"
#include "script/bind_mrb.h"
#include "script/bind_outputs_array.h"
#include "script/bind_parse.h"
#include "script/bind_process.h"
#include "script/engine_context.h"
#include "script/method_table.h"

// Array#value(index) -> the element, negative indices from the end; nil outside the array
static mrb_value array_value(mrb_state *mrb, mrb_value self)
{
    mrb_int index;
    mrb_get_args(mrb, "i", &index);
    mrb_int len = RARRAY_LEN(self);
    if (index < 0) {
        index += len;
    }
    if (index < 0 || index >= len) {
        return mrb_nil_value();
    }
    return RARRAY_PTR(self)[index];
}

void bind_ffi(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    ctx->ffi_module = mrb_define_module(mrb, "FFI");
    void (*const bindings[])(EngineContext *) = {
        bind_file, bind_misc, bind_parse, bind_http,     bind_httpd,         bind_process,
        bind_mrb,  bind_cptr, bind_fn,    bind_geometry, bind_outputs_array, bind_matrix,
    };
    for (auto bind : bindings) {
        bind(ctx);
    }
    RClass *array = mrb->array_class;
    const MethodDef methods[] = {
        { array, "a_map", array_a_map, MRB_ARGS_BLOCK() },
        { array, "a_each", array_a_each, MRB_ARGS_BLOCK() },
        { array, "value", array_value, MRB_ARGS_REQ(1) },
    };
    method_table_define(mrb, methods);
}
