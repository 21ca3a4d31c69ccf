// bridge_methods.cpp - the names of the runtime object's methods the engine calls, and their
// symbols interned once per interpreter.
#include "script/bridge_methods.h"

#include <SDL.h>

#include "script/bridge.h"
#include "script/engine_context.h"

// Indexed by RuntimeMethod, so the order here must follow the enum exactly. For example,
// script_send_input calls RUNTIME_ANALOG_FIRST + i with axes[i / 4][i % 4]: i = 5 is player 2's
// axis 1, which must be "left_analog_y_player_2", so the sixteen analog names stay grouped by
// player as left x, left y, right x, right y.
static const char *const METHOD_NAMES[] = {
    "get_ruby_reload_list",
    "current_fps",
    "left_analog_x_player_1",
    "left_analog_y_player_1",
    "right_analog_x_player_1",
    "right_analog_y_player_1",
    "left_analog_x_player_2",
    "left_analog_y_player_2",
    "right_analog_x_player_2",
    "right_analog_y_player_2",
    "left_analog_x_player_3",
    "left_analog_y_player_3",
    "right_analog_x_player_3",
    "right_analog_y_player_3",
    "left_analog_x_player_4",
    "left_analog_y_player_4",
    "right_analog_x_player_4",
    "right_analog_y_player_4",
    "left_controller_position",
    "right_controller_position",
    "headset_position",
    "device_and_render_sizes",
    "set_resize_occurred",
    "__sdl_tick__",
    "reload_complete",
    "pixel_arrays",
    "passes",
    "take_screenshot",
    "target",
    "render_transient",
    "render_width",
    "render_height",
    "background_color",
    "clear_before_render",
    "primitives",
    "draw_screenshots",
    "audio",
    "quit_requested?",
    "new_log_entry",
    "new_http_request",
    "controller_one_connected",
    "controller_two_connected",
    "controller_three_connected",
    "controller_four_connected",
    "controller_one_disconnected",
    "controller_two_disconnected",
    "controller_three_disconnected",
    "controller_four_disconnected",
    "controller_key_down",
    "controller_key_held",
    "controller_key_up",
    "window_mouse_focus_changed",
    "window_keyboard_focus_changed",
    "textinput",
    "key_down_raw",
    "key_up_raw",
    "mouse_move",
    "mouse_move_relative",
    "mouse_button_pressed",
    "mouse_button_up",
    "mouse_wheel",
    "finger_down",
    "finger_move",
    "finger_up",
    "rawjoystick_connected",
    "rawjoystick_disconnected",
    "rawjoystick_axis",
    "rawjoystick_hat",
    "rawjoystick_button",
    "get_texture_atlas",
    "quit!",
    "file_loaded",
    "file_load_failed",
};
// Only the count is checked: swapping two names, or adding one name and one enumerator at
// different places, still compiles and sends calls to the wrong method.
static_assert(SDL_arraysize(METHOD_NAMES) == RUNTIME_METHOD_COUNT, "one name per RuntimeMethod, in its order");

mrb_sym runtime_method_symbol(EngineContext *ctx, RuntimeMethod method)
{
    // The cache is keyed on the interpreter pointer, so a context that gets a different mrb_state
    // interns the whole table again on its next call. mrb_intern_static keeps the pointer without
    // copying, which the string literals above allow because they live for the whole program.
    if (ctx->methods_interned_for != ctx->mrb) {
        for (int i = 0; i < RUNTIME_METHOD_COUNT; i++) {
            ctx->methods[i] = mrb_intern_static(ctx->mrb, METHOD_NAMES[i], SDL_strlen(METHOD_NAMES[i]));
        }
        ctx->methods_interned_for = ctx->mrb;
    }
    // method indexes the table directly, so it must be below RUNTIME_METHOD_COUNT.
    return ctx->methods[method];
}

mrb_value runtime_call(EngineContext *ctx, RuntimeMethod method, mrb_int argc, const mrb_value *argv, bool *failed)
{
    return bridge_call(ctx->mrb, ctx->runtime, runtime_method_symbol(ctx, method), argc, argv, failed);
}

mrb_value runtime_call_on(EngineContext *ctx, mrb_value recv, RuntimeMethod method, mrb_int argc, const mrb_value *argv)
{
    // failed is not passed through here, so a caller cannot tell a method that raised from one
    // that answered nil.
    return bridge_call(ctx->mrb, recv, runtime_method_symbol(ctx, method), argc, argv);
}
