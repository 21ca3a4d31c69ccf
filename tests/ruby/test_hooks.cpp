// test_hooks.cpp - methods only the script runner's tests need (module TestHooks).
#include "test_hooks.h"

#include <physfs.h>

#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include "script/bridge_output_walk.h"
#include "script/bridge_draw.h"
#include "script/engine_context.h"
#include "script/method_table.h"
#include "script/tessar_files.h"
#include "script/bind_matrix.h"
#include "script/bind_geometry.h"
#include "script/bind_httpd.h"
#include "script/bind_mrb.h"
#include "script/bind_fn.h"
#include "script/bind_outputs_array.h"
#include "script/bind_draw.h"
#include "script/draw_symbols.h"
#include "render/draw_stream.h"
#include "script/bind_parse.h"
#include "script/bind_cptr.h"
#include "script/bind_file.h"
#include "script/bind_misc.h"
#include "input/controller.h"
#include "base/cvar.h"

#include <physfs.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// TestHooks.runtime_files -> the runtime library's files in load order.
static mrb_value test_hooks_runtime_files(mrb_state *mrb, mrb_value)
{
    mrb_value list = mrb_ary_new(mrb);
    for (int i = 0; i < tessar_file_count; i++) {
        mrb_ary_push(mrb, list, mrb_str_new_cstr(mrb, tessar_files[i].path));
    }
    return list;
}

// The context every binding the hooks make sees in the runner; test_hooks_register attaches
// it to the runner's interpreter.
static EngineContext hooks_ctx;

static RClass *constant_class(mrb_state *mrb, RClass *outer, const char *name)
{
    mrb_value v = mrb_const_get(mrb, mrb_obj_value(outer), mrb_intern_cstr(mrb, name));
    return mrb_class_ptr(v);
}

// TestHooks.bind_fn: binds the native class Fn and Array#a_map / #a_each, as start-up does.
static mrb_value test_hooks_bind_fn(mrb_state *mrb, mrb_value)
{
    bind_fn(&hooks_ctx);
    const MethodDef methods[] = {
        { mrb->array_class, "a_map", array_a_map, MRB_ARGS_BLOCK() },
        { mrb->array_class, "a_each", array_a_each, MRB_ARGS_BLOCK() },
    };
    method_table_define(mrb, methods);
    return mrb_nil_value();
}

// TestHooks.arena_index -> the GC arena's current index, to show that a native loop does not
// grow the arena with each call it makes.
static mrb_value test_hooks_arena_index(mrb_state *mrb, mrb_value)
{
    return mrb_int_value(mrb, mrb_gc_arena_save(mrb));
}

// TestHooks.symbol_count -> how many Symbols the interpreter has made (they are never freed),
// to show that some path makes none of the text it is given.
static mrb_value test_hooks_symbol_count(mrb_state *mrb, mrb_value)
{
    return mrb_int_value(mrb, (mrb_int)mrb->symidx);
}

// TestHooks.hash_probes -> how many buckets the interpreter's Hash lookups and stores and its
// Symbol table's lookups have visited, to compare what two sets of keys cost without timing them.
static mrb_value test_hooks_hash_probes(mrb_state *mrb, mrb_value)
{
    return mrb_int_value(mrb, (mrb_int)mrb->hash_probes);
}

// TestHooks.str_walked -> how many bytes the interpreter's String searches and character walks
// have stepped over, to tell work in proportion to a text from work in its square without
// timing it.
static mrb_value test_hooks_str_walked(mrb_state *mrb, mrb_value)
{
    return mrb_int_value(mrb, (mrb_int)mrb->str_walked);
}

// TestHooks.bind_draw: binds the engine's FFI::Draw methods and the native output-list append
// (replacing any Ruby stand-ins), as start-up does.
static mrb_value test_hooks_bind_draw(mrb_state *mrb, mrb_value)
{
    hooks_ctx.ffi_module = mrb_define_module(mrb, "FFI");
    hooks_ctx.vyr_module = constant_class(mrb, mrb->object_class, "Vyr");
    output_walk_init(&hooks_ctx);
    cmdbuf_pool_init();
    draw_intern_symbols(&hooks_ctx);
    bind_draw(&hooks_ctx);
    bind_outputs_array(&hooks_ctx);
    return mrb_nil_value();
}

// TestHooks.bind_matrix: fills MatrixFunctions as start-up does.
static mrb_value test_hooks_bind_matrix(mrb_state *, mrb_value)
{
    bind_matrix(&hooks_ctx);
    return mrb_nil_value();
}

// TestHooks.bind_geometry: adds Vyr::Geometry's native functions, as start-up does.
static mrb_value test_hooks_bind_geometry(mrb_state *mrb, mrb_value)
{
    hooks_ctx.vyr_module = constant_class(mrb, mrb->object_class, "Vyr");
    bind_geometry(&hooks_ctx);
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
    CommandBuffer *saved = hooks_ctx.frame.stream;
    engine_frame_draw_into(&hooks_ctx, buf);
    mrb_bool error = FALSE;
    mrb_value result = mrb_protect_error(mrb, yield_body, &block, &error);
    engine_frame_draw_into(&hooks_ctx, saved);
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
    output_walk_pass(&hooks_ctx, hooks_ctx.frame.stream, hooks_ctx.frame.scale_percentage, pass);
    return mrb_nil_value();
}

// TestHooks.bind_devtools: FFI::MRB, FFI::Compiler, FFI::CPtr and FFI::Misc with the
// development tools' methods, as start-up binds them.
static mrb_value test_hooks_bind_devtools(mrb_state *mrb, mrb_value)
{
    hooks_ctx.ffi_module = mrb_define_module(mrb, "FFI");
    engine_classes<MiscClasses>(&hooks_ctx)->misc =
        mrb_define_class_under(mrb, hooks_ctx.ffi_module, "Misc", mrb->object_class);
    bind_mrb(&hooks_ctx);
    bind_cptr(&hooks_ctx);
    bind_httpd(&hooks_ctx);
    return mrb_nil_value();
}

static FILE *captured_stdout;
static int saved_stdout = -1;

// TestHooks.capture_stdout_begin: the process's standard output goes to a temporary file.
static mrb_value test_hooks_capture_stdout_begin(mrb_state *, mrb_value)
{
    fflush(stdout);
    captured_stdout = tmpfile();
    if (captured_stdout) {
        saved_stdout = dup(1);
        dup2(fileno(captured_stdout), 1);
    }
    return mrb_nil_value();
}

// TestHooks.capture_stdout_end -> what was written since capture_stdout_begin
static mrb_value test_hooks_capture_stdout_end(mrb_state *mrb, mrb_value)
{
    if (!captured_stdout) {
        return mrb_str_new_lit(mrb, "");
    }
    fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    char text[65536];
    rewind(captured_stdout);
    size_t n = fread(text, 1, sizeof text, captured_stdout);
    fclose(captured_stdout);
    captured_stdout = nullptr;
    return mrb_str_new(mrb, text, (mrb_int)n);
}

// TestHooks.bind_parse(dir) -> nil: binds FFI::Misc's JSON and XML parsers as start-up does
// and mounts dir in the virtual file system for their _file forms.
static mrb_value test_hooks_bind_parse(mrb_state *mrb, mrb_value)
{
    const char *dir;
    mrb_get_args(mrb, "z", &dir);
    hooks_ctx.ffi_module = mrb_define_module(mrb, "FFI");
    engine_classes<MiscClasses>(&hooks_ctx)->misc =
        mrb_define_class_under(mrb, hooks_ctx.ffi_module, "Misc", mrb->object_class);
    bind_parse(&hooks_ctx);
    if ((!PHYSFS_isInit() && !PHYSFS_init(nullptr)) || !PHYSFS_mount(dir, nullptr, 1)) {
        mrb_raisef(mrb, E_RUNTIME_ERROR, "can't mount %s", dir);
    }
    return mrb_nil_value();
}

// TestHooks.bind_file_and_misc -> a fresh temporary directory, which is the game and base
// directory, mounted for reading and the write directory, as start-up arranges them; binds
// FFI::File and FFI::Misc on it. Video (dummy driver, for the clipboard) and joysticks run.
static mrb_value test_hooks_bind_file_and_misc(mrb_state *mrb, mrb_value)
{
    char dir[] = "/tmp/tessaroven-ffi-file-XXXXXX";
    if (!mkdtemp(dir)) {
        mrb_raise(mrb, E_RUNTIME_ERROR, "mkdtemp failed");
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK)) {
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    }
    if (!PHYSFS_isInit()) {
        PHYSFS_init(nullptr);
    }
    PHYSFS_mount(dir, nullptr, 0);
    PHYSFS_setWriteDir(dir);
    SDL_free(hooks_ctx.game_dir);
    hooks_ctx.game_dir = SDL_strdup(dir);
    hooks_ctx.base_dir = hooks_ctx.game_dir;
    hooks_ctx.ffi_module = mrb_define_module(mrb, "FFI");
    bind_file(&hooks_ctx);
    bind_misc(&hooks_ctx);
    return mrb_str_new_cstr(mrb, dir);
}

// TestHooks.remove_dir(path): removes a directory bind_file_and_misc made, with its contents.
static mrb_value test_hooks_remove_dir(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    if (SDL_strncmp(path, "/tmp/tessaroven-ffi-file-", 25) == 0) {
        PHYSFS_unmount(path);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    return mrb_nil_value();
}

// TestHooks.set_clipboard(text)
static mrb_value test_hooks_set_clipboard(mrb_state *mrb, mrb_value)
{
    const char *text;
    mrb_get_args(mrb, "z", &text);
    return mrb_bool_value(SDL_SetClipboardText(text) == 0);
}

// TestHooks.open_raw_joystick -> the instance id of a new virtual joystick that the engine
// holds open as a raw joystick, as it does for a device that is not a game controller.
static mrb_value test_hooks_open_raw_joystick(mrb_state *mrb, mrb_value)
{
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    SDL_Joystick *joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick || controller_raw_add(joystick) < 0) {
        mrb_raisef(mrb, E_RUNTIME_ERROR, "no virtual joystick: %s", SDL_GetError());
    }
    return mrb_int_value(mrb, SDL_JoystickInstanceID(joystick));
}

// TestHooks.joystick_open?(instance id)
static mrb_value test_hooks_joystick_open(mrb_state *mrb, mrb_value)
{
    mrb_int id;
    mrb_get_args(mrb, "i", &id);
    return mrb_bool_value(SDL_JoystickFromInstanceID((SDL_JoystickID)id) != nullptr);
}

// TestHooks.cvar_lock(name)
static mrb_value test_hooks_cvar_lock(mrb_state *mrb, mrb_value)
{
    const char *name;
    mrb_get_args(mrb, "z", &name);
    return mrb_bool_value(cvar_lock(name) != 0);
}

void test_hooks_register(mrb_state *mrb)
{
    engine_context_attach(&hooks_ctx, mrb);
    RClass *hooks = mrb_define_module(mrb, "TestHooks");
    mrb_define_module_function(mrb, hooks, "runtime_files", test_hooks_runtime_files, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "bind_file_and_misc", test_hooks_bind_file_and_misc, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "remove_dir", test_hooks_remove_dir, MRB_ARGS_REQ(1));
    mrb_define_module_function(mrb, hooks, "set_clipboard", test_hooks_set_clipboard, MRB_ARGS_REQ(1));
    mrb_define_module_function(mrb, hooks, "open_raw_joystick", test_hooks_open_raw_joystick, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "joystick_open?", test_hooks_joystick_open, MRB_ARGS_REQ(1));
    mrb_define_module_function(mrb, hooks, "cvar_lock", test_hooks_cvar_lock, MRB_ARGS_REQ(1));
    mrb_define_module_function(mrb, hooks, "bind_draw", test_hooks_bind_draw, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "bind_matrix", test_hooks_bind_matrix, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "arena_index", test_hooks_arena_index, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "symbol_count", test_hooks_symbol_count, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "hash_probes", test_hooks_hash_probes, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "str_walked", test_hooks_str_walked, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "bind_geometry", test_hooks_bind_geometry, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "capture_draw", test_hooks_capture_draw, MRB_ARGS_BLOCK());
    mrb_define_module_function(mrb, hooks, "bind_fn", test_hooks_bind_fn, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "walk", test_hooks_walk, MRB_ARGS_ARG(2, 1));
    mrb_define_module_function(mrb, hooks, "bind_devtools", test_hooks_bind_devtools, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "capture_stdout_begin", test_hooks_capture_stdout_begin, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "capture_stdout_end", test_hooks_capture_stdout_end, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, hooks, "bind_parse", test_hooks_bind_parse, MRB_ARGS_REQ(1));
}
