// bind_file.h - the FFI::File methods: file access for the script runtime.
#pragma once

struct EngineContext;
struct RClass;

// FFI::File, the context's record for this file (engine_classes<FileClasses>(ctx)).
struct FileClasses
{
    RClass *file;
};

void bind_file(EngineContext *ctx); // defines FFI::File under ctx->ffi_module
