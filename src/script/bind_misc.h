// bind_misc.h - the FFI::Misc methods: cvars, logging, desktop services for the script runtime.
#pragma once

struct EngineContext;

void bind_misc(EngineContext *ctx); // defines FFI::Misc under ctx->ffi_module
