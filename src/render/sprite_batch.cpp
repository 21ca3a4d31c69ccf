// sprite_batch.cpp - see sprite_batch.h. The corner arithmetic follows SDL 2's own
// SDL_RenderCopyF and SDL_RenderCopyExF step for step (including the single-precision sine
// and cosine), so a batched sprite covers the very pixels a copied one does.
#include "render/sprite_batch.h"

#include <cmath>
#include <cstring>

void sprite_batch_init(SpriteBatch *batch, const char *renderer_name)
{
    // SDL's GL renderers split a rectangle along the other diagonal from its default.
    static const int gl_order[6] = { 0, 1, 3, 1, 3, 2 };
    static const int default_order[6] = { 0, 1, 2, 0, 2, 3 };
    bool gl =
        renderer_name && (SDL_strcmp(renderer_name, "opengl") == 0 || SDL_strcmp(renderer_name, "opengles2") == 0);
    memcpy(batch->index_order, gl ? gl_order : default_order, sizeof batch->index_order);
    batch->gl_flush = gl ? (void (*)())SDL_GL_GetProcAddress("glFlush") : nullptr;
    batch->since_flush = 0;
    batch->texture = nullptr;
    batch->count = 0;
    batch->across = 0;
    batch->visible_w = 0;
    batch->visible_h = 0;
}

bool sprite_batch_turned(double angle, SDL_RendererFlip flip)
{
    // SDL's own test, (int)(angle / 360) == angle / 360, without converting a turn count no
    // int holds (such an angle turns, as it does in SDL on this platform).
    const double turns = angle / 360;
    return !(flip == SDL_FLIP_NONE && std::fabs(turns) < 2147483648.0 && (int)turns == turns);
}

void sprite_batch_set_visible(SpriteBatch *batch, SDL_Renderer *renderer, float w, float h)
{
    sprite_batch_flush(batch, renderer);
    batch->visible_w = w;
    batch->visible_h = h;
}

void sprite_batch_frame_begin(SpriteBatch *batch)
{
    batch->since_flush = 0;
}

void sprite_batch_flush(SpriteBatch *batch, SDL_Renderer *renderer)
{
    if (batch->count > 0 && batch->texture) {
        SDL_SetTextureBlendMode(batch->texture, batch->blend);
        SDL_RenderGeometry(renderer, batch->texture, batch->vertices, batch->count * 4, batch->indices,
                           batch->count * 6);
        batch->since_flush += batch->count;
        if (batch->since_flush >= SPRITE_BATCH_FLUSH_EVERY) {
            if (batch->gl_flush) {
                SDL_RenderFlush(renderer); // SDL's queue goes to the driver first
                batch->gl_flush();
            }
            batch->since_flush = 0;
        }
    }
    batch->count = 0;
    batch->texture = nullptr;
}

static bool reserve(SpriteBatch *batch)
{
    if (batch->count < batch->capacity) {
        return true;
    }
    int capacity = batch->capacity ? batch->capacity * 2 : 1024;
    SDL_Vertex *vertices = (SDL_Vertex *)SDL_realloc(batch->vertices, sizeof(SDL_Vertex) * 4 * (size_t)capacity);
    if (!vertices) {
        return false;
    }
    batch->vertices = vertices;
    int *indices = (int *)SDL_realloc(batch->indices, sizeof(int) * 6 * (size_t)capacity);
    if (!indices) {
        return false;
    }
    batch->indices = indices;
    batch->capacity = capacity;
    return true;
}

// One side of an unturned sprite across the edge of the visible region, from a to b with
// texture coordinates ua to ub, cut to [0, limit]. The cut stays a 256th of a unit inside the
// edge, where no pixel centre lies, so that the driver's own arithmetic can't put it back
// outside.
static void cut_side(float *a, float *b, float *ua, float *ub, float limit)
{
    if (SDL_min(*a, *b) >= 0 && SDL_max(*a, *b) <= limit) {
        return;
    }
    const float inset = 1.0f / 256, a0 = *a, span = *b - *a, u0 = *ua, du = *ub - *ua;
    *a = SDL_clamp(*a, inset, limit - inset);
    *b = SDL_clamp(*b, inset, limit - inset);
    *ua = u0 + (*a - a0) / span * du;
    *ub = u0 + (*b - a0) / span * du;
}

// Where a sprite's corners lie against the region the target shows.
enum Placement
{
    PLACED_INSIDE,
    PLACED_ACROSS, // across an edge: the GL driver clips it
    PLACED_OUTSIDE // covers no pixel of the target
};

static Placement placement(const SpriteBatch *batch, const float xy[8])
{
    if (!(batch->visible_w > 0 && batch->visible_h > 0)) {
        return PLACED_INSIDE;
    }
    float minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
    for (int k = 1; k < 4; k++) {
        minx = SDL_min(minx, xy[2 * k]);
        maxx = SDL_max(maxx, xy[2 * k]);
        miny = SDL_min(miny, xy[2 * k + 1]);
        maxy = SDL_max(maxy, xy[2 * k + 1]);
    }
    if (maxx <= 0 || maxy <= 0 || minx >= batch->visible_w || miny >= batch->visible_h) {
        return PLACED_OUTSIDE;
    }
    if (minx >= 0 && miny >= 0 && maxx <= batch->visible_w && maxy <= batch->visible_h) {
        return PLACED_INSIDE;
    }
    return PLACED_ACROSS;
}

// The four corners (x, y pairs) SDL_RenderCopyExF makes for a turned or flipped copy, in its
// order.
static void turned_corners(const SDL_FRect *dst, double angle, const SDL_FPoint *centre, SDL_RendererFlip flip,
                           float xy[8])
{
    const float radian_angle = (float)((M_PI * angle) / 180.0);
    const float s = SDL_sinf(radian_angle);
    const float c = SDL_cosf(radian_angle);
    const float centerx = centre->x + dst->x;
    const float centery = centre->y + dst->y;
    float minx, maxx, miny, maxy;
    if (flip & SDL_FLIP_HORIZONTAL) {
        minx = dst->x + dst->w;
        maxx = dst->x;
    } else {
        minx = dst->x;
        maxx = dst->x + dst->w;
    }
    if (flip & SDL_FLIP_VERTICAL) {
        miny = dst->y + dst->h;
        maxy = dst->y;
    } else {
        miny = dst->y;
        maxy = dst->y + dst->h;
    }
    const float s_minx = s * (minx - centerx), s_miny = s * (miny - centery);
    const float s_maxx = s * (maxx - centerx), s_maxy = s * (maxy - centery);
    const float c_minx = c * (minx - centerx), c_miny = c * (miny - centery);
    const float c_maxx = c * (maxx - centerx), c_maxy = c * (maxy - centery);
    xy[0] = (c_minx - s_miny) + centerx;
    xy[1] = (s_minx + c_miny) + centery;
    xy[2] = (c_maxx - s_miny) + centerx;
    xy[3] = (s_maxx + c_miny) + centery;
    xy[4] = (c_maxx - s_maxy) + centerx;
    xy[5] = (s_maxx + c_maxy) + centery;
    xy[6] = (c_minx - s_maxy) + centerx;
    xy[7] = (s_minx + c_maxy) + centery;
}

int sprite_batch_add(SpriteBatch *batch, SDL_Renderer *renderer, SDL_Texture *texture, int tw, int th,
                     SDL_BlendMode blend, const SDL_Rect *src, const SDL_FRect *dst, double angle,
                     const SDL_FPoint *centre, SDL_RendererFlip flip, SDL_Color colour)
{
    SDL_Rect real_src = { 0, 0, tw, th };
    if (!SDL_IntersectRect(src, &real_src, &real_src)) {
        return 0; // SDL draws nothing either
    }
    float minu = (float)real_src.x / (float)tw;
    float minv = (float)real_src.y / (float)th;
    float maxu = (float)(real_src.x + real_src.w) / (float)tw;
    float maxv = (float)(real_src.y + real_src.h) / (float)th;
    const bool turned = sprite_batch_turned(angle, flip);
    // SDL_RenderCopyF's corners: the rectangle as it is.
    float x0 = dst->x, y0 = dst->y, x1 = dst->x + dst->w, y1 = dst->y + dst->h;
    float xy[8] = { x0, y0, x1, y0, x1, y1, x0, y1 };
    if (turned) {
        turned_corners(dst, angle, centre, flip, xy);
    }
    // A single vertex outside the target sends the GL driver's whole draw call down its
    // clipping path, many times slower than drawing. So a sprite wholly outside is not drawn,
    // an unturned one across an edge is cut to it (a texel tie under fractional scaling may go
    // the other way than the driver's clipping would take it), and a turned one across an
    // edge goes in a batch of its own sort.
    const Placement placed = placement(batch, xy);
    if (placed == PLACED_OUTSIDE) {
        return 0;
    }
    if (placed == PLACED_ACROSS && !turned) {
        cut_side(&x0, &x1, &minu, &maxu, batch->visible_w);
        cut_side(&y0, &y1, &minv, &maxv, batch->visible_h);
        const float cut[8] = { x0, y0, x1, y0, x1, y1, x0, y1 };
        memcpy(xy, cut, sizeof cut);
    }
    const int across = placed == PLACED_ACROSS && turned;
    if (batch->count > 0 && (batch->texture != texture || batch->blend != blend || batch->across != across ||
                             batch->since_flush + batch->count >= SPRITE_BATCH_FLUSH_EVERY)) {
        sprite_batch_flush(batch, renderer);
    }
    if (!reserve(batch)) {
        sprite_batch_flush(batch, renderer);
        return SDL_OutOfMemory();
    }
    batch->texture = texture;
    batch->blend = blend;
    batch->across = across;
    const float uv[8] = { minu, minv, maxu, minv, maxu, maxv, minu, maxv };
    const int first = batch->count * 4;
    SDL_Vertex *v = batch->vertices + first;
    for (int k = 0; k < 4; k++) {
        v[k].position.x = xy[2 * k];
        v[k].position.y = xy[2 * k + 1];
        v[k].color = colour;
        v[k].tex_coord.x = uv[2 * k];
        v[k].tex_coord.y = uv[2 * k + 1];
    }
    int *index = batch->indices + batch->count * 6;
    for (int k = 0; k < 6; k++) {
        index[k] = first + batch->index_order[k];
    }
    batch->count++;
    return 0;
}

void sprite_batch_free(SpriteBatch *batch)
{
    SDL_free(batch->vertices);
    SDL_free(batch->indices);
    batch->vertices = nullptr;
    batch->indices = nullptr;
    batch->capacity = 0;
    batch->count = 0;
    batch->texture = nullptr;
}
