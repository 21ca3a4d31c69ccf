// bind_mrb.h - FFI::MRB#eval and #parse, FFI::Compiler#dump_codegen: the interpreter's
// compiler reached from scripts.
#pragma once

struct EngineContext;

// Defines FFI::MRB and FFI::Compiler under ctx->ffi_module with their methods. Main thread, at
// registration.
void bind_mrb(EngineContext *ctx);
