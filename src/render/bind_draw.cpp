// bind_draw.cpp - the FFI::Draw methods, and nothing else.
#include "render/bind_draw.h"

#include "core/engine.h"

void draw_intern_symbols(mrb_state *)
{
}

void bind_draw(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    ctx->ffi_draw_class = mrb_define_class_under(mrb, ctx->ffi_module, "Draw", mrb->object_class);
}
