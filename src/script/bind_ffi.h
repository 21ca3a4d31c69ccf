// bind_ffi.h - creates the FFI module and its classes and binds their methods.
#pragma once

struct EngineContext;
struct RenderContext;

// Main thread, once at start-up, before the runtime object exists. The methods that need the
// render context reach it through engine_render_context, so the second argument may be NULL.
void ffi_register_methods(EngineContext *ctx, RenderContext *render);
