// bind_mrb.h - FFI::MRB#eval and #parse, FFI::Compiler#dump_codegen: the interpreter's
// compiler reached from scripts.
#pragma once

struct EngineContext;
struct RClass;

// FFI::MRB and FFI::Compiler, the context's record for this file (engine_classes<MrbClasses>(ctx)).
struct MrbClasses
{
    RClass *mrb, *compiler;
};

// Defines FFI::MRB and FFI::Compiler under ctx->ffi_module with their methods. Main thread, at
// registration.
void bind_mrb(EngineContext *ctx);
