// bind_fn.cpp - small native loops over script Arrays that call a block (through its call
// method) or a named method once per element: Fn.each_send, Fn.each_with_index_send, Fn.each,
// Fn.each_with_index, Fn.map, Array#a_each and Array#a_map.
// Every walk takes the length once and re-reads the element at each index, so elements a call
// appends are never visited and a call that shortens the Array ends the walk at its new end.
// An exception raised by a call ends the walk and propagates to the caller's script.
#include "script/bind_fn.h"

#include <mruby.h>
#include <mruby/array.h>

#include "script/engine_context.h"
#include "script/method_table.h"

// The receiver is called with the element, then the index when with_index is set. The
// result Array of the map forms (map set) is made before the first call and
// answered with length n even when the walk stopped early.
static mrb_value walk(mrb_state *mrb, mrb_value ary, mrb_value recv, mrb_sym method, bool with_index, bool map)
{
    mrb_int n = RARRAY_LEN(ary);
    mrb_value result = map ? mrb_ary_new_capa(mrb, n) : mrb_nil_value();
    if (n == 0) {
        return result;
    }
    // Saved after the result Array is made, so the arena keeps it alive while each pass
    // drops the temporaries of its call.
    int ai = mrb_gc_arena_save(mrb);
    for (mrb_int i = 0; i < n && i < RARRAY_LEN(ary); i++) {
        mrb_value argv[2] = { RARRAY_PTR(ary)[i], mrb_int_value(mrb, i) };
        mrb_value v = mrb_funcall_argv(mrb, recv, method, with_index ? 2 : 1, argv);
        if (map) {
            mrb_ary_set(mrb, result, i, v);
        }
        mrb_gc_arena_restore(mrb, ai);
    }
    if (map && RARRAY_LEN(result) < n) {
        mrb_ary_set(mrb, result, n - 1, mrb_nil_value());
    }
    return result;
}

static mrb_sym call_sym(mrb_state *mrb)
{
    return mrb_intern_lit(mrb, "call");
}

// Fn.each_send(array, receiver, method) -> nil; receiver.method(element) for each element
static mrb_value fn_each_send(mrb_state *mrb, mrb_value)
{
    mrb_value ary, recv;
    mrb_sym method;
    mrb_get_args(mrb, "A!on", &ary, &recv, &method);
    if (mrb_nil_p(ary)) {
        return mrb_nil_value();
    }
    return walk(mrb, ary, recv, method, false, false);
}

// Fn.each_with_index_send(array, receiver, method) -> nil; receiver.method(element, index)
static mrb_value fn_each_with_index_send(mrb_state *mrb, mrb_value)
{
    mrb_value ary, recv;
    mrb_sym method;
    mrb_get_args(mrb, "A!on", &ary, &recv, &method);
    if (mrb_nil_p(ary)) {
        return mrb_nil_value();
    }
    return walk(mrb, ary, recv, method, true, false);
}

// Fn.each(array) { |element| } -> nil
static mrb_value fn_each(mrb_state *mrb, mrb_value)
{
    mrb_value ary, blk;
    mrb_get_args(mrb, "A&", &ary, &blk);
    return walk(mrb, ary, blk, call_sym(mrb), false, false);
}

// Fn.each_with_index(array) { |element, index| } -> nil
static mrb_value fn_each_with_index(mrb_state *mrb, mrb_value)
{
    mrb_value ary, blk;
    mrb_get_args(mrb, "A&", &ary, &blk);
    return walk(mrb, ary, blk, call_sym(mrb), true, false);
}

// Fn.map(array) { |element| } -> a new Array of the block's results
static mrb_value fn_map(mrb_state *mrb, mrb_value)
{
    mrb_value ary, blk;
    mrb_get_args(mrb, "A&", &ary, &blk);
    return walk(mrb, ary, blk, call_sym(mrb), false, true);
}

// Array#a_each { |element| } -> nil
mrb_value array_a_each(mrb_state *mrb, mrb_value self)
{
    mrb_value blk;
    mrb_get_args(mrb, "&", &blk);
    return walk(mrb, self, blk, call_sym(mrb), false, false);
}

// Array#a_map { |element| } -> a new Array of the block's results
mrb_value array_a_map(mrb_state *mrb, mrb_value self)
{
    mrb_value blk;
    mrb_get_args(mrb, "&", &blk);
    return walk(mrb, self, blk, call_sym(mrb), false, true);
}

void bind_fn(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *fn = mrb_define_class(mrb, "Fn", mrb->object_class);
    engine_classes<FnClasses>(ctx)->fn = fn;
    const MethodDef methods[] = {
        { fn, "each_send", fn_each_send, MRB_ARGS_REQ(3), METHOD_CLASS },
        { fn, "each_with_index_send", fn_each_with_index_send, MRB_ARGS_REQ(3), METHOD_CLASS },
        { fn, "each", fn_each, MRB_ARGS_REQ(1) | MRB_ARGS_BLOCK(), METHOD_CLASS },
        { fn, "each_with_index", fn_each_with_index, MRB_ARGS_REQ(1) | MRB_ARGS_BLOCK(), METHOD_CLASS },
        { fn, "map", fn_map, MRB_ARGS_REQ(1) | MRB_ARGS_BLOCK(), METHOD_CLASS },
    };
    method_table_define(mrb, methods);
}
