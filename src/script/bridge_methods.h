// bridge_methods.h - the runtime object's methods that the engine calls, by number. Their
// symbols are interned once per interpreter, into the engine context, so that no call from
// the engine interns a method name. The thread that runs script code only.
#pragma once

#include <mruby.h>

#include <cstdint>

struct EngineContext;

enum RuntimeMethod : int32_t
{
    // The simulation frame, in the order it calls them.
    RUNTIME_GET_RUBY_RELOAD_LIST,
    RUNTIME_CURRENT_FPS,
    RUNTIME_ANALOG_FIRST,                               // 16: left x, left y, right x, right y for players 1 to 4
    RUNTIME_POSITION_FIRST = RUNTIME_ANALOG_FIRST + 16, // 3: left controller, right controller, headset
    RUNTIME_DEVICE_AND_RENDER_SIZES = RUNTIME_POSITION_FIRST + 3,
    RUNTIME_SET_RESIZE_OCCURRED,
    RUNTIME_SDL_TICK,
    RUNTIME_RELOAD_COMPLETE,
    RUNTIME_PIXEL_ARRAYS,
    RUNTIME_PASSES,
    RUNTIME_TAKE_SCREENSHOT,
    RUNTIME_TARGET,
    RUNTIME_RENDER_TRANSIENT,
    RUNTIME_RENDER_WIDTH,
    RUNTIME_RENDER_HEIGHT,
    RUNTIME_BACKGROUND_COLOR,    // sent to a pass
    RUNTIME_CLEAR_BEFORE_RENDER, // sent to a pass
    RUNTIME_PRIMITIVES,
    RUNTIME_DRAW_SCREENSHOTS,
    RUNTIME_AUDIO,
    RUNTIME_QUIT_REQUESTED,
    RUNTIME_NEW_LOG_ENTRY,
    RUNTIME_NEW_HTTP_REQUEST,
    // Controllers.
    RUNTIME_CONTROLLER_CONNECTED_FIRST,                                             // 4: players one to four
    RUNTIME_CONTROLLER_DISCONNECTED_FIRST = RUNTIME_CONTROLLER_CONNECTED_FIRST + 4, // 4: players one to four
    RUNTIME_CONTROLLER_KEY_DOWN = RUNTIME_CONTROLLER_DISCONNECTED_FIRST + 4,
    RUNTIME_CONTROLLER_KEY_HELD,
    RUNTIME_CONTROLLER_KEY_UP,
    // Window and input events.
    RUNTIME_WINDOW_MOUSE_FOCUS_CHANGED,
    RUNTIME_WINDOW_KEYBOARD_FOCUS_CHANGED,
    RUNTIME_TEXTINPUT,
    RUNTIME_KEY_DOWN_RAW,
    RUNTIME_KEY_UP_RAW,
    RUNTIME_MOUSE_MOVE,
    RUNTIME_MOUSE_MOVE_RELATIVE,
    RUNTIME_MOUSE_BUTTON_PRESSED,
    RUNTIME_MOUSE_BUTTON_UP,
    RUNTIME_MOUSE_WHEEL,
    RUNTIME_FINGER_DOWN,
    RUNTIME_FINGER_MOVE,
    RUNTIME_FINGER_UP,
    RUNTIME_RAWJOYSTICK_CONNECTED,
    RUNTIME_RAWJOYSTICK_DISCONNECTED,
    RUNTIME_RAWJOYSTICK_AXIS,
    RUNTIME_RAWJOYSTICK_HAT,
    RUNTIME_RAWJOYSTICK_BUTTON,
    // Start-up and shutdown.
    RUNTIME_GET_TEXTURE_ATLAS,
    RUNTIME_QUIT,
    // Hot reload: each loaded file's outcome, so a failed load reaches the author.
    RUNTIME_FILE_LOADED,
    RUNTIME_FILE_LOAD_FAILED,
    RUNTIME_METHOD_COUNT
};

// The method's symbol in ctx's interpreter. The whole table is interned on the first use
// after ctx got an interpreter (a context serves one interpreter for its life).
mrb_sym runtime_method_symbol(EngineContext *ctx, RuntimeMethod method);
// ctx->runtime.method(*argv) through bridge_call: an exception is logged and cleared, nil
// answered and *failed set.
mrb_value runtime_call(EngineContext *ctx, RuntimeMethod method, mrb_int argc = 0, const mrb_value *argv = nullptr,
                       bool *failed = nullptr);
// recv.method(*argv) through bridge_call, for the methods sent to other objects (a pass).
mrb_value runtime_call_on(EngineContext *ctx, mrb_value recv, RuntimeMethod method, mrb_int argc = 0,
                          const mrb_value *argv = nullptr);
