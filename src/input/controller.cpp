// controller.cpp - player slots for game controllers, sampling them into key states and axis
// values once a tick, and the list of joysticks opened raw for the binding screen. SDL only:
// what the runtime hears about lives in script/bridge_controller.cpp.
#include "input/controller.h"

#include <SDL.h>

int32_t controller_config_ui;

// Index is the player number minus one; a null entry is an empty slot. Clearing a middle slot
// leaves a gap that the next controller_slot_take fills first.
static SDL_GameController *slots[CONTROLLER_PLAYERS];

// Raw joysticks the dispatch opened; a growable array (SDL_realloc), unordered.
static SDL_Joystick **raw_joysticks;
// raw_count entries are in use out of raw_capacity allocated. Both are zero and the array is null
// before the first add and after controller_close_all.
static int raw_count, raw_capacity;

enum KeyState : int32_t
{
    KEY_NONE = 0,
    KEY_DOWN = 1,
    KEY_HELD = 2,
    KEY_UP = 3,
};

// The buttons behind each key index; directions 1-4 add the sticks, 22-23 are the triggers.
struct ButtonSource
{
    int index;
    SDL_GameControllerButton button;
};

// The d-pad appears twice: keys 1-4 also take the sticks in sample, while 24-27 follow the pad
// alone. Keys 0 and 5-12 have no source, so sampling never presses them.
static const ButtonSource button_sources[] = {
    { 1, SDL_CONTROLLER_BUTTON_DPAD_UP },
    { 2, SDL_CONTROLLER_BUTTON_DPAD_DOWN },
    { 3, SDL_CONTROLLER_BUTTON_DPAD_LEFT },
    { 4, SDL_CONTROLLER_BUTTON_DPAD_RIGHT },
    { 13, SDL_CONTROLLER_BUTTON_START },
    { 14, SDL_CONTROLLER_BUTTON_B },
    { 15, SDL_CONTROLLER_BUTTON_A },
    { 16, SDL_CONTROLLER_BUTTON_X },
    { 17, SDL_CONTROLLER_BUTTON_Y },
    { 18, SDL_CONTROLLER_BUTTON_LEFTSHOULDER },
    { 19, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER },
    { 20, SDL_CONTROLLER_BUTTON_LEFTSTICK },
    { 21, SDL_CONTROLLER_BUTTON_RIGHTSTICK },
    { 24, SDL_CONTROLLER_BUTTON_DPAD_UP },
    { 25, SDL_CONTROLLER_BUTTON_DPAD_DOWN },
    { 26, SDL_CONTROLLER_BUTTON_DPAD_LEFT },
    { 27, SDL_CONTROLLER_BUTTON_DPAD_RIGHT },
    { 28, SDL_CONTROLLER_BUTTON_BACK },
    { 29, SDL_CONTROLLER_BUTTON_GUIDE },
};

// The comparison is strict: with a threshold of 20000, a value of 20000 is not beyond but 20001
// is. Sign picks which side is tested.
static bool beyond(int32_t value, int sign)
{
    return sign > 0 ? value > CONTROLLER_STICK_THRESHOLD : value < -CONTROLLER_STICK_THRESHOLD;
}

// Only sets entries to true (keys 22 and 23 excepted), so pressed must arrive all false, as
// controller_poll_keys provides.
static void sample(SDL_GameController *gc, bool *pressed, int32_t *axes)
{
    axes[0] = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX);
    axes[1] = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY);
    axes[2] = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTX);
    axes[3] = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTY);
    for (const ButtonSource &b : button_sources) {
        if (SDL_GameControllerGetButton(gc, b.button)) {
            pressed[b.index] = true;
        }
    }
    // Either stick pushed far enough counts as the direction, like the pad.
    for (int stick = 0; stick < 2; stick++) {
        // Stick 0 reads axes 0-1 (left) and stick 1 reads axes 2-3 (right). A negative y counts as
        // up, so y = -25000 presses key 1 like the d-pad's up.
        int32_t x = axes[stick * 2], y = axes[stick * 2 + 1];
        pressed[1] = pressed[1] || beyond(y, -1);
        pressed[2] = pressed[2] || beyond(y, 1);
        pressed[3] = pressed[3] || beyond(x, -1);
        pressed[4] = pressed[4] || beyond(x, 1);
    }
    int32_t lt = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    int32_t rt = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // Assigned rather than OR'ed because no button feeds keys 22 and 23; a trigger counts past the
    // threshold on either side.
    pressed[22] = beyond(lt, 1) || beyond(lt, -1);
    pressed[23] = beyond(rt, 1) || beyond(rt, -1);
}

// Example: a key at 0 that is pressed becomes 1, and pressed again it stays 1; a key at 2 that is
// released becomes 3; a released key at 0, 1 or 3 is left as it is.
void controller_advance_states(int32_t *states, const bool *pressed)
{
    for (int i = 0; i < CONTROLLER_KEYS; i++) {
        if (pressed[i]) {
            if (states[i] != KEY_HELD) {
                states[i] = KEY_DOWN;
            }
        } else if (states[i] == KEY_HELD) {
            states[i] = KEY_UP;
        }
    }
}

void controller_poll_keys(int player, int32_t states[CONTROLLER_KEYS], int32_t axes[4])
{
    // An out-of-range player leaves both states and axes holding their previous values.
    if (player < 1 || player > CONTROLLER_PLAYERS) {
        return;
    }
    bool pressed[CONTROLLER_KEYS] = {};
    axes[0] = axes[1] = axes[2] = axes[3] = 0;
    if (slots[player - 1]) {
        sample(slots[player - 1], pressed, axes);
    }
    // Runs for an empty slot too, so a key held on a removed controller turns to up.
    controller_advance_states(states, pressed);
}

SDL_GameController *controller_slot_get(int player)
{
    return player >= 1 && player <= CONTROLLER_PLAYERS ? slots[player - 1] : nullptr;
}

int controller_slot_of(SDL_GameController *gc)
{
    for (int i = 0; i < CONTROLLER_PLAYERS; i++) {
        // A null gc never matches, even though empty slots hold null, so null answers 0.
        if (gc && slots[i] == gc) {
            return i + 1;
        }
    }
    return 0;
}

int controller_slot_take(SDL_GameController *gc)
{
    for (int i = 0; i < CONTROLLER_PLAYERS; i++) {
        if (!slots[i]) {
            slots[i] = gc;
            return i + 1;
        }
    }
    return 0;
}

void controller_slot_clear(int player)
{
    // Only forgets the controller; closing it stays with the caller.
    if (player >= 1 && player <= CONTROLLER_PLAYERS) {
        slots[player - 1] = nullptr;
    }
}

int controller_raw_add(SDL_Joystick *joystick)
{
    if (raw_count == raw_capacity) {
        // Capacity grows 0, 4, 8, 16 and so on. On failure the array and count are unchanged, and
        // the joystick is closed because the list took ownership of it.
        int capacity = raw_capacity ? raw_capacity * 2 : 4;
        SDL_Joystick **grown = (SDL_Joystick **)SDL_realloc(raw_joysticks, sizeof(SDL_Joystick *) * capacity);
        if (!grown) {
            SDL_JoystickClose(joystick);
            return SDL_OutOfMemory();
        }
        raw_joysticks = grown;
        raw_capacity = capacity;
    }
    raw_joysticks[raw_count++] = joystick;
    return 0;
}

bool controller_raw_close(SDL_JoystickID instance_id)
{
    for (int i = 0; i < raw_count; i++) {
        if (SDL_JoystickInstanceID(raw_joysticks[i]) == instance_id) {
            SDL_JoystickClose(raw_joysticks[i]);
            // The last entry moves into the freed place, so order is not kept. Only the first
            // match is closed.
            raw_joysticks[i] = raw_joysticks[--raw_count];
            return true;
        }
    }
    return false;
}

int controller_device_index_of(SDL_JoystickID instance_id)
{
    // Device indexes follow SDL's current list of connected joysticks, which is not the same
    // numbering as instance ids.
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id) {
            return i;
        }
    }
    return -1;
}

void controller_close_all()
{
    // Bound by reference so that each slot itself is set to null.
    for (SDL_GameController *&gc : slots) {
        if (gc) {
            SDL_GameControllerClose(gc);
            gc = nullptr;
        }
    }
    for (int i = 0; i < raw_count; i++) {
        SDL_JoystickClose(raw_joysticks[i]);
    }
    SDL_free(raw_joysticks);
    raw_joysticks = nullptr;
    // Resetting the counters lets a later controller_raw_add start again from a capacity of 4.
    raw_count = raw_capacity = 0;
}
