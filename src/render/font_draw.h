// font_draw.h - draws one label: the executor's label command. The label's anchor comes in
// renderer coordinates (origin, render scale and letterbox already applied); glyphs are made at
// the final pixel size, so text stays sharp at every render scale.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "render/font.h"

struct FontLabel
{
    const char *text;           // UTF-8; NULL or "" draws nothing
    const char *font;           // registry path; NULL: the default font
    float x, y;                 // anchor, renderer coordinates
    float size_enum;            // before the label size rule (font_label_pixel_size)
    int32_t alignment;          // 1 centred on x, 2 ending at x, anything else starting at x
    int32_t vertical_alignment; // 2 top of the line at y, 1 up by half the line height, 0 by all of it
    uint8_t r, g, b, a;
    SDL_BlendMode blend;
};

// Render thread only. Holds the registry's lock throughout. A font too costly to read in this
// frame is read on the loading queue, and the label draws in the default font until it is in. Leaves the renderer
// without a logical size and clipped to its viewport; with screen_w and screen_h above 0 (a pass drawing to the screen)
// it then removes the clip and sets the logical size back to that size.
void font_draw_label(FontRegistry *registry, SDL_Renderer *renderer, const FontLabel *label, float render_scale,
                     int32_t screen_w, int32_t screen_h);
