// render_held.h - render-target passes held back for images still loading. A render target is
// often drawn once (what doesn't change, drawn in the first tick) and then only shown: a pass
// into one that meets an image still decoding off the frame keeps the rest of its commands here,
// from that sprite on, and the executor draws them on in the first frame that image is
// decoded, so the target ends as if every image had been there at once. Passes are kept in the
// order they were held; a later pass into the same target waits behind them.
// Plain data: the executor (render_commands.cpp) decides what is held and draws it. Render
// thread only.
#pragma once

#include <cstdint>

// What all held passes may keep in all: past it, those held are drawn as they are (an image
// still loading then draws nothing in them), oldest first.
constexpr int64_t RENDER_HELD_MAX_BYTES = (int64_t)64 * 1024 * 1024;
// And at most this many passes, so that finding what waits behind what stays a short walk.
constexpr int RENDER_HELD_MAX_PASSES = 1024;

struct HeldPass
{
    const char *target;    // the render target's name (kept in the same allocation)
    uint32_t target_hash;  // of the name, compared before the names are
    int32_t width, height; // the pass's size, as its header gave it
    int32_t y_direction;   // the grid's when it was held: the commands were written for it
    const uint8_t *bytes;  // the pass's commands through its DRAW_OP_END_PASS
    uint64_t size;         // of bytes
    uint64_t start;        // where drawing goes on, an offset into bytes
    HeldPass *next;
};

struct HeldPasses
{
    HeldPass *head, *tail; // oldest first
    int64_t bytes;         // what they keep, counted against RENDER_HELD_MAX_BYTES
    int count;
};

// Keeps a copy of size bytes (commands through DRAW_OP_END_PASS) for target at the end of the
// list. NULL when memory runs out (nothing is kept); the caller keeps to the limits above.
HeldPass *held_pass_add(HeldPasses *held, const char *target, int32_t width, int32_t height, int32_t y_direction,
                        const uint8_t *bytes, uint64_t size);

// Whether a pass into target is held before `before` (NULL: anywhere in the list).
bool held_pass_targets(const HeldPasses *held, const char *target, const HeldPass *before);

// Forgets one held pass.
void held_pass_remove(HeldPasses *held, HeldPass *pass);

// Forgets every pass held for target (a pass that clears it, or its unloading, makes them moot).
void held_pass_drop_target(HeldPasses *held, const char *target);

// Forgets them all. The list is empty and usable again afterwards.
void held_passes_free(HeldPasses *held);
