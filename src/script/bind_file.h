// bind_file.h - the FFI::File methods: file access for the script runtime.
#pragma once

struct EngineContext;

void bind_file(EngineContext *ctx); // defines FFI::File under ctx->ffi_module
