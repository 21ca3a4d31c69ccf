// bind_misc.cpp - FFI::Misc: cvars, logging, clipboard, controller mappings, raw joysticks
// and the other engine services the script runtime calls through @ffi_misc.
#include "script/bind_misc.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/string.h>
#include <physfs.h>

#include "base/cvar.h"
#include "base/file.h"
#include "base/log.h"
#include "base/text.h"
#include "input/controller.h"
#include "input/controller_mapping.h"
#include "platform/platform_library.h"
#include "render/font.h"
#include "render/render_context.h"
#include "render/texture_cache.h"
#include "render/window_title.h"
#include "script/bridge_controller.h"
#include "script/engine_context.h"
#include "script/method_table.h"

// FFI::Misc#log(subsystem, level, text, color_escape = nil) -> nil; with a terminal colour
// escape (an XTERM_COLOR value) the line is shown in that colour where stdout is coloured
static mrb_value ffi_misc_log(mrb_state *mrb, mrb_value)
{
    const char *subsystem;
    mrb_int level;
    const char *text;
    const char *color = nullptr;
    mrb_get_args(mrb, "z!iz!|z!", &subsystem, &level, &text, &color);
    // Clamped so that no level passes a "nothing" threshold or lands on an unknown level.
    level = level < 0 ? 0 : level > (mrb_int)LOG_UNFILTERED ? (mrb_int)LOG_UNFILTERED : level;
    log_enqueue_colored(subsystem ? subsystem : "Game", (LogLevel)level, text, color);
    return mrb_nil_value();
}

static int32_t type_from_name(const char *name)
{
    for (int32_t t = CVAR_STRING; t <= CVAR_BOOL; t++) {
        if (SDL_strcmp(cvar_type_name(t), name) == 0) {
            return t;
        }
    }
    return 0;
}

// FFI::Misc#cvar_register(name, description, type name, default) -> true or false
static mrb_value ffi_misc_cvar_register(mrb_state *mrb, mrb_value)
{
    const char *name, *description, *type_name, *default_text;
    mrb_get_args(mrb, "zzzz", &name, &description, &type_name, &default_text);
    int32_t type = type_from_name(type_name);
    if (type == 0) {
        log_error("Engine",
                  "Can't register cvar '%s' with unknown type '%s' (try 'string', 'int', 'uint', 'float', or 'bool').",
                  name, type_name);
        return mrb_false_value();
    }
    return mrb_bool_value(cvar_create(name, (CvarType)type, description, nullptr, default_text) != 0);
}

// FFI::Misc#cvar_get(name) -> the value by type, or nil
static mrb_value ffi_misc_cvar_get(mrb_state *mrb, mrb_value)
{
    const char *name;
    mrb_get_args(mrb, "z", &name);
    CvarType type;
    void *storage = cvar_find(name, &type, nullptr);
    if (!storage) {
        return mrb_nil_value();
    }
    switch (type) {
    case CVAR_STRING: {
        const char *text = *(char **)storage;
        return mrb_str_new_cstr(mrb, text ? text : "");
    }
    case CVAR_INT:
        return mrb_int_value(mrb, cvar_read_int((const int32_t *)storage));
    case CVAR_UINT:
        return mrb_int_value(mrb, cvar_read_uint((const uint32_t *)storage));
    case CVAR_FLOAT:
        return mrb_float_value(mrb, cvar_read_float((const float *)storage));
    case CVAR_BOOL:
        return mrb_bool_value(cvar_read_bool((const int32_t *)storage));
    }
    return mrb_nil_value();
}

// FFI::Misc#cvar_set(name, value) -> true or false
static mrb_value ffi_misc_cvar_set(mrb_state *mrb, mrb_value)
{
    const char *name, *value;
    mrb_get_args(mrb, "zz", &name, &value);
    return mrb_bool_value(cvar_set_by_name(name, value) != 0);
}

// FFI::Misc#cvar_islocked(name) -> true or false
static mrb_value ffi_misc_cvar_islocked(mrb_state *mrb, mrb_value)
{
    const char *name;
    mrb_get_args(mrb, "z", &name);
    return mrb_bool_value(cvar_is_locked(name) != 0);
}

// FFI::Misc#device_size -> [] (no fixed device size on the desktop)
static mrb_value ffi_misc_device_size(mrb_state *mrb, mrb_value)
{
    return mrb_ary_new(mrb);
}

// FFI::Misc#get_local_ip_address -> nil
static mrb_value ffi_misc_get_local_ip_address(mrb_state *, mrb_value)
{
    return mrb_nil_value();
}

// FFI::Misc#getclipboard -> String ("" when empty or unreadable)
static mrb_value ffi_misc_getclipboard(mrb_state *mrb, mrb_value)
{
    char *text = SDL_GetClipboardText();
    mrb_value s = mrb_str_new_cstr(mrb, text ? text : "");
    SDL_free(text);
    return s;
}

// FFI::Misc#calcstringbox(text, size_enum, font) -> [width, height] as Floats
static mrb_value ffi_misc_calcstringbox(mrb_state *mrb, mrb_value)
{
    const char *text, *font;
    mrb_int size_enum;
    mrb_get_args(mrb, "ziz", &text, &size_enum, &font);
    float w = 0.0f, h = 0.0f;
    RenderContext *render = engine_context(mrb)->render;
    font_calc_string_box(render ? render->fonts : nullptr, text, size_enum, font, &w, &h);
    mrb_value box[2] = { mrb_float_value(mrb, w), mrb_float_value(mrb, h) };
    return mrb_ary_new_from_values(mrb, 2, box);
}

// FFI::Misc#calcspritebox(path) -> [width, height] or nil
static mrb_value ffi_misc_calcspritebox(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    int w = 0, h = 0;
    if (texture_size_get(engine_context(mrb)->render, path, &w, &h) < 0) {
        return mrb_nil_value();
    }
    mrb_value box[2] = { mrb_int_value(mrb, w), mrb_int_value(mrb, h) };
    return mrb_ary_new_from_values(mrb, 2, box);
}

// FFI::Misc#set_window_title(title) -> nil: shown at the render thread's next frame, since
// the window belongs to that thread.
static mrb_value ffi_misc_set_window_title(mrb_state *mrb, mrb_value)
{
    const char *title;
    mrb_get_args(mrb, "z", &title);
    window_title_request(title);
    return mrb_nil_value();
}

// FFI::Misc#add_controller_config(mapping) -> nil. The line goes to the write directory (the
// per-user directory of a production build), which start-up searches first; a line that
// can't be kept is logged, never raised.
static mrb_value ffi_misc_add_controller_config(mrb_state *mrb, mrb_value)
{
    const char *mapping;
    mrb_int len;
    mrb_get_args(mrb, "s", &mapping, &len);
    if (controller_mapping_add(PHYSFS_getWriteDir(), mapping, (size_t)len) < 0) {
        log_warn("Engine", "Controller mapping not saved: %s", SDL_GetError());
    }
    return mrb_nil_value();
}

// FFI::Misc#close_raw_joystick(instance id) -> nil. Only a joystick the engine opened for the
// binding screen is closed; a game controller's own joystick is never reached this way.
static mrb_value ffi_misc_close_raw_joystick(mrb_state *mrb, mrb_value)
{
    mrb_int jid;
    mrb_get_args(mrb, "i", &jid);
    if (jid >= INT32_MIN && jid <= INT32_MAX) {
        controller_raw_close((SDL_JoystickID)jid);
    }
    return mrb_nil_value();
}

// FFI::Misc#convert_rawjoystick_to_controller(instance id) -> nil: closes the raw joystick and,
// when the device is a game controller under the current mappings, attaches it to a player.
static mrb_value ffi_misc_convert_rawjoystick_to_controller(mrb_state *mrb, mrb_value)
{
    mrb_int jid;
    mrb_get_args(mrb, "i", &jid);
    if (jid < INT32_MIN || jid > INT32_MAX || !controller_raw_close((SDL_JoystickID)jid)) {
        return mrb_nil_value();
    }
    int index = controller_device_index_of((SDL_JoystickID)jid);
    if (index >= 0 && SDL_IsGameController(index)) {
        controller_attach(engine_context(mrb), index);
    }
    return mrb_nil_value();
}

// A plain file name: letters, digits, "_", "-" and "."; not "." or "..".
static bool extension_name_ok(const char *name)
{
    if (!*name || SDL_strcmp(name, ".") == 0 || SDL_strcmp(name, "..") == 0) {
        return false;
    }
    for (const char *p = name; *p; p++) {
        if (!SDL_isalnum((unsigned char)*p) && *p != '_' && *p != '-' && *p != '.') {
            return false;
        }
    }
    return true;
}

typedef void (*ExtensionInit)(mrb_state *mrb);

// Loads native/<name> below the game directory text; its init function or NULL through
// *init. False (logged) when it can't be loaded.
static bool extension_open(const EngineContext *ctx, const char *name, ExtensionInit *init)
{
    *init = nullptr;
    if (ctx->production || !ctx->game_dir) {
        return false;
    }
    if (!extension_name_ok(name)) {
        log_warn("Engine", "Native extension '%s' not loaded: the name must be a plain file name", name);
        return false;
    }
    char *path = alloc_printf("%s/native/%s", ctx->game_dir, name);
    if (!path) {
        return false;
    }
    void *library = platform_library_open(path);
    if (!library) {
        log_warn("Engine", "Native extension '%s' not loaded: %s", path, SDL_GetError());
        SDL_free(path);
        return false;
    }
    SDL_free(path);
    *init = (ExtensionInit)platform_library_symbol(library, "vyr_ext_init");
    return true;
}

// FFI::Misc#vyr_dlopen(name) -> true, or nil in a production build or when it can't be loaded
static mrb_value ffi_misc_vyr_dlopen(mrb_state *mrb, mrb_value)
{
    const char *name;
    mrb_get_args(mrb, "z", &name);
    ExtensionInit init;
    if (!extension_open(engine_context(mrb), name, &init)) {
        return mrb_nil_value();
    }
    if (init) {
        init(mrb); // may raise into the caller, which is where the extension's errors belong
    }
    return mrb_true_value();
}

void bind_misc(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *c = mrb_define_class_under(mrb, ctx->ffi_module, "Misc", mrb->object_class);
    engine_classes<MiscClasses>(ctx)->misc = c;
    const MethodDef methods[] = {
        { c, "calcstringbox", ffi_misc_calcstringbox, MRB_ARGS_REQ(3) },
        { c, "calcspritebox", ffi_misc_calcspritebox, MRB_ARGS_REQ(1) },
        { c, "getclipboard", ffi_misc_getclipboard, MRB_ARGS_NONE() },
        { c, "close_raw_joystick", ffi_misc_close_raw_joystick, MRB_ARGS_REQ(1) },
        { c, "add_controller_config", ffi_misc_add_controller_config, MRB_ARGS_REQ(1) },
        { c, "convert_rawjoystick_to_controller", ffi_misc_convert_rawjoystick_to_controller, MRB_ARGS_REQ(1) },
        { c, "set_window_title", ffi_misc_set_window_title, MRB_ARGS_REQ(1) },
        { c, "vyr_dlopen", ffi_misc_vyr_dlopen, MRB_ARGS_REQ(1) },
        { c, "get_local_ip_address", ffi_misc_get_local_ip_address, MRB_ARGS_NONE() },
        { c, "device_size", ffi_misc_device_size, MRB_ARGS_NONE() },
        { c, "log", ffi_misc_log, MRB_ARGS_ARG(3, 1) },
        { c, "cvar_register", ffi_misc_cvar_register, MRB_ARGS_REQ(4) },
        { c, "cvar_get", ffi_misc_cvar_get, MRB_ARGS_REQ(1) },
        { c, "cvar_set", ffi_misc_cvar_set, MRB_ARGS_REQ(2) },
        { c, "cvar_islocked", ffi_misc_cvar_islocked, MRB_ARGS_REQ(1) },
    };
    method_table_define(mrb, methods);
}
