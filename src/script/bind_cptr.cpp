// bind_cptr.cpp - FFI::CPtr data objects: {kind, record, serial}. Freeing one frees nothing:
// the record belongs to the engine. Scripts only make empty ones; the engine wraps its records
// (cptr_wrap) and finds them again (cptr_resolve).
#include "script/bind_cptr.h"

#include <mruby/class.h>
#include <mruby/data.h>
#include <mruby/variable.h>

#include "script/engine_context.h"
#include "script/method_table.h"

struct CPtr
{
    CPtrKind kind;
    void *record;
    uint64_t serial;
};

static void cptr_free(mrb_state *mrb, void *data)
{
    mrb_free(mrb, data);
}

static const mrb_data_type cptr_type = { "CPtr", cptr_free };

static void set_empty(mrb_state *mrb, mrb_value self)
{
    CPtr *old = (CPtr *)DATA_PTR(self);
    DATA_PTR(self) = nullptr;
    if (old) {
        mrb_free(mrb, old);
    }
    CPtr *c = (CPtr *)mrb_malloc(mrb, sizeof(CPtr));
    c->kind = CPTR_NONE;
    c->record = nullptr;
    c->serial = 0;
    mrb_data_init(self, c, &cptr_type);
}

// FFI::CPtr#initialize: holds nothing.
static mrb_value ffi_cptr_initialize(mrb_state *mrb, mrb_value self)
{
    mrb_get_args(mrb, "");
    set_empty(mrb, self);
    return self;
}

// FFI::CPtr#initialize_copy: a copy holds nothing (the engine hands out each record once).
static mrb_value ffi_cptr_initialize_copy(mrb_state *mrb, mrb_value self)
{
    mrb_value other;
    mrb_get_args(mrb, "o", &other);
    set_empty(mrb, self);
    return self;
}

mrb_value cptr_wrap(mrb_state *mrb, CPtrKind kind, void *record)
{
    RClass *cptr_class = engine_classes<CPtrClasses>(engine_context(mrb))->cptr;
    uint64_t serial = cptr_registry_serial(kind, record);
    if (!cptr_class || serial == 0) {
        return mrb_nil_value();
    }
    // Allocated directly rather than through .new, so no script code runs here.
    CPtr *c = (CPtr *)mrb_malloc(mrb, sizeof(CPtr));
    c->kind = kind;
    c->record = record;
    c->serial = serial;
    return mrb_obj_value(mrb_data_object_alloc(mrb, cptr_class, c, &cptr_type));
}

void *cptr_resolve(mrb_state *mrb, mrb_value value, CPtrKind kind)
{
    if (!mrb_data_p(value)) {
        return nullptr;
    }
    CPtr *c = (CPtr *)mrb_data_check_get_ptr(mrb, value, &cptr_type);
    if (!c || !c->record || c->kind != kind) {
        return nullptr;
    }
    return cptr_registry_is_live(kind, c->record, c->serial) ? c->record : nullptr;
}

void bind_cptr(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *c = mrb_define_class_under(mrb, ctx->ffi_module, "CPtr", mrb->object_class);
    MRB_SET_INSTANCE_TT(c, MRB_TT_DATA);
    engine_classes<CPtrClasses>(ctx)->cptr = c;
    const MethodDef methods[] = {
        { c, "initialize", ffi_cptr_initialize, MRB_ARGS_NONE() },
        { c, "initialize_copy", ffi_cptr_initialize_copy, MRB_ARGS_REQ(1) },
    };
    method_table_define(mrb, methods);
}
