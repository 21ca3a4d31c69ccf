// bind_misc.h - the FFI::Misc methods: cvars, logging, desktop services for the script runtime.
#pragma once

struct EngineContext;
struct RClass;

// FFI::Misc, the context's record for this file (engine_classes<MiscClasses>(ctx)), which the
// files that add methods to it read.
struct MiscClasses
{
    RClass *misc;
};

// Defines FFI::Misc under ctx->ffi_module with the methods of this file; bind_parse, bind_http,
// bind_httpd and bind_process add theirs to it after. Main thread, at registration.
void bind_misc(EngineContext *ctx);
