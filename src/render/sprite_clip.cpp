// sprite_clip.cpp - see sprite_clip.h. The turn is SDL_RenderCopyExF's: a point of the
// destination rectangle, relative to its top-left corner ("local"), lands at the rectangle's
// corner plus the centre plus the point's offset from the centre turned clockwise by angle.
#include "render/sprite_clip.h"

#include <cmath>

#include "render/render_clip.h"

namespace {

struct Turn
{
    double c, s;   // cosine and sine of the angle
    double px, py; // the centre on the target
    double cx, cy; // the centre in local units
};

// Texels [i0, i1) of a source axis.
struct Span
{
    int i0, i1;
};

} // namespace

static SDL_FPoint to_target(const Turn *t, double lx, double ly)
{
    const double dx = lx - t->cx, dy = ly - t->cy;
    return SDL_FPoint{ (float)(t->px + t->c * dx - t->s * dy), (float)(t->py + t->s * dx + t->c * dy) };
}

static void to_local(const Turn *t, double x, double y, double *lx, double *ly)
{
    const double dx = x - t->px, dy = y - t->py;
    *lx = t->c * dx + t->s * dy + t->cx;
    *ly = -t->s * dx + t->c * dy + t->cy;
}

// The texels of n along an axis of d local units that cover [l0, l1] of it (counted from the
// other end when flipped), with a texel to spare on each side.
static Span texels_covering(double l0, double l1, double d, int n, bool flipped)
{
    if (flipped) {
        const double t = d - l1;
        l1 = d - l0;
        l0 = t;
    }
    const double k = d / n;
    const double i0 = std::floor(l0 / k) - 1, i1 = std::ceil(l1 / k) + 1;
    return Span{ (int)SDL_clamp(i0, 0.0, (double)n), (int)SDL_clamp(i1, 0.0, (double)n) };
}

// Where texels [i0, i1) of n lie along an axis of d local units: their first local unit.
static double local_start(Span span, double d, int n, bool flipped)
{
    const double k = d / n;
    return flipped ? d - span.i1 * k : span.i0 * k;
}

// Each visible texel (large ones, few of them) as its polygon within the region, in the colour
// of the texel: copied into a one-pixel target first, so that every texture coordinate SDL's
// software triangles meet is 0 whatever the texture's size.
static void draw_texels(SDL_Renderer *renderer, SDL_Texture *current_target, SDL_Texture *texture, const SDL_Rect *src,
                        const SDL_FRect *dst, const Turn *turn, SDL_RendererFlip flip, SDL_Color colour,
                        SDL_BlendMode blend, Span xs, Span ys, float vw, float vh)
{
    SDL_Texture *pixel = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
    if (!pixel) {
        return;
    }
    SDL_SetTextureBlendMode(pixel, blend);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    const double kx = dst->w / src->w, ky = dst->h / src->h;
    const bool flip_x = flip & SDL_FLIP_HORIZONTAL, flip_y = flip & SDL_FLIP_VERTICAL;
    for (int j = ys.i0; j < ys.i1; j++) {
        for (int i = xs.i0; i < xs.i1; i++) {
            const double x0 = flip_x ? dst->w - (i + 1) * kx : i * kx, y0 = flip_y ? dst->h - (j + 1) * ky : j * ky;
            const SDL_FPoint corners[4] = { to_target(turn, x0, y0), to_target(turn, x0 + kx, y0),
                                            to_target(turn, x0 + kx, y0 + ky), to_target(turn, x0, y0 + ky) };
            SDL_Vertex quad[4], v[8];
            for (int k = 0; k < 4; k++) {
                quad[k] = SDL_Vertex{ corners[k], colour, SDL_FPoint{ 0.5f, 0.5f } };
            }
            const int n = render_clip_polygon(quad, 4, 0, 0, vw, vh, v);
            if (n < 3) {
                continue;
            }
            const SDL_Rect texel = { src->x + i, src->y + j, 1, 1 };
            SDL_SetRenderTarget(renderer, pixel);
            SDL_RenderCopy(renderer, texture, &texel, nullptr);
            SDL_SetRenderTarget(renderer, current_target);
            int index[18];
            for (int k = 0; k + 2 < n; k++) {
                index[3 * k] = 0;
                index[3 * k + 1] = k + 1;
                index[3 * k + 2] = k + 2;
            }
            SDL_RenderGeometry(renderer, pixel, v, n, index, 3 * (n - 2));
        }
    }
    SDL_DestroyTexture(pixel);
}

bool sprite_clip_draw(SDL_Renderer *renderer, SDL_Texture *current_target, SDL_Texture *texture, int tw, int th,
                      const SDL_Rect *src, const SDL_FRect *dst, double angle, const SDL_FPoint *centre,
                      SDL_RendererFlip flip, SDL_Color colour, SDL_BlendMode blend, float vw, float vh)
{
    const double region = (double)vw * vh;
    if (!(region > 0) || !((double)dst->w * dst->h > SPRITE_CLIP_FACTOR * region)) {
        return false;
    }
    SDL_Rect whole = { 0, 0, tw, th }, part;
    if (!SDL_IntersectRect(src, &whole, &part)) {
        return true; // SDL draws nothing either
    }
    const double radians = M_PI * angle / 180.0;
    const double cos_a = std::cos(radians), sin_a = std::sin(radians);
    const Turn turn = { cos_a, sin_a, dst->x + centre->x, dst->y + centre->y, centre->x, centre->y };
    // The part of the destination the region can show, in local units.
    double lx0 = HUGE_VAL, ly0 = HUGE_VAL, lx1 = -HUGE_VAL, ly1 = -HUGE_VAL;
    const double corners[4][2] = { { 0, 0 }, { vw, 0 }, { vw, vh }, { 0, vh } };
    for (const auto &corner : corners) {
        double lx, ly;
        to_local(&turn, corner[0], corner[1], &lx, &ly);
        lx0 = SDL_min(lx0, lx);
        ly0 = SDL_min(ly0, ly);
        lx1 = SDL_max(lx1, lx);
        ly1 = SDL_max(ly1, ly);
    }
    lx0 = SDL_max(lx0, 0.0);
    ly0 = SDL_max(ly0, 0.0);
    lx1 = SDL_min(lx1, (double)dst->w);
    ly1 = SDL_min(ly1, (double)dst->h);
    if (!(lx0 < lx1 && ly0 < ly1)) {
        return true; // nothing of it shows
    }
    const bool flip_x = flip & SDL_FLIP_HORIZONTAL, flip_y = flip & SDL_FLIP_VERTICAL;
    const Span xs = texels_covering(lx0, lx1, dst->w, part.w, flip_x);
    const Span ys = texels_covering(ly0, ly1, dst->h, part.h, flip_y);
    if (xs.i0 >= xs.i1 || ys.i0 >= ys.i1) {
        return true;
    }
    const double kx = dst->w / part.w, ky = dst->h / part.h;
    const double copy_area = (xs.i1 - xs.i0) * kx * (ys.i1 - ys.i0) * ky;
    const double texels = (double)(xs.i1 - xs.i0) * (ys.i1 - ys.i0);
    if (copy_area > 2 * SPRITE_CLIP_FACTOR * region && texels <= 65536) {
        // Texels too large to copy whole: each drawn as what shows of it.
        draw_texels(renderer, current_target, texture, &part, dst, &turn, flip, colour, blend, xs, ys, vw, vh);
        return true;
    }
    // The visible texels, copied turned about the same point as the whole sprite would be.
    const SDL_Rect texels_src = { part.x + xs.i0, part.y + ys.i0, xs.i1 - xs.i0, ys.i1 - ys.i0 };
    const double ox = local_start(xs, dst->w, part.w, flip_x), oy = local_start(ys, dst->h, part.h, flip_y);
    const SDL_FRect at = { (float)(dst->x + ox), (float)(dst->y + oy), (float)(texels_src.w * kx),
                           (float)(texels_src.h * ky) };
    const SDL_FPoint about = { (float)(centre->x - ox), (float)(centre->y - oy) };
    SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(texture, colour.a);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_RenderCopyExF(renderer, texture, &texels_src, &at, angle, &about, flip);
    return true;
}
