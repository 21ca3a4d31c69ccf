// test_hooks.cpp - methods only the script runner's tests need (module TestHooks).
#include "test_hooks.h"

#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include "render/draw_stream.h"
#include "script/bind_draw.h"
#include "script/bind_outputs_array.h"
#include "script/bridge_output_walk.h"
#include "script/engine_context.h"
#include "script/tessar_files.h"

// TestHooks.runtime_files -> the runtime library's files in load order.
static mrb_value test_hooks_runtime_files(mrb_state *mrb, mrb_value)
{
    mrb_value list = mrb_ary_new(mrb);
    for (int i = 0; i < tessar_file_count; i++) {
        mrb_ary_push(mrb, list, mrb_str_new_cstr(mrb, tessar_files[i].path));
    }
    return list;
}

// The context the draw bindings and the output walk see in the runner.
static EngineContext hooks_ctx;

static RClass *constant_class(mrb_state *mrb, RClass *outer, const char *name)
{
    mrb_value v = mrb_const_get(mrb, mrb_obj_value(outer), mrb_intern_cstr(mrb, name));
    return mrb_class_ptr(v);
}

// TestHooks.bind_draw: binds the engine's FFI::Draw methods and the native output-list append
// (replacing any Ruby stand-ins), as start-up does.
static mrb_value test_hooks_bind_draw(mrb_state *mrb, mrb_value)
{
    hooks_ctx.mrb = mrb;
    hooks_ctx.ffi_module = mrb_define_module(mrb, "FFI");
    hooks_ctx.vyr_module = constant_class(mrb, mrb->object_class, "Vyr");
    hooks_ctx.open_entity_class = constant_class(mrb, hooks_ctx.vyr_module, "OpenEntity");
    hooks_ctx.strict_entity_class = constant_class(mrb, hooks_ctx.vyr_module, "StrictEntity");
    cmdbuf_pool_init();
    draw_intern_symbols(mrb);
    bind_draw(&hooks_ctx);
    outputs_array_register_methods(&hooks_ctx);
    return mrb_nil_value();
}

static mrb_value read_text(mrb_state *mrb, CommandBuffer *buf)
{
    uint32_t len = 0;
    const char *text = cmdbuf_read_bytes(buf, &len);
    return text ? mrb_str_new(mrb, text, len) : mrb_nil_value();
}

static void push_ints(mrb_state *mrb, mrb_value cmd, CommandBuffer *buf, int n)
{
    for (int i = 0; i < n; i++) {
        mrb_ary_push(mrb, cmd, mrb_int_value(mrb, cmdbuf_read_int(buf)));
    }
}

static void push_floats(mrb_state *mrb, mrb_value cmd, CommandBuffer *buf, int n)
{
    for (int i = 0; i < n; i++) {
        mrb_ary_push(mrb, cmd, mrb_float_value(mrb, cmdbuf_read_float(buf)));
    }
}

// One command as an Array: its name, then its operands in stream order (the always-zero
// depth words left out).
static mrb_value decode_command(mrb_state *mrb, CommandBuffer *buf, int32_t op)
{
    mrb_value cmd = mrb_ary_new(mrb);
    auto name = [&](const char *n) { mrb_ary_push(mrb, cmd, mrb_symbol_value(mrb_intern_cstr(mrb, n))); };
    switch (op) {
    case DRAW_OP_SOLID:
    case DRAW_OP_BORDER:
    case DRAW_OP_LINE: // x, y, depth, then w, h or x2, y2, then r g b a blend
        name(op == DRAW_OP_SOLID ? "solid" : op == DRAW_OP_BORDER ? "border" : "line");
        push_floats(mrb, cmd, buf, 2);
        cmdbuf_read_float(buf);
        push_floats(mrb, cmd, buf, 2);
        push_ints(mrb, cmd, buf, 5);
        break;
    case DRAW_OP_SPRITE:
        name("sprite");
        mrb_ary_push(mrb, cmd, read_text(mrb, buf));
        push_floats(mrb, cmd, buf, 2);
        cmdbuf_read_float(buf);
        push_floats(mrb, cmd, buf, 2);
        cmdbuf_read_float(buf);
        cmdbuf_read_float(buf);
        push_floats(mrb, cmd, buf, 1); // angle
        push_ints(mrb, cmd, buf, 4);   // r g b a
        push_floats(mrb, cmd, buf, 8); // tile, source
        push_ints(mrb, cmd, buf, 2);   // flips
        push_floats(mrb, cmd, buf, 2); // anchors
        push_ints(mrb, cmd, buf, 2);   // blend, scale enum
        break;
    case DRAW_OP_LABEL:
        name("label");
        push_floats(mrb, cmd, buf, 2);
        cmdbuf_read_float(buf);
        mrb_ary_push(mrb, cmd, read_text(mrb, buf));
        mrb_ary_push(mrb, cmd, read_text(mrb, buf));
        push_floats(mrb, cmd, buf, 1);
        push_ints(mrb, cmd, buf, 7);
        break;
    case DRAW_OP_SCREENSHOT:
        name("screenshot");
        mrb_ary_push(mrb, cmd, read_text(mrb, buf));
        push_floats(mrb, cmd, buf, 4);
        push_ints(mrb, cmd, buf, 5);
        break;
    case DRAW_OP_SET_ORIGIN:
        name("origin");
        push_floats(mrb, cmd, buf, 2);
        push_ints(mrb, cmd, buf, 1);
        break;
    case DRAW_OP_UNLOAD_TEXTURE:
    case DRAW_OP_OPEN_URL:
    case DRAW_OP_SYSTEM_CURSOR:
        name(op == DRAW_OP_UNLOAD_TEXTURE ? "unload" : op == DRAW_OP_OPEN_URL ? "open_url" : "system_cursor");
        mrb_ary_push(mrb, cmd, read_text(mrb, buf));
        break;
    case DRAW_OP_SHOW_CURSOR:
    case DRAW_OP_FULLSCREEN:
    case DRAW_OP_MOUSE_GRAB:
        name(op == DRAW_OP_SHOW_CURSOR ? "show_cursor" : op == DRAW_OP_FULLSCREEN ? "fullscreen" : "mouse_grab");
        push_ints(mrb, cmd, buf, 1);
        break;
    case DRAW_OP_IMAGE_CURSOR:
        name("cursor");
        mrb_ary_push(mrb, cmd, read_text(mrb, buf));
        push_ints(mrb, cmd, buf, 2);
        break;
    case DRAW_OP_PIXEL_ARRAY: {
        name("pixel_array");
        mrb_ary_push(mrb, cmd, read_text(mrb, buf));
        int32_t w = cmdbuf_read_int(buf), h = cmdbuf_read_int(buf);
        mrb_ary_push(mrb, cmd, mrb_int_value(mrb, w));
        mrb_ary_push(mrb, cmd, mrb_int_value(mrb, h));
        for (int64_t i = 0; i < (int64_t)w * h && !buf->failed; i++) {
            mrb_ary_push(mrb, cmd, mrb_int_value(mrb, (uint32_t)cmdbuf_read_int(buf)));
        }
        break;
    }
    default:
        name("unknown");
        mrb_ary_push(mrb, cmd, mrb_int_value(mrb, op));
        break;
    }
    return cmd;
}

static mrb_value yield_body(mrb_state *mrb, void *data)
{
    return mrb_yield_argv(mrb, *(mrb_value *)data, 0, nullptr);
}

// TestHooks.capture_draw { ... } -> the commands the block wrote, each an Array such as
// [:solid, x, y, w, h, r, g, b, a, blend]; [:failed] ends the list when the buffer failed.
static mrb_value test_hooks_capture_draw(mrb_state *mrb, mrb_value)
{
    mrb_value block;
    mrb_get_args(mrb, "&!", &block);
    CommandBuffer *buf = cmdbuf_acquire();
    CommandBuffer *saved = current_cmdbuf;
    current_cmdbuf = buf;
    mrb_bool error = FALSE;
    mrb_value result = mrb_protect_error(mrb, yield_body, &block, &error);
    current_cmdbuf = saved;
    if (error) {
        cmdbuf_release(buf);
        mrb_exc_raise(mrb, result);
    }
    mrb_value list = mrb_ary_new(mrb);
    bool failed = buf->failed != 0;
    while (!failed && !cmdbuf_at_end(buf)) {
        mrb_ary_push(mrb, list, decode_command(mrb, buf, cmdbuf_read_int(buf)));
    }
    if (failed || buf->failed) {
        mrb_value failed_mark = mrb_symbol_value(mrb_intern_lit(mrb, "failed"));
        mrb_ary_push(mrb, list, mrb_ary_new_from_values(mrb, 1, &failed_mark));
    }
    cmdbuf_release(buf);
    return list;
}

// TestHooks.walk(runtime, pass, production = false): the engine's walk of one pass, into the
// buffer of the enclosing capture_draw.
static mrb_value test_hooks_walk(mrb_state *mrb, mrb_value)
{
    mrb_value runtime, pass;
    mrb_bool production = FALSE;
    mrb_get_args(mrb, "oo|b", &runtime, &pass, &production);
    hooks_ctx.runtime = runtime;
    hooks_ctx.ffi_draw = mrb_funcall(mrb, runtime, "ffi_draw", 0);
    hooks_ctx.production = production ? 1 : 0;
    output_walk_pass(&hooks_ctx, pass);
    return mrb_nil_value();
}

void test_hooks_register(mrb_state *mrb)
{
    RClass *hooks = mrb_define_module(mrb, "TestHooks");
    mrb_define_module_function(mrb, hooks, "runtime_files", test_hooks_runtime_files, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "bind_draw", test_hooks_bind_draw, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "capture_draw", test_hooks_capture_draw, MRB_ARGS_BLOCK());
    mrb_define_module_function(mrb, hooks, "walk", test_hooks_walk, MRB_ARGS_ARG(2, 1));
}
