// bind_outputs_array.h - the native append (add_dwim) and primitive test (resolved?) of
// Vyr::OutputsArray, the class of every output collection.
#pragma once

struct EngineContext;
struct RClass;

// The classes the append tells apart, the context's record for this file
// (engine_classes<OutputsArrayClasses>(ctx)).
struct OutputsArrayClasses
{
    RClass *open_entity, *struct_class, *value_type, *enumerable;
};

// Defines Vyr::OutputsArray#resolved?, #add_dwim and #__index_ids__ (the class must exist: the runtime
// library is loaded first; the methods use ctx->draw_symbols, so draw_intern_symbols(ctx) must
// have run). Main thread, at start-up, from bind_ffi.
void bind_outputs_array(EngineContext *ctx);
