// bind_ffi.h - creates the FFI module and runs every binding under it.
#pragma once

struct EngineContext;

// Main thread, once at start-up, before the runtime object exists; ctx->mrb must be attached
// to ctx. The methods that need the render context reach it through ctx->render.
void bind_ffi(EngineContext *ctx);
