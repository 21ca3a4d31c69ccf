// bind_outputs_array.cpp - Vyr::OutputsArray#add_dwim and #resolved?, which decide what a push
// into an output collection appends: nil, empty Arrays and bare values are dropped; a Hash,
// entity, Struct, drawable or marked object goes in as one element; an Array of primitives is
// spliced in; an Array that array_primitive? accepts (one primitive written as an Array) is
// marked and kept whole; any other Array is walked element by element, to any depth.
#include "script/bind_outputs_array.h"

#include <mruby.h>
#include <mruby/array.h>
#include <mruby/hash.h>

#include "script/bridge.h"
#include "script/draw_symbols.h"
#include "script/engine_context.h"
#include "script/method_table.h"

// Deeper nesting than this is refused: it can only come from an Array that contains itself,
// which would otherwise recurse until the stack overflows.
constexpr int ADD_DWIM_MAX_DEPTH = 128;

// What one append works with: the interpreter and its context's classes and symbols.
struct Append
{
    mrb_state *mrb;
    const OutputsArrayClasses *classes;
    const DrawSymbols *symbols;
};

static Append append_for(mrb_state *mrb)
{
    EngineContext *ctx = engine_context(mrb);
    return Append{ mrb, engine_classes<OutputsArrayClasses>(ctx), &ctx->draw_symbols };
}

static bool kind_of(mrb_state *mrb, mrb_value o, RClass *c)
{
    return c && mrb_obj_is_kind_of(mrb, o, c);
}

// The primitive test; primitive_marker may raise, which propagates to the caller's script.
static bool is_primitive(const Append *p, mrb_value o)
{
    mrb_state *mrb = p->mrb;
    if (mrb_hash_p(o) || kind_of(mrb, o, p->classes->open_entity) || kind_of(mrb, o, p->classes->struct_class) ||
        mrb_respond_to(mrb, o, p->symbols->attr[DRAW_ATTR_DRAW_OVERRIDE])) {
        return true;
    }
    mrb_value marker = mrb_funcall_argv(mrb, o, p->symbols->primitive_marker, 0, nullptr);
    return mrb_test(marker) && !(mrb_symbol_p(marker) && mrb_symbol(marker) == p->symbols->pending);
}

static void add_dwim_recursive(const Append *p, mrb_value list, mrb_value o, int depth)
{
    mrb_state *mrb = p->mrb;
    const OutputsArrayClasses *classes = p->classes;
    if (mrb_nil_p(o)) {
        return;
    }
    if (depth > ADD_DWIM_MAX_DEPTH) {
        mrb_raisef(mrb, E_RUNTIME_ERROR,
                   "* ERROR:\nArrays nested more than %d deep can't be added to an output collection "
                   "(does an Array contain itself?).\n",
                   ADD_DWIM_MAX_DEPTH);
    }
    mrb_value a = o;
    if (!mrb_hash_p(o) && !kind_of(mrb, o, classes->struct_class)) {
        if (kind_of(mrb, o, classes->value_type)) {
            return;
        }
        if (mrb_array_p(o)) {
            if (RARRAY_LEN(o) == 0) {
                return;
            }
        } else if (kind_of(mrb, o, classes->enumerable)) {
            a = mrb_funcall_argv(mrb, o, p->symbols->to_a, 0, nullptr);
            if (mrb_nil_p(a) || (mrb_array_p(a) && RARRAY_LEN(a) == 0)) {
                return;
            }
            mrb_gc_protect(mrb, a);
        }
    }
    if (!mrb_array_p(a) || is_primitive(p, a)) {
        mrb_ary_push(mrb, list, o);
        return;
    }
    // The element count is fixed here: pushing a collection into itself must not walk what the
    // walk itself appends.
    mrb_int n = RARRAY_LEN(a);
    int ai = mrb_gc_arena_save(mrb);
    for (mrb_int i = 0; i < n; i++) {
        bool primitive = is_primitive(p, mrb_ary_ref(mrb, a, i));
        mrb_gc_arena_restore(mrb, ai);
        if (primitive) {
            continue;
        }
        if (mrb_test(mrb_funcall_argv(mrb, list, p->symbols->array_primitive, 1, &a))) {
            mrb_funcall_argv(mrb, list, p->symbols->mark_and_id, 1, &a);
            mrb_ary_push(mrb, list, a);
        } else {
            for (mrb_int j = 0; j < n; j++) {
                add_dwim_recursive(p, list, mrb_ary_ref(mrb, a, j), depth + 1);
                mrb_gc_arena_restore(mrb, ai);
            }
        }
        return;
    }
    mrb_ary_concat(mrb, list, a);
}

// Vyr::OutputsArray#add_dwim(o) -> self
static mrb_value vyr_outputs_array_add_dwim(mrb_state *mrb, mrb_value self)
{
    mrb_value o;
    mrb_get_args(mrb, "o", &o);
    Append p = append_for(mrb);
    add_dwim_recursive(&p, self, o, 0);
    return self;
}

// Vyr::OutputsArray#resolved?(o) -> true or false
static mrb_value vyr_outputs_array_resolved_p(mrb_state *mrb, mrb_value)
{
    mrb_value o;
    mrb_get_args(mrb, "o", &o);
    Append p = append_for(mrb);
    return mrb_bool_value(is_primitive(&p, o));
}

// Vyr::OutputsArray#__index_ids__(start) -> self: stores every element from index start on
// that has a truthy id under that id in the collection's id table, so a push makes its items
// findable by id. A Hash's id is its :id entry; any other object answers id.
static mrb_value vyr_outputs_array_index_ids(mrb_state *mrb, mrb_value self)
{
    mrb_int start;
    mrb_get_args(mrb, "i", &start);
    const DrawSymbols &symbols = engine_context(mrb)->draw_symbols;
    mrb_value ids = mrb_nil_value();
    int ai = mrb_gc_arena_save(mrb);
    for (mrb_int i = start < 0 ? 0 : start; i < RARRAY_LEN(self); i++) {
        mrb_value o = RARRAY_PTR(self)[i];
        mrb_value id = mrb_hash_p(o) ? mrb_hash_fetch(mrb, o, mrb_symbol_value(symbols.id), mrb_nil_value())
                                     : mrb_funcall_argv(mrb, o, symbols.id, 0, nullptr);
        if (mrb_test(id)) {
            if (mrb_nil_p(ids)) {
                ids = mrb_funcall_argv(mrb, self, symbols.outputs_with_ids, 0, nullptr);
                mrb_gc_protect(mrb, ids);
                ai = mrb_gc_arena_save(mrb);
            }
            if (mrb_hash_p(ids)) {
                mrb_hash_set(mrb, ids, id, o);
            }
        }
        mrb_gc_arena_restore(mrb, ai);
    }
    return self;
}

void bind_outputs_array(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *vyr = ctx->vyr_module ? ctx->vyr_module : bridge_find_class(mrb, mrb->object_class, "Vyr");
    RClass *c = bridge_find_class(mrb, vyr, "OutputsArray");
    if (!c) {
        return;
    }
    OutputsArrayClasses *classes = engine_classes<OutputsArrayClasses>(ctx);
    classes->open_entity = bridge_find_class(mrb, vyr, "OpenEntity");
    classes->struct_class = bridge_find_class(mrb, mrb->object_class, "Struct");
    classes->value_type = bridge_find_class(mrb, mrb->object_class, "ValueType");
    classes->enumerable = bridge_find_class(mrb, mrb->object_class, "Enumerable");
    const MethodDef methods[] = {
        { c, "resolved?", vyr_outputs_array_resolved_p, MRB_ARGS_REQ(1) },
        { c, "add_dwim", vyr_outputs_array_add_dwim, MRB_ARGS_REQ(1) },
        { c, "__index_ids__", vyr_outputs_array_index_ids, MRB_ARGS_REQ(1) },
    };
    method_table_define(mrb, methods);
}
