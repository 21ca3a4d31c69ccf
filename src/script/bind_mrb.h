// bind_mrb.h - FFI::MRB#eval and #parse, FFI::Compiler#dump_codegen: the interpreter's
// compiler reached from scripts.
#pragma once

struct EngineContext;

// Adds the methods to FFI::MRB and FFI::Compiler (which must exist). Main thread, at
// registration.
void bind_mrb(EngineContext *ctx);
