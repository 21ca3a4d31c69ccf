// controller.h - the four players' game-controller slots, the thirty key states per player
// sampled from them once a tick, and the raw joysticks opened for the binding screen.
// controller.cpp keeps the slots and samples with SDL alone, into plain arrays the caller owns;
// script/bridge_controller.h tells the runtime object about attachments, removals and key
// transitions.
//
// Threads: the simulation thread (inside a tick, or inside a bound method it runs) while the
// simulation runs; the main thread at shutdown, after the simulation thread has ended.
#pragma once

#include <SDL.h> // for SDL_JoystickID

#include <cstdint>

constexpr int CONTROLLER_PLAYERS = 4;
constexpr int CONTROLLER_KEYS = 30;               // key states per player
constexpr int CONTROLLER_STICK_THRESHOLD = 20000; // a stick or trigger counts beyond this

// 0: the binding screen for unknown joysticks, 1: for all joysticks, -1: for none.
extern int32_t controller_config_ui;

// Samples the player's controller (1-4) into its key states (0 none, 1 down, 2 held, 3 up)
// and axis values (left x, left y, right x, right y) for the next tick; an empty slot reads
// as nothing pressed and every axis 0. Other player numbers do nothing.
void controller_poll_keys(int player, int32_t states[CONTROLLER_KEYS], int32_t axes[4]);
// One poll's effect on a player's states: pressed and not held -> down; pressed and held
// stays held; released while held -> up; anything else unchanged.
void controller_advance_states(int32_t *states, const bool *pressed);

// The controller in a player's slot (1-4), or NULL.
SDL_GameController *controller_slot_get(int player);
// Slot keeping for attaching and removing: the player holding gc (0 for none), the first free
// slot given to gc (0 when every slot is taken), and emptying a player's slot.
int controller_slot_of(SDL_GameController *gc);
int controller_slot_take(SDL_GameController *gc);
void controller_slot_clear(int player);

// Remembers a joystick opened for the binding screen; the list owns it from now on. -1 (with
// SDL_GetError) when the list can't grow: the joystick is then closed.
int controller_raw_add(SDL_Joystick *joystick);
// Closes the remembered joystick with that instance id; false when none is remembered.
// Only joysticks the engine opened as raw joysticks can be closed this way.
bool controller_raw_close(SDL_JoystickID instance_id);
// The connected device whose instance id this is, or -1.
int controller_device_index_of(SDL_JoystickID instance_id);

// Closes every player's controller and every raw joystick and clears the slots.
void controller_close_all();
