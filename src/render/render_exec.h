// render_exec.h - what the executor's files share: the state of one execution and the
// coordinate transform from the game's logical units to renderer pixels. Render thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "base/cmdbuf.h"

struct RenderContext;
struct HeldPass;
struct TextureRef;

constexpr uint64_t RENDER_NOT_HELD = UINT64_MAX;

struct RenderExec
{
    RenderContext *ctx;
    CommandBuffer *buf;
    int skip;                    // an older frame
    int suppress;                // one-shot commands are left out
    SDL_Texture *current_target; // NULL: the screen
    bool shot_drawn;             // this frame's last pass was drawn into the screenshot texture
    // The pass being executed.
    const char *pass_target; // NULL for the screen (and the screenshot pass standing for it)
    bool pass_skipped;       // commands are read but have no effect
    // A render-target pass stops at an image still loading (render_held.h): from there its
    // commands are held, and its sprites only ask for their images (so that they load).
    bool pass_can_hold;
    bool pass_probing;         // the rest of a held pass: images are asked for, nothing drawn
    uint64_t command_at;       // where the command being executed begins
    uint64_t hold_at;          // where the pass stopped for an image, or RENDER_NOT_HELD
    const HeldPass *held_self; // the held pass being drawn on; NULL in a frame's own passes
};

struct RenderRect
{
    float x, y, w, h;
};

// A logical rectangle in renderer pixels (zeros before the first origin command). The
// letterbox is added in passes that draw to the screen, or always with add_letterbox.
RenderRect render_transform_rect(const RenderExec *exec, float x, float y, float w, float h, bool add_letterbox);
// A logical point in renderer pixels, with the same rules.
SDL_FPoint render_transform_point(const RenderExec *exec, float x, float y);

SDL_BlendMode render_blend_mode(int32_t blend);
uint8_t render_clamp_colour(int32_t value);

// Whether a sprite of a render-target pass must wait: its image is still loading, or it draws a
// render target that has passes held before this one. Then the pass is held from the sprite
// on: true.
bool render_hold_for(RenderExec *exec, const TextureRef *ref, const char *path);

// Each reads its operands (the opcode is already read) and draws unless the pass is skipped.
void render_exec_rect(RenderExec *exec, bool filled);
void render_exec_sprite(RenderExec *exec);
void render_exec_label(RenderExec *exec);
void render_exec_line(RenderExec *exec);
void render_exec_triangle(RenderExec *exec);

// The letterbox bars of a screen pass, in the pass's clear colour.
void render_draw_letterbox(RenderExec *exec, int32_t r, int32_t g, int32_t b);

// DRAW_OP_SCREENSHOT: reads the operands; captures and writes the PNG when one-shot commands
// run and this frame's last pass went into the screenshot texture.
void render_exec_screenshot(RenderExec *exec);

// Turns the pixels whose colour lies within tolerance of the key into the key alpha. Pixels are
// bytes R, G, B, A.
void render_apply_colour_key(uint8_t *pixels, size_t count, int32_t tolerance, int32_t key_r, int32_t key_g,
                             int32_t key_b, int32_t key_alpha);
