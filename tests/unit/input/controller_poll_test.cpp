// The controller sampling on plain arrays, with no interpreter and no device: one poll's
// effect on each key state, and what an empty slot and a player out of range read as.
#include <gtest/gtest.h>

#include "input/controller.h"

TEST(ControllerPoll, OnePollMovesEachKeyStateOneStep)
{
    struct Case { int32_t before; bool pressed; int32_t after; } cases[] = {
        { 0, true, 1 }, { 1, true, 1 }, { 2, true, 2 }, { 3, true, 1 },
        { 0, false, 0 }, { 1, false, 1 }, { 2, false, 3 }, { 3, false, 3 },
    };
    int32_t states[CONTROLLER_KEYS] = {};
    bool pressed[CONTROLLER_KEYS] = {};
    for (int i = 0; i < 8; i++) {
        states[i] = cases[i].before;
        pressed[i] = cases[i].pressed;
    }
    controller_advance_states(states, pressed);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(states[i], cases[i].after) << "state " << cases[i].before << (cases[i].pressed ? " pressed" : " released");
    }
}

TEST(ControllerPoll, AnEmptySlotReadsAsNothingPressedAndOutOfRangePlayersAreLeftAlone)
{
    int32_t states[CONTROLLER_KEYS], axes[4] = { 5, -5, 7, -7 };
    for (int32_t &s : states) {
        s = 2;
    }
    controller_poll_keys(1, states, axes);
    for (int i = 0; i < CONTROLLER_KEYS; i++) {
        EXPECT_EQ(states[i], 3) << "a held key is released when its controller is gone: key " << i;
    }
    EXPECT_EQ(axes[0] | axes[1] | axes[2] | axes[3], 0);

    int32_t untouched[CONTROLLER_KEYS] = { 2 }, untouched_axes[4] = { 9, 9, 9, 9 };
    controller_poll_keys(0, untouched, untouched_axes);
    controller_poll_keys(CONTROLLER_PLAYERS + 1, untouched, untouched_axes);
    EXPECT_EQ(untouched[0], 2);
    EXPECT_EQ(untouched_axes[0], 9);
}
