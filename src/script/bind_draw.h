// bind_draw.h - the FFI::Draw class, whose methods write draw commands into the stream of the
// tick in progress.
#pragma once

struct EngineContext;
struct RClass;

// FFI::Draw, the context's record for this file (engine_classes<DrawClasses>(ctx)).
struct DrawClasses
{
    RClass *draw;
};

// Defines FFI::Draw under ctx->ffi_module and binds its methods; they read ctx->draw_symbols,
// so draw_intern_symbols(ctx) must have run. Main thread, at
// start-up, after bind_ffi.
void bind_draw(EngineContext *ctx);
