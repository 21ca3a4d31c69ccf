// bridge_controller.cpp - what the runtime object hears from the controller slots: a
// controller attached to or removed from a player, and each tick's key transitions. The slots
// and the sampling themselves are in input/controller.cpp. Simulation thread.
#include "script/bridge_controller.h"

#include <SDL.h>
#include <mruby.h>

#include "base/log.h"
#include "input/controller.h"
#include "script/bridge_methods.h"
#include "script/engine_context.h"

// Indexed by player - 1; used only in the disconnect log line.
static const char *const player_words[ENGINE_PLAYERS] = { "one", "two", "three", "four" };

// Restores the GC arena after each call, so the values a call leaves in it do not pile up across
// the many calls of one tick (one per key transition).
static void call_runtime(EngineContext *ctx, RuntimeMethod method, mrb_int argc = 0, const mrb_value *argv = nullptr)
{
    int ai = mrb_gc_arena_save(ctx->mrb);
    runtime_call(ctx, method, argc, argv);
    mrb_gc_arena_restore(ctx->mrb, ai);
}

// controller_one_connected ... controller_four_disconnected: first is the player one method.
static void call_player_method(EngineContext *ctx, int player, RuntimeMethod first)
{
    // Relies on the four player methods sitting next to each other in RuntimeMethod: player 3 with
    // RUNTIME_CONTROLLER_CONNECTED_FIRST gives first + 2. Player must be 1-4.
    call_runtime(ctx, (RuntimeMethod)(first + player - 1));
}

static void log_controller_info(SDL_GameController *gc)
{
    SDL_Joystick *joystick = SDL_GameControllerGetJoystick(gc);
    SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
    // 32 hex digits for the 16-byte GUID plus the terminating NUL.
    char guid_text[33];
    SDL_JoystickGetGUIDString(guid, guid_text, sizeof guid_text);
    const char *name = SDL_GameControllerName(gc);
    // SDL allocates the mapping text, which may be NULL; it is freed with SDL_free once logged.
    char *mapping = SDL_GameControllerMappingForGUID(guid);
    log_info("Engine", "New controller info:");
    log_info("Engine", "  Instance: %d", (int)SDL_JoystickInstanceID(joystick));
    log_info("Engine", "  Device name: %s", name ? name : "");
    log_info("Engine", "  Player index: %d", SDL_GameControllerGetPlayerIndex(gc));
    log_info("Engine", "  GUID: %s", guid_text);
    log_info("Engine", "  USB Vendor: 0x%X", (unsigned)SDL_GameControllerGetVendor(gc));
    log_info("Engine", "  USB Product: 0x%X", (unsigned)SDL_GameControllerGetProduct(gc));
    log_info("Engine", "  USB Product version: 0x%X", (unsigned)SDL_GameControllerGetProductVersion(gc));
    log_info("Engine", "  Controller Mapping: %s", mapping ? mapping : "(null)");
    SDL_free(mapping);
}

int controller_attach(EngineContext *ctx, int device_index)
{
    SDL_GameController *gc = SDL_GameControllerOpen(device_index);
    if (!gc) {
        log_error("Engine", "Failed to open new controller! (%s)", SDL_GetError());
        return 0;
    }
    // Opening an open controller hands out the same handle once more: a device that both a
    // converted raw joystick and its own added event attach keeps its one slot.
    int held = controller_slot_of(gc);
    // A nonzero slot means this handle already belongs to a player; closing drops only the extra
    // open, so the slot keeps its handle open.
    if (held) {
        SDL_GameControllerClose(gc);
        log_info("Engine", "Game controller is already assigned to player %d.", held);
        return held;
    }
    log_controller_info(gc);
    // 0 when every slot is taken; the controller is then closed so no handle stays open without a
    // slot.
    int player = controller_slot_take(gc);
    if (!player) {
        log_info("Engine", "No available controller slots, ignoring.");
        SDL_GameControllerClose(gc);
        return 0;
    }
    // The runtime hears of the player before the assignment is logged.
    call_player_method(ctx, player, RUNTIME_CONTROLLER_CONNECTED_FIRST);
    log_info("Engine", "  Assigned to: player %d", player);
    return player;
}

void controller_remove(EngineContext *ctx, SDL_JoystickID instance_id)
{
    SDL_GameController *gc = SDL_GameControllerFromInstanceID(instance_id);
    if (!gc) {
        log_info("Engine", "Game controller disconnect: instance=%d (%s)", (int)instance_id, "[don't know name?]");
        return;
    }
    const char *name = SDL_GameControllerName(gc);
    log_info("Engine", "Game controller disconnect: instance=%d (%s)", (int)instance_id, name ? name : "");
    int player = controller_slot_of(gc);
    if (player) {
        log_info("Engine", "This was player %s's controller.", player_words[player - 1]);
        // The runtime is told while the slot still holds the controller; the slot is freed only
        // afterwards.
        call_player_method(ctx, player, RUNTIME_CONTROLLER_DISCONNECTED_FIRST);
        controller_slot_clear(player);
    } else {
        log_info("Engine", "This controller was not assigned to a player.");
    }
    SDL_GameControllerClose(gc);
}

void controller_dispatch_keys(EngineContext *ctx, int player)
{
    if (player < 1 || player > ENGINE_PLAYERS) {
        return;
    }
    int32_t *states = ctx->key_states[player - 1];
    for (int i = 0; i < ENGINE_CONTROLLER_KEYS; i++) {
        RuntimeMethod method;
        int32_t next;
        // 1 (pressed) calls key_down and becomes held, 2 calls key_held and stays held, 3
        // (released) calls key_up and becomes 0; 0 or any other value is skipped with no call. A
        // tap across three ticks reads 1, 2, 3 and calls down, held, up.
        switch (states[i]) {
        case 1:
            method = RUNTIME_CONTROLLER_KEY_DOWN;
            next = 2;
            break;
        case 2:
            method = RUNTIME_CONTROLLER_KEY_HELD;
            next = 2;
            break;
        case 3:
            method = RUNTIME_CONTROLLER_KEY_UP;
            next = 0;
            break;
        default:
            continue;
        }
        mrb_value argv[2] = { mrb_int_value(ctx->mrb, player), mrb_int_value(ctx->mrb, i) };
        call_runtime(ctx, method, 2, argv);
        // The state moves on only after its call, so the next dispatch sees the next step.
        states[i] = next;
    }
}
