// bind_ffi.cpp - the FFI module: FFI::File, FFI::Misc, FFI::MRB, FFI::CPtr, FFI::Compiler,
// and Array#value.
#include "script/bind_ffi.h"

#include <mruby.h>
#include <mruby/array.h>

#include "script/bind_file.h"
#include "script/bind_fn.h"
#include "script/bind_geometry.h"
#include "script/bind_httpd.h"
#include "script/bind_matrix.h"
#include "script/bind_misc.h"
#include "script/bind_mrb.h"
#include "script/bind_outputs_array.h"
#include "script/bridge_cptr.h"
#include "script/engine_context.h"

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

void ffi_register_methods(EngineContext *ctx, RenderContext *)
{
    mrb_state *mrb = ctx->mrb;
    ctx->ffi_module = mrb_define_module(mrb, "FFI");
    bind_file(ctx);
    bind_misc(ctx);
    bind_httpd(ctx);
    ctx->ffi_mrb_class = mrb_define_class_under(mrb, ctx->ffi_module, "MRB", mrb->object_class);
    cptr_define_class(mrb, ctx->ffi_module);
    ctx->ffi_compiler_class = mrb_define_class_under(mrb, ctx->ffi_module, "Compiler", mrb->object_class);
    bind_mrb(ctx);
    fn_register_methods(ctx);
    geometry_register_methods(ctx);
    outputs_array_register_methods(ctx);
    matrix_register_methods(ctx);
    ctx->array_class = mrb->array_class;
    fn_register_array_methods(ctx);
    mrb_define_method(mrb, mrb->array_class, "value", array_value, MRB_ARGS_REQ(1));
}
