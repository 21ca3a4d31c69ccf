// virtual_pad.cpp - a game's native extension for the binding-screen tests: attaches, inside
// the engine's own process, a virtual joystick of a kind SDL has no mapping for, and gives
// the game script methods that move its buttons, axes and hat and type keys, all through
// SDL's own event path.
#include <SDL.h>
#include <mruby.h>

static SDL_Joystick *pad; // our own reference: SDL moves a virtual joystick through an open one

// VirtualPad.attach -> true, or false with the reason logged
static mrb_value virtual_pad_attach(mrb_state *mrb, mrb_value)
{
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 4;
    desc.nbuttons = 24;
    desc.nhats = 1;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Tessaroven Test Pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!pad) {
        SDL_Log("virtual pad: %s", SDL_GetError());
    }
    return mrb_bool_value(pad != nullptr);
}

// VirtualPad.set(kind, index, value): kind 0 button, 1 axis, 2 hat
static mrb_value virtual_pad_set(mrb_state *mrb, mrb_value)
{
    mrb_int kind, index, value;
    mrb_get_args(mrb, "iii", &kind, &index, &value);
    if (!pad) {
        return mrb_false_value();
    }
    int done = kind == 0   ? SDL_JoystickSetVirtualButton(pad, (int)index, (Uint8)value)
               : kind == 1 ? SDL_JoystickSetVirtualAxis(pad, (int)index, (Sint16)value)
                           : SDL_JoystickSetVirtualHat(pad, (int)index, (Uint8)value);
    return mrb_bool_value(done == 0);
}

// VirtualPad.get(kind, index) -> the value SDL's joystick state holds, as events reported it
static mrb_value virtual_pad_get(mrb_state *mrb, mrb_value)
{
    mrb_int kind, index;
    mrb_get_args(mrb, "ii", &kind, &index);
    if (!pad) {
        return mrb_nil_value();
    }
    int value = kind == 0   ? SDL_JoystickGetButton(pad, (int)index)
                : kind == 1 ? SDL_JoystickGetAxis(pad, (int)index)
                            : SDL_JoystickGetHat(pad, (int)index);
    return mrb_int_value(mrb, value);
}

// VirtualPad.key(keycode, down) pushes a key event as the window would.
static mrb_value virtual_pad_key(mrb_state *mrb, mrb_value)
{
    mrb_int code;
    mrb_bool down;
    mrb_get_args(mrb, "ib", &code, &down);
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = (SDL_Keycode)code;
    return mrb_bool_value(SDL_PushEvent(&event) == 1);
}

extern "C" void vyr_ext_init(mrb_state *mrb)
{
    RClass *m = mrb_define_module(mrb, "VirtualPad");
    mrb_define_module_function(mrb, m, "attach", virtual_pad_attach, MRB_ARGS_NONE());
    mrb_define_module_function(mrb, m, "set", virtual_pad_set, MRB_ARGS_REQ(3));
    mrb_define_module_function(mrb, m, "get", virtual_pad_get, MRB_ARGS_REQ(2));
    mrb_define_module_function(mrb, m, "key", virtual_pad_key, MRB_ARGS_REQ(2));
}
