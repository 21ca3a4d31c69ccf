// bind_cptr.h - FFI::CPtr, the script class that carries an engine record (a sound source,
// a development-server request) through script values. The engine owns the record; a CPtr
// only names it, with its kind and serial, and is resolved through the live-record registry.
#pragma once

#include <mruby.h>

#include "base/cptr_registry.h"

struct EngineContext;
struct RClass;

// FFI::CPtr, the context's record for this file (engine_classes<CPtrClasses>(ctx)): a record is
// wrapped in its own interpreter's class.
struct CPtrClasses
{
    RClass *cptr;
};

// A new FFI::CPtr of mrb's context naming a tracked record (kind and serial from the registry);
// nil when the record is not tracked under that kind, or FFI::CPtr is not bound in mrb.
mrb_value cptr_wrap(mrb_state *mrb, CPtrKind kind, void *record);
// The record a script value names, or NULL when it is not a CPtr, holds nothing, names another
// kind, or its record is no longer live. Never raises.
void *cptr_resolve(mrb_state *mrb, mrb_value value, CPtrKind kind);
// Defines FFI::CPtr under ctx->ffi_module (main thread, at registration).
void bind_cptr(EngineContext *ctx);
