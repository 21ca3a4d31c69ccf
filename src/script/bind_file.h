// bind_file.h - the FFI::File methods: file access for the script runtime.
#pragma once

struct EngineContext;
struct RClass;

// FFI::File and why its interpreter's last write did not happen, the context's record for this
// file (engine_classes<FileClasses>(ctx)).
struct FileClasses
{
    RClass *file;
    // The reason FFI::File#last_write_error answers for the last write, append, write_root or
    // append_root, empty after one that wrote. Refused: the path or a link on the way leads
    // out, or the file is a link; otherwise the system failed it. Simulation thread.
    bool last_write_refused;
    char last_write_error[256];
};

void bind_file(EngineContext *ctx); // defines FFI::File under ctx->ffi_module
