// bridge_controller.h - what the runtime object hears from the controller slots: a controller
// attached to or removed from a player, and each tick's key transitions. The slots and the
// sampling themselves are in input/controller.h. Simulation thread (inside a tick, or inside
// a bound method it runs); the main thread before the simulation thread starts.
#pragma once

#include <SDL.h> // for SDL_JoystickID

struct EngineContext;

// Opens the game controller at that SDL device index and gives it the first free player slot,
// telling the runtime (controller_one_connected ...). A controller that can't be opened is
// logged; one that already holds a slot keeps it; with every slot taken it is logged and
// closed. Returns the player (1-4), or 0 when nothing was attached.
int controller_attach(EngineContext *ctx, int device_index);
// The controller-removed event for that instance id: logs, tells the runtime of the player it
// held (controller_one_disconnected ...), frees the slot and closes the controller.
void controller_remove(EngineContext *ctx, SDL_JoystickID instance_id);

// Delivers the key transitions sampled in the previous tick to the runtime (player 1-4):
// down -> controller_key_down and held, held -> controller_key_held, up -> controller_key_up
// and none. Other player numbers do nothing.
void controller_dispatch_keys(EngineContext *ctx, int player);
