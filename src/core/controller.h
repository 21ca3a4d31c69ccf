// controller.h - the four players' game-controller slots and the controller.config_ui cvar.
#pragma once

#include <cstdint>

struct EngineContext;

// 0: the binding screen for unknown joysticks, 1: for all joysticks, -1: for none.
extern int32_t controller_config_ui;

// Delivers the key transitions sampled in the previous tick to the runtime (player 1-4).
// Simulation thread, inside a tick.
void controller_dispatch_keys(EngineContext *ctx, int player);
// Samples the player's game controller for the next tick. Simulation thread, inside a tick.
void controller_poll_keys(EngineContext *ctx, int player);
// Closes every player's open game controller and clears the slots. Main thread, at shutdown.
void controller_close_all();
