// sprite_batch.h - consecutive sprites of one texture and blend mode drawn with one geometry
// call instead of one copy call each. The vertices are the ones SDL itself makes for a copy
// (same corners, texture coordinates, colour and triangle order), so the pixels don't change;
// what goes is SDL's per-call work: a render command, the draw-state calls and their checks.
// Used only with renderers whose copies SDL turns into geometry anyway (not the software one).
// Render thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

struct SpriteBatch
{
    SDL_Texture *texture; // the batch's texture; NULL while empty
    SDL_BlendMode blend;
    SDL_Vertex *vertices; // four per sprite
    int *indices;         // six per sprite
    int count;            // sprites in the batch
    int capacity;         // sprites the arrays hold (kept across frames)
    int index_order[6];   // the renderer's own order of a rectangle's corners
    int since_flush;      // sprites drawn this frame since the driver was last told to flush
    void (*gl_flush)();   // the GL driver's glFlush; NULL on other renderers
    int across;           // the batch holds turned sprites across the edge of the visible region
    float visible_w;      // the region the target shows, in vertex units (0: not known)
    float visible_h;
};

// A software GL driver starts drawing only when a frame is presented (or its queue fills), so a
// frame of many sprites is sent in parts of this many, each followed by a flush: the driver
// draws one part while the next is sent.
enum
{
    SPRITE_BATCH_FLUSH_EVERY = 50000
};

// Sets the corner order SDL uses for copies on the named renderer, and finds the GL driver's
// flush on GL renderers (their context is current on the calling thread).
void sprite_batch_init(SpriteBatch *batch, const char *renderer_name);
// What SDL_RenderCopyExF would draw: the texture's (w x h) source rectangle src, the
// destination dst, turned by angle degrees about centre (relative to dst) and flipped, in
// colour. A sprite wholly outside the visible region is not drawn; an unturned one across its
// edge is cut to it. Draws what was batched first when the texture or blend mode changes, when
// a turned sprite across the edge meets a batch of others (or the other way round), and when
// the frame's next flush is due. -1 when memory runs out (the caller then draws the sprite
// itself).
int sprite_batch_add(SpriteBatch *batch, SDL_Renderer *renderer, SDL_Texture *texture, int tw, int th,
                     SDL_BlendMode blend, const SDL_Rect *src, const SDL_FRect *dst, double angle,
                     const SDL_FPoint *centre, SDL_RendererFlip flip, SDL_Color colour);
// Whether SDL_RenderCopyExF turns or flips a copy at this angle (degrees, clockwise) and flip,
// rather than handing it to SDL_RenderCopyF. Any thread.
bool sprite_batch_turned(double angle, SDL_RendererFlip flip);
// The size of the region the current target shows (the renderer's logical size on the screen,
// the texture's on a render target); 0 when not known. Draws what was batched first.
void sprite_batch_set_visible(SpriteBatch *batch, SDL_Renderer *renderer, float w, float h);
// A new frame begins: counts toward the next flush from zero.
void sprite_batch_frame_begin(SpriteBatch *batch);
// Draws and empties the batch. Call before anything else draws or the target changes.
void sprite_batch_flush(SpriteBatch *batch, SDL_Renderer *renderer);
// Frees the arrays.
void sprite_batch_free(SpriteBatch *batch);
