// render_clip.h - cutting what the executor draws to the region a target shows. SDL's software
// renderer turns coordinates into integers and multiplies them (areas, texture coordinates
// times areas), so coordinates far outside the target overflow there and read or write
// outside its surfaces; shapes are cut to the region before SDL sees them. Any thread.
#pragma once

#include <SDL.h>

// Beyond this many renderer pixels from a target's corner nothing is drawn at all: no target
// is that large, and a float can't place a pixel exactly there.
constexpr float RENDER_CLIP_COORD_LIMIT = 16777216.0f;

// A finite coordinate within RENDER_CLIP_COORD_LIMIT.
bool render_clip_coord_ok(float v);

// Cuts the convex polygon in[0..n) to [x0, x1] x [y0, y1], interpolating the texture
// coordinates; every vertex takes the first one's colour. out has room for n + 4 vertices.
// Returns the vertices left (fewer than 3: nothing shows).
int render_clip_polygon(const SDL_Vertex *in, int n, float x0, float y0, float x1, float y1, SDL_Vertex *out);

// Cuts the segment a-b to [x0, x1] x [y0, y1]; false when nothing of it lies inside.
bool render_clip_segment(SDL_FPoint *a, SDL_FPoint *b, float x0, float y0, float x1, float y1);
