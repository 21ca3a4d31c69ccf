// sprite_clip.h - turned and flipped sprites far larger than the target on the software
// renderer. SDL's software copy scales the whole destination before it turns it, so a sprite
// of 20,000 pixels a side costs gigabytes however little of it shows; these are drawn from the
// part that can show. Render thread only.
#pragma once

#include <SDL.h>

// The destination costs more than this many times the region the target shows: the sprite is
// drawn from its visible part.
constexpr double SPRITE_CLIP_FACTOR = 4.0;

// Draws what SDL_RenderCopyExF(renderer, texture, src, dst, angle, centre, flip) would draw in
// the vw x vh region of the current target (current_target, NULL for the screen), in colour
// and blend, when the destination is more than SPRITE_CLIP_FACTOR times that region; the
// texture is tw x th and src is cut to it, as SDL does. Answers false, having drawn nothing,
// for a smaller destination or when the region isn't known (the caller copies the sprite as
// usual). Whole texels of the visible part are copied turned when they are small; when they
// are large, each visible texel is one polygon cut to the region, coloured from a one-pixel
// copy of it.
bool sprite_clip_draw(SDL_Renderer *renderer, SDL_Texture *current_target, SDL_Texture *texture, int tw, int th,
                      const SDL_Rect *src, const SDL_FRect *dst, double angle, const SDL_FPoint *centre,
                      SDL_RendererFlip flip, SDL_Color colour, SDL_BlendMode blend, float vw, float vh);
